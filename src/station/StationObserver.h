#pragma once
// What a front end hears from the running chamber. Every call comes on the thread that
// drives the station (the user-interface thread, or the CLI's loop) and may be ignored.
namespace kelvora::station {

class StationObserver {
 public:
  virtual ~StationObserver() = default;
  // The open test is about to be replaced or closed (its document still exists).
  virtual void TestClosing() {}
  // A test was opened and is now the station's document.
  virtual void TestOpened() {}
  // The controller driver is about to be replaced; windows working on it must let go.
  virtual void DriverReplacing() {}
  // A run started or stopped.
  virtual void RunStateChanged(bool running) {}
  // The run engine asks for the graphs to be redrawn.
  virtual void GraphsDue() {}
  // The dew-point indicator turned on or off.
  virtual void DewWarningChanged(bool on) {}
};

}  // namespace kelvora::station
