// A headless dry run through the running-chamber assembly, as `kelvora-cli run` does on
// the simulated chamber: the whole profile on a virtual clock, the chamber's polls
// served between ticks. The goal is a 24-hour profile in under a second and a cost per
// simulated hour that stays flat up to a week; with the simulated measurement device (4
// accelerometers at 51200 samples/s in blocks of 65536, 16 thermocouples, in lock step
// with the clock) a 24-hour profile in under two minutes.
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

// A profile of `hours`: 24 ramps between -20 and 60 degrees, saved at its end only;
// with the device, every thermocouple and the first four accelerometers in use.
std::string WriteProfile(const std::filesystem::path& folder, const config::Folders& folders, double hours,
                         bool withDevice) {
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
  if (withDevice) {
    doc.tempInUse.fill(1);
    doc.sampleRate = 51200.0f;
    doc.blockLength = 65536;
  }
  const std::string path = (folder / "bench.qcp").string();
  doc.SaveProfileFile(path);
  return path;
}

void DryRun(benchmark::State& state, bool withDevice) {
  const double hours = static_cast<double>(state.range(0));
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kelvora-bench-station";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "out");
  config::Folders folders;
  folders.data = folder.string() + "/";
  folders.program = folders.data;
  platform::IniFile ini(folder / "chamber.ini");
  ini.WriteInt("Communication", "Controller Type", 3);
  if (withDevice) {
    ini.WriteString("System Parameters", "Measurement Backend", "simulated");
    ini.WriteString("System Parameters", "VIB0", "SimDAQ1");
    ini.WriteString("System Parameters", "TEMP0", "SimDAQ2");
  }
  const std::string profile = WriteProfile(folder, folders, hours, withDevice);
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
    context.lockStep = true;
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
void BM_DryRunThroughStation(benchmark::State& state) { DryRun(state, false); }
void BM_DryRunWithMeasurementDevice(benchmark::State& state) { DryRun(state, true); }

BENCHMARK(BM_DryRunThroughStation)->Arg(1)->Arg(24)->Arg(72)->Arg(168)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_DryRunWithMeasurementDevice)->Arg(1)->Arg(24)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
