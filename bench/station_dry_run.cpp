// A headless dry run through the running-chamber assembly, as `kelvora-cli run` does on
// the simulated chamber: the whole profile on a virtual clock, the chamber's polls
// served between ticks. The goal is a 24-hour profile in under a second and a cost per
// simulated hour that stays flat up to a week.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "chamber/ChamberDoc.h"
#include "platform/Clock.h"
#include "platform/Dispatcher.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "station/ChamberStation.h"
#include "station/MainCycle.h"

namespace {

using namespace kelvora;

// A profile of `hours`: 24 ramps between -20 and 60 degrees, saved at its end only.
std::string WriteProfile(const std::filesystem::path& folder, const config::Folders& folders, double hours) {
  chamber::ChamberDocContext context;
  context.folders = folders;
  chamber::CChamberDoc doc(context);
  const int points = 25;
  doc.pointCount = points;
  for (int k = 0; k < points; ++k) {
    doc.time[k] = k == 0 ? 0.0f : static_cast<float>(hours * 60.0 / (points - 1));
    doc.temperature[k] = (k % 2) ? 60.0f : -20.0f;
    doc.humidity[k] = 50.0f;
    doc.vibration[k] = 1.0f;
  }
  doc.dataFolder = (folder / "out").string();
  doc.saveAfterSegment = doc.saveAfterCompression = 0;
  doc.saveAfterTest = 1;
  const std::string path = (folder / "bench.qcp").string();
  doc.SaveProfileFile(path);
  return path;
}

void BM_DryRunThroughStation(benchmark::State& state) {
  const double hours = static_cast<double>(state.range(0));
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kelvora-bench-station";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "out");
  config::Folders folders;
  folders.data = folder.string() + "/";
  folders.program = folders.data;
  platform::IniFile(folder / "chamber.ini").WriteInt("Communication", "Controller Type", 3);
  const std::string profile = WriteProfile(folder, folders, hours);
  platform::RecordingPrompt prompt;
  long ticks = 0;
  for (auto _ : state) {
    platform::VirtualClock clock;
    platform::QueueDispatcher queue;
    station::StationContext context;
    context.folders = folders;
    context.prompt = &prompt;
    context.clock = &clock;
    context.dispatcher = &queue;
    context.inlineSimulatedPolls = true;
    station::ChamberStation station(context);
    station.OpenTestFile(profile, true);
    station.StartFromBeginning();
    while (station.IsRunning()) {
      clock.Advance(station::MainCycle::kPeriod);
      station.Tick();
      ++ticks;
    }
  }
  state.counters["ticks"] = static_cast<double>(ticks) / static_cast<double>(state.iterations());
  // Seconds of wall time per simulated hour: flat when the cost does not grow with the run.
  state.counters["per_simulated_hour"] =
      benchmark::Counter(hours, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_DryRunThroughStation)->Arg(1)->Arg(24)->Arg(72)->Arg(168)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
