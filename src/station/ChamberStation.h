#pragma once
// One running chamber, assembled in one place for every front end: the controller
// driver (re-created after a configuration change or waking), the chamber document of
// the open test, its run engine with the limit and dew-point checks, the main cycle and
// the status output. The measurement device, the schedule, remote control and the
// vibration link take their seats here. Front ends open tests, run, stop and save
// through it, tick it every 100 ms, and observe it through StationObserver.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "automation/ChamberControl.h"
#include "automation/ScheduleFlags.h"
#include "chamber/RunHooks.h"
#include "config/Settings.h"
#include "daq/CalibrationPublisher.h"
#include "daq/MeasurementUpdate.h"
#include "station/MainCycle.h"
#include "station/StationObserver.h"

namespace kelvora::output { class StatusSender; }
namespace kelvora::automation { class RemoteControl; class TestSchedule; }
namespace kelvora::chamber { class CChamberDoc; class RunEngine; }
namespace kelvora::controllers { class CSerialController; class DriverHost; }
namespace kelvora::daq { class DaqSystem; class DigitalInputSource; }
namespace kelvora::platform { class Clock; class Dispatcher; class Prompt; }

namespace kelvora::station {

class InlinePolls;
class MeasurementSeat;

struct StationContext {
  config::Folders folders;
  config::GlobalSettings settings;
  platform::Prompt* prompt = nullptr;
  platform::Clock* clock = nullptr;            // the run's time, and the simulated chamber's pacing
  platform::Dispatcher* dispatcher = nullptr;  // brings poll-done notifications to the ticking thread
  unsigned randomSeed = 1;                     // the simulated chamber's random source
  // A headless dry run on a virtual clock: the simulated chamber's polls and the
  // simulated measurement device are served on the ticking thread, in step with the
  // clock, instead of on threads of their own.
  bool lockStep = false;
};

// The seats later parts plug into; every one may stay empty.
struct StationSeats {
  // The measurement device's part in starting a test and clearing data.
  chamber::MeasurementBar* measurement = nullptr;
  // The measurement bar, the extra-temperatures bar and the three extra-accelerometer
  // bars, ticked by the main cycle; null: the bar does not exist.
  std::array<chamber::TickHandler*, 5> bars{};
  // The measurement device's digital-input word, for remote control and the run
  // engine's "WAIT A6" input; none: no reading.
  daq::DigitalInputSource* digitalInputs = nullptr;
  chamber::VibrationLink* vibrationLink = nullptr;
};

class ChamberStation : public automation::ChamberControl,
                       private chamber::RunDisplay,
                       private chamber::ScheduleProgress {
 public:
  explicit ChamberStation(StationContext context);
  ~ChamberStation() override;
  ChamberStation(const ChamberStation&) = delete;
  ChamberStation& operator=(const ChamberStation&) = delete;

  void AddObserver(StationObserver* observer);
  void RemoveObserver(StationObserver* observer);
  // Takes effect for the open test at once and for every test opened later.
  void SetSeats(StationSeats seats);
  const StationSeats& seats() const { return seats_; }
  // The start-offset dialog (the last run time in seconds: the offset chosen, or
  // nullopt for Cancel); none: the last run time is taken as it is.
  void SetStartOffsetQuestion(std::function<std::optional<std::int64_t>(std::int64_t)> ask);
  void SetGraphRefreshMs(int ms);

  // Closes the open test and opens `path` (empty: "Last Chamber Test"). A missing or
  // unreadable file gives the default profile; on a fresh machine the starter profile
  // is written first. False only when no document could be made.
  bool OpenChamberTest(const std::string& path);
  // Opens a profile (".qcp") or data file (".qcd") as the open test; a running test is
  // stopped first. A file that cannot be read leaves the open test as it was. Failures
  // are told unless `quiet`; after a load a missing data folder is offered (unless quiet).
  bool OpenTestFile(const std::string& path, bool quiet) override;
  void CloseTest();
  // A new document for the live test (or a working copy of it), with the controller's
  // capabilities; null when it could not be made.
  std::unique_ptr<chamber::CChamberDoc> MakeDocument() const;
  // Makes `doc` the open test in place of the one open now.
  void OpenDocument(std::unique_ptr<chamber::CChamberDoc> doc);
  std::string LastChamberTest() const;
  // The file the open test was read from; empty for a test made in the editor.
  const std::string& documentFile() const { return documentFile_; }

  // The run commands of the open test (none open: nothing happens).
  void StartButton();
  void StartFromBeginning();
  void StopButton();
  void Stop() override;
  // A running test stops with "Test Parameters Changed", recorded before the stop so
  // the data file the stop saves names it.
  void StopForChangedParameters();
  void Advance();
  bool ClearData();
  bool SaveDataFile();
  bool IsRunning() const override;
  // False, with the notice, while a test runs.
  bool MayClose() const;

  // The controller selection changed: a running test stops with "Test Parameters
  // Changed" and the new driver replaces the old one.
  void ControllerSelectionChanged();
  // Stops, deletes and creates the driver again from the stored selection; the open
  // test goes on with the new one.
  void RecreateDriver();
  // New units: a running test stops, the open test is converted and documents opened
  // later take them, and the controller is set up again. Documents the front end holds
  // of its own it converts itself.
  void ChangeUnits(const config::UnitChoices& choices, const config::UnitFactors& factors);
  // New calibration for the measurement code, which subscribes to calibration(). A new
  // excitation sets the device up again, so a running test stops first.
  void ChangeCalibration(const config::Calibration& calibration, bool iepeChanged);
  daq::CalibrationPublisher& calibration() { return calibration_; }

  // The measurement device, made when the I/O set-up is first applied and kept for the
  // life of the station; null before.
  daq::DaqSystem* daq() const;
  // Its I/O update, which sits in the measurement seats; null before the set-up.
  daq::MeasurementUpdate* measurementUpdate() const;
  // Reads the stored I/O set-up ([System Parameters] device names, back end, logging;
  // excitation from the calibration; the open test's thermocouple type) and, when it
  // differs from the one in force, sets the device up again. The station applies it
  // when it is made; front ends call it after the configuration sheet closes.
  void ApplyMeasurementSetup();
  // Where the I/O update's notices go; none: the prompt's notice window and the log.
  void SetMeasurementNoticeHandler(std::function<void(daq::IoKind kind, const std::string& text)> handler);
  // The computer is about to sleep / woke up.
  void Suspend();
  void Resume();

  // One tick of the main cycle (every 100 ms of the clock).
  void Tick();
  // The milliseconds handed to the bars by the last tick.
  int lastElapsedMs() const;

  chamber::CChamberDoc* document() const override { return doc_.get(); }
  chamber::RunEngine* engine() const override { return engine_.get(); }
  controllers::CSerialController* driver() const override;
  int controllerType() const;
  // "type N on PORT": what the station talks to.
  std::string controllerDescription() const;
  automation::ScheduleFlags& scheduleFlags() override { return schedule_; }
  automation::RemoteControl& remoteControl() { return *remote_; }
  automation::TestSchedule& testSchedule() override { return *testSchedule_; }
  // The open test's demand curve was rewritten outside the run engine: views redraw.
  void DemandChanged() override;
  bool statusOutputRunning() const { return statusSender_ != nullptr; }
  const StationContext& context() const { return ctx_; }
  const config::Folders& folders() const override { return ctx_.folders; }
  platform::Clock& clock() const override { return *ctx_.clock; }

 private:
  void CreateDriver();
  void OnControllerPoll();
  void InstallDocument(std::unique_ptr<chamber::CChamberDoc> doc);
  chamber::RunHooks MakeRunHooks();
  daq::MeasurementContext MakeMeasurementContext();
  void StartStatusOutput();
  void SendStatus();
  template <typename Call> void Notify(Call call);

  // chamber::RunDisplay
  void ShowRunState(bool running) override;
  void RefreshGraphs() override;
  void ShowDewWarning(bool on) override;
  // chamber::ScheduleProgress
  void EndSchedule() override { schedule_.Clear(); }
  void StepFinished() override { schedule_.FinishStep(); }

  StationContext ctx_;
  StationSeats seats_;
  std::vector<StationObserver*> observers_;
  std::function<std::optional<std::int64_t>(std::int64_t)> askStartOffset_;
  int graphRefreshMs_ = 1000;

  std::unique_ptr<controllers::DriverHost> driverHost_;
  std::unique_ptr<InlinePolls> inlinePolls_;
  std::unique_ptr<MeasurementSeat> measurement_;
  std::function<void(daq::IoKind, const std::string&)> measurementNotice_;
  std::unique_ptr<chamber::CChamberDoc> doc_;
  std::unique_ptr<chamber::LimitCheck> limits_;
  std::unique_ptr<chamber::DewPointRules> dewPoint_;
  std::unique_ptr<chamber::RunEngine> engine_;
  automation::ScheduleFlags schedule_;
  daq::CalibrationPublisher calibration_{ctx_.settings.calibration};
  std::unique_ptr<station::MainCycle> cycle_;
  std::unique_ptr<automation::RemoteControl> remote_;
  std::unique_ptr<automation::TestSchedule> testSchedule_;
  std::unique_ptr<output::StatusSender> statusSender_;
  std::string statusBuffer_;
  std::string documentFile_;
};

}  // namespace kelvora::station
