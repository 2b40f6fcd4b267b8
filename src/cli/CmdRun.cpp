// kelvora-cli run: runs a chamber test without a desktop. The main cycle ticks every
// 100 ms of a virtual clock that runs N times real time; with the simulated controller
// its pacing follows the same clock in lock step, so a seeded run is deterministic and
// a day-long profile dry-runs in seconds.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/MainCycle.h"
#include "app/ScheduleFlags.h"
#include "output/ReportTags.h"
#include "app/StatusMessage.h"
#include "app/StatusSender.h"
#include "chamber/ChamberDoc.h"
#include "chamber/DewPoint.h"
#include "chamber/Limits.h"
#include "chamber/RunEngine.h"
#include "chamber/StopCodes.h"
#include "cli/CliCommand.h"
#include "cli/JsonText.h"
#include "controllers/DriverFactory.h"
#include "controllers/Simulated.h"
#include "platform/Dispatcher.h"
#include "platform/LockstepClock.h"
#include "platform/Text.h"

namespace kelvora::cli {
namespace {

using namespace std::chrono_literals;

// Exit codes.
constexpr int kExitEndOfTest = 0;
constexpr int kExitStopped = 1;        // any other stop
constexpr int kExitUsage = 2;
constexpr int kExitUntilReached = 3;   // --until-minutes ended the run
constexpr int kExitLimit = 4;          // a reading left its limits
constexpr int kExitInterrupted = 130;

volatile std::sig_atomic_t interrupted = 0;
extern "C" void OnInterrupt(int) { interrupted = 1; }

struct RunOptions {
  std::string profile;
  double speed = 1.0;
  unsigned seed = 1;
  std::optional<double> untilMinutes;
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
    if (a == "--speed" && hasValue && ParseNumber(args[i + 1], value) && value > 0) {
      o.speed = value;
      ++i;
    } else if (a == "--seed" && hasValue && ParseNumber(args[i + 1], value) && value >= 0 &&
               value <= 4294967295.0) {
      o.seed = static_cast<unsigned>(value);
      ++i;
    } else if (a == "--until-minutes" && hasValue && ParseNumber(args[i + 1], value) && value >= 0) {
      o.untilMinutes = value;
      ++i;
    } else if (a.rfind("--", 0) != 0 && o.profile.empty()) {
      o.profile = a;
    } else {
      std::fprintf(stderr, "kelvora-cli run: bad argument '%s'\n", a.c_str());
      return std::nullopt;
    }
  }
  if (o.profile.empty()) {
    std::fprintf(stderr, "kelvora-cli run: a profile (.qcp) or data file (.qcd) is needed\n");
    return std::nullopt;
  }
  return o;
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

void PrintProgress(const chamber::RunEngine& engine, const chamber::CChamberDoc& doc) {
  std::printf("%9s  SP T %s H %s V %s  PV T %.1f %.1f H %.1f V %.2f  %s\n",
              ElapsedText(doc.elapsedMinutes).c_str(), SetPointText(engine.currentTempSP(), "%.1f").c_str(),
              SetPointText(engine.currentHumiditySP(), "%.1f").c_str(),
              SetPointText(engine.currentVibrationSP(), "%.2f").c_str(), doc.lastTemp[0], doc.lastTemp[1],
              doc.lastHumidity[0], doc.lastVibController, FromCp1252(doc.stopText).c_str());
  std::fflush(stdout);
}

int RunCommand(CliContext& context, const std::vector<std::string>& args) {
  const auto options = ParseOptions(args);
  if (!options) return kExitUsage;
  if (!HasTestFileExtension(options->profile)) {
    context.prompt->Show("Invalid test profile name.\nPlease try another file name.", "File Message",
                         platform::Buttons::Ok, platform::Icon::Error, true);
    return kExitUsage;
  }

  const app::Folders& folders = context.folders;
  const platform::IniFile ini = app::ChamberIni(folders);

  platform::LockstepClock clock(std::chrono::system_clock::now());
  clock.SetObservationRelativeSleeps(true);
  platform::QueueDispatcher queue;
  platform::LockstepDispatcher lockstepDispatcher(queue, clock);

  // Only the simulated chamber paces itself on this clock. A real controller answers in
  // real time and its protocol pauses (20 ms before each Modbus send) must be real
  // time too: on the 100 ms ticks of this clock each pause would last until the next
  // tick. For a real controller the clock merely follows real time (speed 1).
  const bool lockstep = controllers::CreatesSimulatedDriver(controllers::StoredControllerType(ini.path()));
  if (!lockstep && options->speed != 1.0) {
    std::fprintf(stderr, "kelvora-cli run: --speed needs the simulated controller (Controller Type 3)\n");
    return kExitUsage;
  }

  // The driver first, as the program starts: the document copies its capabilities.
  controllers::ControllerContext driverContext;
  driverContext.iniFile = ini.path();
  driverContext.programFolder = folders.program;
  driverContext.dispatcher = lockstep ? static_cast<platform::Dispatcher*>(&lockstepDispatcher) : &queue;
  driverContext.clock = lockstep ? &clock : nullptr;   // none: real time
  driverContext.randomSeed = options->seed;
  controllers::DriverHost host(driverContext);

  // The first poll runs as soon as the driver starts.
  if (lockstep) clock.MarkBusy();
  controllers::CSerialController& driver = host.Create();
  clock.WaitSettled();
  // The simulated chamber ends a poll one pacing period after it began; between those
  // instants the clock moves on without waiting for it.
  const auto pollPeriod = std::chrono::duration_cast<platform::Clock::Duration>(controllers::CSimulated::kPollPacing);
  std::optional<platform::Clock::Duration> pollEnds;
  if (lockstep) pollEnds = clock.Monotonic() + pollPeriod;

  chamber::ChamberDocContext docContext;
  docContext.prompt = context.prompt;
  docContext.folders = folders;
  docContext.units = context.settings.units;
  docContext.controller.tempChannels = driver.tempChannels;
  docContext.controller.hasHumidity = driver.hasHumidity;
  docContext.controller.hasVibration = driver.hasVibration;
  docContext.controller.eventCount = driver.eventCount;
  docContext.controller.controllerKind = driver.controllerKind;
  auto doc = chamber::CreateChamberDoc(docContext);
  if (!doc) {
    clock.Release();
    return kExitUsage;
  }
  if (!doc->OpenFile(options->profile)) {
    context.prompt->Show("Unable to open the specified file.\nPlease try another file name.", "File Message",
                         platform::Buttons::Ok, platform::Icon::Error, true);
    clock.Release();
    return kExitUsage;
  }
  doc->documentMode = 0;

  app::ScheduleFlags schedule;
  chamber::RunSettings settings;
  settings.auxMask = ini.GetInt("System Parameters", "Aux Mask", 0) & 0xFF;
  settings.rateLimitRange = context.settings.temperatureRateLimitRange;
  settings.rateLimitPerMinute = context.settings.temperatureRateLimitRangeValue;
  settings.vendor = context.settings.vendor;
  settings.graphRefreshMs = context.settings.graphUpdateMs;
  chamber::DocumentLimitCheck limits(*doc, context.settings.vendor);
  chamber::DewPointCheck dewPoint(chamber::DewPointSettingsFrom(context.settings));
  chamber::RunHooks runHooks;
  runHooks.limits = &limits;
  runHooks.dewPoint = &dewPoint;
  chamber::RunEngine engine(*doc, clock, *context.prompt, schedule, settings, runHooks);
  engine.SetDriver(&driver);
  host.SetPollDoneHandler([&] {
    if (lockstep) clock.MarkBusy();   // the handler releases the next poll
    engine.OnControllerPoll();
  });

  // The status line, when [StatusCom] names a port.
  std::unique_ptr<app::StatusSender> sender;
  const output::ReportSource statusSource = output::MakeReportSource(*doc, {}, context.settings.vendor);
  output::DocumentStatusTags tags(statusSource);
  std::string statusBuffer;
  statusBuffer.reserve(app::kStatusBufferSize);
  app::MainCycleHooks hooks;
  hooks.chamberReady = [] { return true; };
  hooks.chamberBar = &engine;
  hooks.sendStatus = [&] {
    if (sender) app::SendStatusMessage(*sender, ini, tags, statusBuffer);
  };
  app::MainCycle cycle(clock, schedule, hooks);
  if (app::StatusOutputConfigured(ini)) {
    sender = std::make_unique<app::StatusSender>(
        app::StatusSender::OpenerFor(app::ReadStatusPortSettings(ini)));
    cycle.SetStatusOutput(sender->Start());
  }

  struct sigaction action{};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  struct sigaction oldInt{}, oldTerm{};
  sigaction(SIGINT, &action, &oldInt);
  sigaction(SIGTERM, &action, &oldTerm);

  chamber::RecordStopCode(*doc, chamber::stopcode::kStarting);
  engine.RunCommand(chamber::RunCommandType::StartFromBeginning);

  int exitCode = kExitStopped;
  long printedMinute = -1;
  const auto realStart = std::chrono::steady_clock::now();
  const double realPerTickNs = 1e8 / options->speed;
  for (long tick = 1;; ++tick) {
    const auto next = clock.Monotonic() + app::MainCycle::kPeriod;
    if (pollEnds && next < *pollEnds) {
      clock.AdvanceWithoutWaiting(app::MainCycle::kPeriod);
    } else if (!clock.Advance(app::MainCycle::kPeriod)) {
      std::fprintf(stderr, "kelvora-cli run: the controller did not keep pace with the clock\n");
    }
    cycle.Tick();
    if (queue.Drain() > 0 && lockstep) {
      clock.WaitSettled();   // the next poll has begun and sleeps out its period
      pollEnds = clock.Monotonic() + pollPeriod;
    }

    const bool running = engine.runState() == chamber::RunState::Running;
    const long minute = static_cast<long>(doc->elapsedMinutes);
    if (minute != printedMinute && (running || printedMinute < 0)) {
      printedMinute = minute;
      PrintProgress(engine, *doc);
    }
    if (!running) {
      exitCode = doc->stopCode == chamber::stopcode::kEndOfTimedTest ? kExitEndOfTest
                 : chamber::IsLimitStopCode(doc->stopCode)           ? kExitLimit
                                                                     : kExitStopped;
      break;
    }
    if (interrupted) {
      engine.StopButton();
      exitCode = kExitInterrupted;
      break;
    }
    if (options->untilMinutes && doc->elapsedMinutes >= *options->untilMinutes) {
      engine.StopButton();
      exitCode = kExitUntilReached;
      break;
    }
    // Sleep only when ahead by a millisecond or more: a shorter sleep costs more than
    // it waits (timer slack), which would cap the speed far below what was asked.
    const auto due = realStart + std::chrono::nanoseconds(static_cast<long long>(realPerTickNs * tick));
    if (due - std::chrono::steady_clock::now() >= 1ms) std::this_thread::sleep_until(due);
  }
  PrintProgress(engine, *doc);
  if (exitCode != kExitEndOfTest) std::fprintf(stderr, "%s\n", FromCp1252(doc->stopText).c_str());

  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGTERM, &oldTerm, nullptr);
  if (sender) sender->Stop();
  clock.Release();
  engine.SetDriver(nullptr);   // a notification still queued must not reach the old driver
  host.Destroy();
  queue.Drain();
  return exitCode;
}

}  // namespace

KELVORA_CLI_COMMAND(run, "run",
                    "run PROFILE [--speed N] [--seed S] [--until-minutes M]   run a chamber test headless",
                    RunCommand);

}  // namespace kelvora::cli
