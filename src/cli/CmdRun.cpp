// kelvora-cli run: runs a chamber test without a desktop, on the same running-chamber
// assembly as the desktop program. The main cycle ticks every 100 ms of the run's
// clock. On the simulated chamber that clock is virtual and runs N times real time, and
// the chamber's polls are served on this thread between ticks, so a seeded run is
// deterministic and a day-long profile dry-runs in well under a second. A real
// controller is driven in real time by its own worker.
#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "automation/TestSchedule.h"
#include "chamber/ChamberDoc.h"
#include "chamber/Limits.h"
#include "chamber/RunEngine.h"
#include "chamber/StopCodes.h"
#include "cli/ChamberInput.h"
#include "cli/CliCommand.h"
#include "cli/JsonText.h"
#include "controllers/DriverFactory.h"
#include "controllers/SerialController.h"
#include "daq/DigitalInputFile.h"
#include "platform/Clock.h"
#include "platform/Dispatcher.h"
#include "platform/Text.h"
#include "station/ChamberStation.h"
#include "station/StarterProfile.h"

namespace kelvora::cli {
namespace {

using namespace std::chrono_literals;

// Exit codes.
constexpr int kExitEndOfTest = 0;
constexpr int kExitStopped = 1;        // any other stop
constexpr int kExitUsage = 2;
constexpr int kExitUntilReached = 3;   // --until-minutes ended the run
constexpr int kExitLimit = 4;          // a reading left its limits
constexpr int kExitNoAnswer = 5;       // the controller never answered
constexpr int kExitSaveFailed = 6;     // the final data file could not be saved
constexpr int kExitOutputFailed = 7;   // standard output failed (a closed pipe); the data was saved
constexpr int kExitInterrupted = 130;

// Speeds outside this range either never advance a tick or overflow the pacing.
constexpr double kMinSpeed = 1e-3;
constexpr double kMaxSpeed = 1e7;
// The longest the loop sleeps before it looks at the signals again.
constexpr auto kLongestSleep = std::chrono::milliseconds(100);

volatile std::sig_atomic_t interrupted = 0;
extern "C" void OnInterrupt(int) { interrupted = 1; }

// SIGINT, SIGTERM and SIGHUP (the terminal or the ssh session went away) all stop the
// test with its final save; SIGPIPE is ignored so a closed pipe shows as a failed write.
class StopSignals {
 public:
  StopSignals() {
    struct sigaction action{};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &old_[i]);
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &oldPipe_);
  }
  ~StopSignals() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &old_[i], nullptr);
    sigaction(SIGPIPE, &oldPipe_, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  static constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};
  std::array<struct sigaction, 3> old_{};
  struct sigaction oldPipe_{};
};

struct RunOptions {
  std::string profile;
  double speed = 1.0;
  unsigned seed = 1;
  std::optional<double> untilMinutes;
  std::string schedule;   // a ".qtl" file run to its end instead of one profile
  std::string inputs;     // a file holding the remote digital-input word
};

bool ParseNumber(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return end && *end == '\0' && !text.empty();
}

std::optional<RunOptions> ParseOptions(const std::vector<std::string>& args) {
  RunOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    double value = 0;
    const bool hasValue = i + 1 < args.size();
    if (a == "--speed" && hasValue) {
      if (!ParseNumber(args[i + 1], value) || !(value >= kMinSpeed && value <= kMaxSpeed)) {
        std::fprintf(stderr, "kelvora-cli run: --speed takes a number from %g to %g\n", kMinSpeed, kMaxSpeed);
        return std::nullopt;
      }
      o.speed = value;
      ++i;
    } else if (a == "--seed" && hasValue && ParseNumber(args[i + 1], value) && value >= 0 &&
               value <= 4294967295.0) {
      o.seed = static_cast<unsigned>(value);
      ++i;
    } else if (a == "--until-minutes" && hasValue && ParseNumber(args[i + 1], value) && value >= 0) {
      o.untilMinutes = value;
      ++i;
    } else if (a == "--schedule" && hasValue && o.schedule.empty()) {
      o.schedule = args[++i];
    } else if (a == "--inputs" && hasValue && o.inputs.empty()) {
      o.inputs = args[++i];
    } else if (a.rfind("--", 0) != 0 && o.profile.empty()) {
      o.profile = a;
    } else {
      std::fprintf(stderr, "kelvora-cli run: bad argument '%s'\n", a.c_str());
      return std::nullopt;
    }
  }
  if (!o.schedule.empty() && !o.profile.empty()) {
    std::fprintf(stderr, "kelvora-cli run: a profile or --schedule, not both\n");
    return std::nullopt;
  }
  return o;   // no profile: the last chamber test, as the desktop program opens it
}

bool HasTestFileExtension(const std::string& path) {
  const auto dot = path.find_last_of('.');
  if (dot == std::string::npos) return false;
  const std::string ext = platform::ToLowerAscii(path.substr(dot + 1));
  return ext == "qcp" || ext == "qcd";
}

std::string ElapsedText(double minutes) {
  const long seconds = minutes > 0 ? static_cast<long>(minutes * 60.0 + 0.5) : 0;
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

std::string SetPointText(float value, const char* format) {
  if (chamber::IsOff(value)) return "off";
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// False when standard output failed (a closed pipe, a full disk).
bool PrintProgress(const chamber::RunEngine& engine, const chamber::CChamberDoc& doc) {
  std::printf("%9s  SP T %s H %s V %s  PV T %.1f %.1f H %.1f V %.2f  %s\n",
              ElapsedText(doc.elapsedMinutes).c_str(), SetPointText(engine.currentTempSP(), "%.1f").c_str(),
              SetPointText(engine.currentHumiditySP(), "%.1f").c_str(),
              SetPointText(engine.currentVibrationSP(), "%.2f").c_str(), doc.lastTemp[0], doc.lastTemp[1],
              doc.lastHumidity[0], doc.lastVibController, FromCp1252(doc.stopText).c_str());
  return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

int StopExitCode(const chamber::CChamberDoc& doc) {
  return doc.stopCode == chamber::stopcode::kEndOfTimedTest ? kExitEndOfTest
         : chamber::IsLimitStopCode(doc.stopCode)           ? kExitLimit
                                                            : kExitStopped;
}

bool OpenTheTest(station::ChamberStation& station, const RunOptions& options, platform::Prompt& prompt) {
  if (!options.schedule.empty()) {
    // The cycle runs with a test open; the schedule's first step opens its own.
    if (!station.OpenChamberTest({})) return false;
    if (station.testSchedule().LoadScheduleFile(options.schedule)) return true;
    prompt.Show("Unable to open the specified file.\nPlease try another file name.", "File Message",
                platform::Buttons::Ok, platform::Icon::Error, true);
    return false;
  }
  if (options.profile.empty()) return station.OpenChamberTest({});
  // Quiet: a headless run asks no question about the data folder.
  if (!station.OpenTestFile(options.profile, true)) {
    prompt.Show("Unable to open the specified file.\nPlease try another file name.", "File Message",
                platform::Buttons::Ok, platform::Icon::Error, true);
    return false;
  }
  return true;
}

int RunCommand(CliContext& context, const std::vector<std::string>& args) {
  const auto options = ParseOptions(args);
  if (!options) return kExitUsage;
  if (!options->profile.empty() && !HasTestFileExtension(options->profile)) {
    context.prompt->Show("Invalid test profile name.\nPlease try another file name.", "File Message",
                         platform::Buttons::Ok, platform::Icon::Error, true);
    return kExitUsage;
  }
  if (!options->profile.empty() && !CheckInput("run", options->profile)) return kExitUsage;

  station::ApplyFreshMachineDefaults(context.folders);
  const platform::IniFile ini = config::ChamberIni(context.folders);
  // Only the simulated chamber runs on a virtual clock. A real controller answers in
  // real time and its protocol pauses (20 ms before each Modbus send) are real time too.
  const bool simulated = controllers::CreatesSimulatedDriver(controllers::StoredControllerType(ini.path()));
  if (!simulated && options->speed != 1.0) {
    std::fprintf(stderr, "kelvora-cli run: --speed needs the simulated controller (Controller Type 3)\n");
    return kExitUsage;
  }

  std::unique_ptr<platform::Clock> clock;
  platform::VirtualClock* virtualClock = nullptr;
  if (simulated) {
    auto v = std::make_unique<platform::VirtualClock>(std::chrono::system_clock::now());
    virtualClock = v.get();
    clock = std::move(v);
  } else {
    clock = std::make_unique<platform::RealClock>();
  }
  platform::QueueDispatcher queue;

  station::StationContext stationContext;
  stationContext.folders = context.folders;
  stationContext.settings = context.settings;
  stationContext.prompt = context.prompt;
  stationContext.clock = clock.get();
  stationContext.dispatcher = &queue;
  stationContext.randomSeed = options->seed;
  stationContext.lockStep = simulated;
  station::ChamberStation station(std::move(stationContext));
  std::printf("controller: %s\n", station.controllerDescription().c_str());
  std::optional<daq::DigitalInputFile> inputs;
  if (!options->inputs.empty()) {
    inputs.emplace(options->inputs);
    station::StationSeats seats = station.seats();
    seats.digitalInputs = &*inputs;
    station.SetSeats(seats);
  }

  if (!OpenTheTest(station, *options, *context.prompt)) return kExitUsage;

  interrupted = 0;
  StopSignals signals;

  if (options->schedule.empty()) station.StartFromBeginning();

  int exitCode = kExitStopped;
  bool outputFailed = false;
  long printedMinute = -1;
  const auto realStart = std::chrono::steady_clock::now();
  const double realPerTickNs = 1e8 / options->speed;
  for (long tick = 1;; ++tick) {
    if (virtualClock) virtualClock->Advance(station::MainCycle::kPeriod);
    station.Tick();
    queue.Drain();   // a real controller's poll-done notifications

    // A schedule step or a remote "load" replaces the open test.
    const chamber::CChamberDoc& doc = *station.document();
    const chamber::RunEngine& engine = *station.engine();
    const bool running = engine.runState() == chamber::RunState::Running;
    const long minute = static_cast<long>(doc.elapsedMinutes);
    if (minute != printedMinute && (running || printedMinute < 0)) {
      printedMinute = minute;
      outputFailed = !PrintProgress(engine, doc);
    }
    // A schedule goes on while its next step is pending.
    if (!running && !station.scheduleFlags().stepDone) {
      // A schedule still at a row was held up: its row's test did not open.
      exitCode = station.scheduleFlags().currentRow != 0 ? kExitStopped : StopExitCode(doc);
      break;
    }
    if (interrupted) {
      station.StopButton();
      exitCode = kExitInterrupted;
      break;
    }
    if (outputFailed) {
      station.StopButton();
      exitCode = kExitOutputFailed;
      break;
    }
    if (options->untilMinutes && doc.elapsedMinutes >= *options->untilMinutes) {
      station.StopButton();
      exitCode = kExitUntilReached;
      break;
    }
    // Sleep only when ahead by a millisecond or more: a shorter sleep costs more than
    // it waits (timer slack), which would cap the speed far below what was asked.
    // Slow speeds sleep in slices, so a signal is obeyed within a tenth of a second.
    const auto due = realStart + std::chrono::nanoseconds(static_cast<long long>(realPerTickNs * tick));
    for (auto now = std::chrono::steady_clock::now(); due - now >= 1ms && !interrupted;
         now = std::chrono::steady_clock::now()) {
      std::this_thread::sleep_until(std::min<std::chrono::steady_clock::time_point>(due, now + kLongestSleep));
    }
  }
  const chamber::CChamberDoc& doc = *station.document();
  if (!outputFailed && !PrintProgress(*station.engine(), doc)) outputFailed = true;
  if (exitCode != kExitEndOfTest) std::fprintf(stderr, "%s\n", FromCp1252(doc.stopText).c_str());
  const controllers::CSerialController* driver = station.driver();
  std::printf("controller communication errors: %d\n", driver ? driver->errorCount.load() : 0);
  std::fflush(stdout);
  if (driver && !driver->answered.load() && exitCode != kExitInterrupted) {
    std::fprintf(stderr,
                 "kelvora-cli run: the controller never answered (%s); the readings of this run are not "
                 "the chamber's\n",
                 station.controllerDescription().c_str());
    exitCode = kExitNoAnswer;
  }
  if (outputFailed || std::ferror(stdout)) {
    std::fprintf(stderr, "kelvora-cli run: standard output could not be written; the test was stopped\n");
    if (exitCode == kExitEndOfTest) exitCode = kExitOutputFailed;
  }
  const chamber::RunEngine& engine = *station.engine();
  if (doc.saveAfterTest && engine.lastSaveFailed()) {
    std::fprintf(stderr, "kelvora-cli run: the data file could not be saved: %s\n", engine.lastSaveError().c_str());
    exitCode = kExitSaveFailed;
  } else if (engine.failedSaves() > 0) {
    std::fprintf(stderr, "kelvora-cli run: %d data file saves failed during the test\n", engine.failedSaves());
  }
  return exitCode;
}

}  // namespace

KELVORA_CLI_COMMAND(run, "run",
                    "run [PROFILE | --schedule FILE.qtl] [--inputs FILE] [--speed N] [--seed S] [--until-minutes M]   "
                    "run a chamber test or a test schedule headless",
                    RunCommand);

}  // namespace kelvora::cli
