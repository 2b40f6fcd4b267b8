#pragma once
// What the schedule and remote control need of the running chamber. The station
// implements it; automation sits below the station, so it sees the chamber only
// through this.
#include <string>

namespace kelvora::chamber { class CChamberDoc; class RunEngine; }
namespace kelvora::config { struct Folders; }
namespace kelvora::controllers { class CSerialController; }
namespace kelvora::platform { class Clock; }

namespace kelvora::automation {

struct ScheduleFlags;
class TestSchedule;

class ChamberControl {
 public:
  virtual ~ChamberControl() = default;

  virtual const config::Folders& folders() const = 0;
  virtual platform::Clock& clock() const = 0;
  // The open test, its run engine and the controller driver; null when there is none.
  virtual chamber::CChamberDoc* document() const = 0;
  virtual chamber::RunEngine* engine() const = 0;
  virtual controllers::CSerialController* driver() const = 0;

  // Opens a profile or data file as the open test (a running test stops first);
  // failures are told unless `quiet`.
  virtual bool OpenTestFile(const std::string& path, bool quiet) = 0;
  virtual bool IsRunning() const = 0;
  virtual void Stop() = 0;
  // The open test's demand curve was rewritten outside the run engine.
  virtual void DemandChanged() = 0;

  virtual ScheduleFlags& scheduleFlags() = 0;
  virtual TestSchedule& testSchedule() = 0;
};

}  // namespace kelvora::automation
