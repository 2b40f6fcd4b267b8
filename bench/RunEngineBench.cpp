// The run engine's speed: a whole day of a test dry-run through the tick and the poll
// handler (records, their thinning and the demand curve's growth included), and the
// cost of one tick and one poll-done handler with full record arrays.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "chamber/ChamberDoc.h"
#include "chamber/RunEngine.h"
#include "controllers/SerialController.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"

namespace {

using namespace kelvora;
using namespace std::chrono_literals;

// A document, an engine on a virtual clock and a driver record answered in place: the
// process values take the requested set points, as a chamber that follows perfectly.
struct Bench {
  explicit Bench(double profileMinutes, int kindOfLongSegment = chamber::kNorm) {
    folder = std::filesystem::temp_directory_path() / "kelvora-bench";
    std::filesystem::create_directories(folder);
    chamber::ChamberDocContext context;
    context.prompt = &prompt;
    context.folders.data = folder.string() + "/";
    context.folders.program = context.folders.data;
    context.controller.tempChannels = 16;
    doc = std::make_unique<chamber::CChamberDoc>(context);
    doc->documentMode = 0;
    const int points = 25;
    doc->pointCount = points;
    for (int k = 0; k < points; ++k) {
      doc->time[k] = k == 0 ? 0.0f : static_cast<float>(profileMinutes / (points - 1));
      doc->temperature[k] = (k % 2) ? 60.0f : -20.0f;
      doc->humidity[k] = 50.0f;
      doc->vibration[k] = 1.0f;
      doc->kind[k] = kindOfLongSegment;
    }
    doc->tempInUse.fill(1);   // 16 temperature channels recorded
    doc->saveAfterSegment = doc->saveAfterTest = doc->saveAfterCompression = 0;
    doc->BuildDemandCurve();
    controllers::ControllerContext dc;
    dc.iniFile = folder / "chamber.ini";
    driver = std::make_unique<controllers::CSerialController>(dc);
    driver->tempChannels = 4;
    driver->hasHumidity = 1;
    engine = std::make_unique<chamber::RunEngine>(*doc, clock, prompt, chamber::RunSettings{});
    engine->SetDriver(driver.get());
    engine->RunCommand(chamber::RunCommandType::StartFromBeginning);
  }

  void Tick() {
    clock.Advance(100ms);
    engine->OnControlTimer(100);
    if (++ticks % 5 == 0) Poll();
  }
  void Poll() {
    driver->tempPV[0] = driver->tempSPRequest.load();
    driver->tempPV[1] = driver->tempSPRequest.load();
    driver->humidityPV = driver->humiditySPRequest.load();
    engine->OnControllerPoll();
  }

  std::filesystem::path folder;
  platform::RecordingPrompt prompt;
  platform::VirtualClock clock{std::chrono::system_clock::from_time_t(1796737320)};
  std::unique_ptr<chamber::CChamberDoc> doc;
  std::unique_ptr<controllers::CSerialController> driver;
  std::unique_ptr<chamber::RunEngine> engine;
  long ticks = 0;
};

// A 24-hour profile from start to "End of Timed Test".
void BM_DryRunDay(benchmark::State& state) {
  double simulatedHours = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Bench b(24 * 60);
    state.ResumeTiming();
    while (b.engine->runState() == chamber::RunState::Running) b.Tick();
    simulatedHours += b.doc->elapsedMinutes / 60.0;
    benchmark::DoNotOptimize(b.doc->recordCount);
  }
  state.counters["sim_hours_per_s"] = benchmark::Counter(simulatedHours, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DryRunDay)->Unit(benchmark::kMillisecond)->Iterations(3);

// One tick with the record arrays full (thinning amortised in).
void BM_TickFullRecords(benchmark::State& state) {
  Bench b(100 * 24 * 60);
  while (b.doc->recordCount < 30000) b.Tick();
  for (auto _ : state) {
    b.clock.Advance(100ms);
    b.engine->OnControlTimer(100);
  }
  state.counters["records"] = b.doc->recordCount;
}
BENCHMARK(BM_TickFullRecords);

// One poll-done handler with the demand curve at its largest; with a G.SOAK segment
// outside its window every poll holds the rest of the timeline.
void BM_PollDone(benchmark::State& state) {
  Bench b(100 * 24 * 60, static_cast<int>(state.range(0)));
  while (b.doc->recordCount < 30000) b.Tick();
  for (auto _ : state) {
    b.doc->elapsedMinutes += 0.5f / 60.0f;   // what the ticks between two polls do
    b.driver->tempPV[0] = 500.0f;   // outside any soak window
    b.driver->tempPV[1] = 500.0f;
    b.engine->OnControllerPoll();
  }
  state.counters["samples"] = b.doc->demand.count;
}
BENCHMARK(BM_PollDone)->Arg(chamber::kNorm)->Arg(chamber::kGuaranteedSoak);

}  // namespace
