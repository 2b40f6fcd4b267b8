/*
 * Drives MeasurementUpdate through Bench, which wires a DaqSystem over the signal fake, a chamber
 * document and a run engine whose measurement hook is the update. Each tick first lets the fake
 * deliver blocks for the chosen kinds, then calls OnControlTimer. The tests check where scaled
 * blocks and temperatures land in the document, and how time-outs and read errors are counted,
 * logged and noticed. They also check what the output writes and when a start is refused.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "chamber/ChamberDoc.h"
#include "chamber/RunEngine.h"
#include "daq/DaqSystem.h"
#include "daq/MeasurementUpdate.h"
#include "daq/SignalDaqBackend.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "support/TempFolder.h"

namespace kelvora::daq {
namespace {

using Kind = test::SignalDaqBackend::Kind;
using namespace std::chrono_literals;

// 1024 samples at 10240 Hz make a 100 ms block with 10 Hz per spectrum bin, so the 1000 Hz test
// tone sits in bin 100.
constexpr double kRate = 10240.0;
constexpr int kBlock = 1024;
constexpr int kTick = 400;   // the longest tick the cycle hands on

// Gains are unity everywhere, so expected values need only the sensitivity, plus the one entry a
// case changes.
config::Calibration UnitCalibration() {
  config::Calibration c;
  c.gain.fill(1.0);
  c.mvSensitivity.fill(100.0);   // 100 mV per G: 0.1 V reads as 1 G
  c.temperatureGain.fill(1.0);
  c.outputGain.fill(1.0);
  c.outputScale = {0.0, 0.0};    // no output unless a case sets one
  return c;
}

// A measurement update on a device over the fake back end, a live document with two
// vibration channels in use, and a run engine to stop.
struct Bench {
  // The ini is written before ReadSettings reads it, and the optional settings callback runs after
  // the default so it can override it. The engine exists before the update, the hooks then make
  // the engine call the update, and Configure runs last once everything is wired.
  explicit Bench(std::function<void(platform::IniFile&)> settings = {}, config::Calibration calibration = UnitCalibration(),
                 bool linkSupplies = false)
      : ini(folder / "chamber.ini"), doc(Context()) {
    ini.WriteInt("System Parameters", "IO Update Rate", 0);   // a block on every tick
    if (settings) settings(ini);
    doc.documentMode = 0;
    doc.sampleRate = static_cast<float>(kRate);
    doc.blockLength = kBlock;
    doc.spectrumLength = kBlock / 2;
    doc.bandLow = 10;
    doc.bandHigh = 5000;
    doc.vibInUse.fill(0);
    // Channel 8 is in use because device channel 0 lands there when the link supplies the first
    // eight.
    doc.vibInUse[0] = doc.vibInUse[1] = doc.vibInUse[8] = 1;
    doc.tempChannels = 2;
    doc.dataFolder = folder.path().string();

    auto backend = std::make_unique<test::SignalDaqBackend>();
    fake = backend.get();
    // A 1000 Hz sine of 0.1 V: 1 G amplitude after scaling.
    fake->vibration = [](int, int i) { return 0.1 * std::sin(2.0 * std::numbers::pi * 1000.0 * i / kRate); };
    device = std::make_unique<DaqSystem>(std::move(backend), (folder / "NIcDaq.txt").string());
    device->SetVibrationDevice(0, "Dev1");
    device->SetTemperatureDevice("Dev2");
    device->SetOutputDevice("Dev1");
    device->SetDigitalDevice("Dev2");
    device->SetVibrationRequest(kRate, kBlock);

    engine = std::make_unique<chamber::RunEngine>(doc, clock, prompt, chamber::RunSettings{});
    MeasurementContext m;
    m.document = [this] { return &doc; };
    m.engine = [this] { return engine.get(); };
    m.controllerTempChannels = [] { return 2; };
    m.vibrationLinkSuppliesChannels = [linkSupplies] { return linkSupplies; };
    m.showNotice = [this](IoKind kind, const std::string& text) { notices.emplace_back(kind, text); };
    update = std::make_unique<MeasurementUpdate>(*device, std::move(m), calibration);
    update->ReadSettings(ini.path().string());
    update->SetKindsInUse({true, true, true, true});
    chamber::RunHooks hooks;
    hooks.measurement = update.get();
    engine->SetHooks(hooks);
    Configure();
  }

  chamber::ChamberDocContext Context() {
    chamber::ChamberDocContext c;
    c.folders.data = folder.WithSlash();
    c.folders.program = folder.WithSlash();
    c.prompt = &prompt;
    return c;
  }

  // Configures every task again and waits until the worker has.
  void Configure() {
    device->RequestConfigure();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!(device->configured() && fake->Running(Kind::Vibration) && fake->Running(Kind::Temperature)) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(device->configured());
  }

  // One tick after the kinds in `deliver` delivered a block.
  void Tick(std::initializer_list<Kind> deliver = {Kind::Vibration, Kind::Temperature}, int ms = kTick) {
    // Blocks are delivered before OnControlTimer, so the timer finds them ready. A kind not listed
    // gets no new block on this tick.
    for (Kind k : deliver) fake->Deliver(k);
    update->OnControlTimer(ms);
  }

  std::string Log() const { return kelvora::test::ReadBytes(folder / "NIcDaq.txt"); }

  // Declared in this order because the initialiser list builds ini from folder, and doc from
  // Context(), which uses folder and prompt.
  kelvora::test::TempFolder folder;
  platform::IniFile ini;
  platform::RecordingPrompt prompt;
  platform::VirtualClock clock;
  chamber::CChamberDoc doc;
  test::SignalDaqBackend* fake = nullptr;
  std::unique_ptr<DaqSystem> device;
  std::unique_ptr<chamber::RunEngine> engine;
  std::unique_ptr<MeasurementUpdate> update;
  std::vector<std::pair<IoKind, std::string>> notices;
};

// With the link, device channel 0 goes to document channel 8, and channel 0 keeps the 7.0 written
// before the tick. Sample 5 of the tone is about 0.0735 G.
TEST(MeasurementUpdate, BlocksGoToTheDocumentFromChannelEightWhenTheLinkSuppliesTheFirstEight) {
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "link" : "no link");
    Bench bench({}, UnitCalibration(), link);
    bench.doc.vibBlock[0][5] = 7.0f;   // a channel the link supplies keeps its samples
    bench.Tick();
    const int first = link ? 8 : 0;
    // Device channel 0 lands on the first channel, scaled to G.
    const double expected = 1.0 * std::sin(2.0 * std::numbers::pi * 1000.0 * 5 / kRate);
    EXPECT_NEAR(bench.doc.vibBlock[first][5], expected, 1e-4);
    if (link) EXPECT_EQ(bench.doc.vibBlock[0][5], 7.0f);
    // The analysis ran: a 1 G sine inside the band reads about 0.707 G RMS.
    EXPECT_NEAR(bench.doc.lastVibRms[first], std::sqrt(0.5), 0.05);
    EXPECT_GT(bench.doc.spectrum[first][100], 1e-12f);
    if (!link) EXPECT_NEAR(bench.doc.lastVibRms[1], std::sqrt(0.5), 0.05);
    EXPECT_EQ(bench.doc.lastVibRms[2], 0.0f);   // not in use
    bench.Tick();
    EXPECT_GT(bench.doc.lastFatigueRate[first], 0.0f);   // needs the previous block's RMS
  }
}

// Device channel c reads 20 + c °C and lands on document channel c + 2, after the controller's
// two. Channel 3 reads 21 °C, divided by its gain 0.98 and reduced by its offset 1 before
// conversion. Channel 15 is device channel 13, at 33 °C. The second tick blends old and new:
// 0.7·68 + 0.3·86 = 73.4.
TEST(MeasurementUpdate, TemperaturesAreCalibratedTakenFirstThenSmoothedInTheShownUnit) {
  config::Calibration calibration = UnitCalibration();
  calibration.temperatureGain[3] = 0.98;
  calibration.temperatureOffset[3] = 1.0;
  Bench bench({}, calibration);
  bench.doc.context().units.temperature = 5.0 / 9.0;   // Fahrenheit
  bench.doc.context().units.temperatureOffset = 32.0 * 5.0 / 9.0;
  bench.doc.lastTemp[0] = bench.doc.lastTemp[1] = -5.0f;
  bench.fake->temperature = [](int c) { return 20.0 + c; };
  bench.Tick();
  EXPECT_EQ(bench.doc.lastTemp[0], -5.0f);   // the controller's channels
  EXPECT_EQ(bench.doc.lastTemp[1], -5.0f);
  EXPECT_NEAR(bench.doc.lastTemp[2], 68.0, 1e-3);                          // device channel 0, 20 °C
  EXPECT_NEAR(bench.doc.lastTemp[3], (21.0 / 0.98 - 1.0) * 1.8 + 32, 1e-3);  // calibrated
  EXPECT_NEAR(bench.doc.lastTemp[15], (20.0 + 13) * 1.8 + 32, 1e-3);
  bench.fake->temperature = [](int c) { return 30.0 + c; };
  bench.Tick();
  EXPECT_NEAR(bench.doc.lastTemp[2], 0.7 * 68.0 + 0.3 * 86.0, 1e-3);
  // A start takes the next reading as it comes.
  bench.update->ResetErrorCounters();
  bench.Tick();
  EXPECT_NEAR(bench.doc.lastTemp[2], 86.0, 1e-3);
}

// delivered lists the kinds that get a block on every tick. A kind left out, or a status set in
// arrange, makes the case's kind fail.
struct TimeoutCase {
  const char* name;
  IoKind kind;
  std::function<void(Bench&)> arrange;
  std::initializer_list<Kind> delivered;   // on every tick
  int stopCode;
  const char* stopText;
  const char* logText;
};

// Each case lets one kind fail during a run for at most 80 ticks of 400 ms. It expects that kind's
// stop code and text, one time-out for that kind and none for the others, and both the time-out
// text and a reset in the device log. The output scale of 0.1 makes the update write an output, so
// the analog output case has a write to fail.
TEST(MeasurementUpdate, EachTimeoutReconfiguresAndStopsTheRunningTestWithItsCode) {
  const TimeoutCase cases[] = {
      {"vibration", IoKind::Vibration, {}, {Kind::Temperature}, 0x2745, "Error reading vibration data",
       "Vibration Timeout"},
      {"temperature", IoKind::Temperature, {}, {Kind::Vibration}, 0x2743, "Unable to read temperature data",
       "Temperature Timeout"},
      {"digital inputs", IoKind::DigitalInputs,
       [](Bench& b) { b.fake->digitalStatus = -200100; },   // the failed read also clears the task
       {Kind::Vibration, Kind::Temperature}, 0x2744, "Unable to read digital IO", "Digital Inputs Timeout"},
      {"analog output", IoKind::AnalogOutput, [](Bench& b) { b.fake->writeStatus = -200200; },
       {Kind::Vibration, Kind::Temperature}, 0x2746, "Error setting output", "Analog Inputs Timeout"},
  };
  for (const TimeoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    config::Calibration calibration = UnitCalibration();
    calibration.outputScale = {0.1, 0.0};
    Bench bench([](platform::IniFile& ini) { ini.WriteInt("System Parameters", "Remote Input", 1); }, calibration);
    if (c.arrange) c.arrange(bench);
    bench.engine->RunCommand(chamber::RunCommandType::StartFromBeginning);
    ASSERT_TRUE(bench.engine->IsRunning());
    for (int t = 0; t < 80 && bench.engine->IsRunning(); ++t) bench.Tick(c.delivered);
    EXPECT_FALSE(bench.engine->IsRunning());
    EXPECT_EQ(bench.doc.stopCode, c.stopCode);
    EXPECT_EQ(bench.doc.stopText, c.stopText);
    EXPECT_EQ(bench.update->timeoutCount(c.kind), 1);
    for (IoKind other : {IoKind::Vibration, IoKind::Temperature, IoKind::DigitalInputs, IoKind::AnalogOutput}) {
      if (other != c.kind) {
        EXPECT_EQ(bench.update->timeoutCount(other), 0);
      }
    }
    const std::string log = bench.Log();
    EXPECT_NE(log.find(std::string(":") + c.logText), std::string::npos) << log;
    EXPECT_NE(log.find("Reset "), std::string::npos);
  }
}

// With Maximum Retries at 0, 120 ticks of 400 ms with no temperature blocks give at least two
// temperature time-outs, each logged, yet the run goes on.
TEST(MeasurementUpdate, WithoutRetriesATimeoutOnlyReconfigures) {
  Bench bench([](platform::IniFile& ini) { ini.WriteInt("System Parameters", "Maximum Retries", 0); });
  bench.engine->RunCommand(chamber::RunCommandType::StartFromBeginning);
  for (int t = 0; t < 120; ++t) bench.Tick({Kind::Vibration});
  EXPECT_TRUE(bench.engine->IsRunning());
  EXPECT_GE(bench.update->timeoutCount(IoKind::Temperature), 2);
  EXPECT_NE(bench.Log().find("Temperature Timeout"), std::string::npos);
}

// kSamplesNoLongerAvailable is neither counted nor shown. Any other failing status is counted on
// each tick, twice here, but raises one notice until NoticeClosed. The error blocks CanAcquire
// until ManualReset, which is logged.
TEST(MeasurementUpdate, OneNoticePerKindUntilClosedAndLostSamplesStaySilent) {
  Bench bench;
  // Short ticks: no vibration time-out (two 100 ms blocks) adds to the errors here.
  const auto tick = [&bench] { bench.Tick({Kind::Vibration, Kind::Temperature}, 50); };
  bench.fake->vibrationReadStatus = daqmx::kSamplesNoLongerAvailable;
  tick();
  EXPECT_TRUE(bench.notices.empty());
  EXPECT_EQ(bench.update->errorCount(IoKind::Vibration), 0);

  bench.fake->vibrationReadStatus = -200077;
  tick();
  tick();
  ASSERT_EQ(bench.notices.size(), 1u);
  EXPECT_EQ(bench.notices[0].first, IoKind::Vibration);
  EXPECT_EQ(bench.notices[0].second.rfind("Vibration System Error:\n", 0), 0u);
  EXPECT_NE(bench.notices[0].second.find("-200077"), std::string::npos);
  EXPECT_EQ(bench.update->errorCount(IoKind::Vibration), 2);
  EXPECT_FALSE(bench.update->CanAcquire());   // a start would stop with "Error reading vibration data"
  EXPECT_NE(bench.update->NoticeText().find("Vibration System Error:"), std::string::npos);

  bench.update->NoticeClosed(IoKind::Vibration);
  tick();
  EXPECT_EQ(bench.notices.size(), 2u);

  bench.update->ManualReset();
  EXPECT_TRUE(bench.update->CanAcquire());
  EXPECT_NE(bench.Log().find("Manual Reset"), std::string::npos);
}

// The first write is 50 mV plus 0.2 V, that is 0.25 V, since no level exists yet. The second is
// 0.1 V per G times the mean RMS after the first tick, plus 0.25 V. With two channels near 0.707 G
// and channel 8 at zero, the mean is about 0.47.
TEST(MeasurementUpdate, OutputFollowsTheMeanLevelOfTheChannelsInUse) {
  config::Calibration calibration = UnitCalibration();
  calibration.outputScale = {0.1, 0.2};   // volts per G, volts
  calibration.outputOffset[0] = 50.0;     // mV
  Bench bench({}, calibration);
  bench.Tick();
  // The output goes out before the new block is analysed: it follows the levels so far.
  const double mean = (bench.doc.lastVibRms[0] + bench.doc.lastVibRms[1] + bench.doc.lastVibRms[8]) / 3.0;
  EXPECT_GT(mean, 0.4);   // channel 8 has no input: the first device has four
  bench.Tick();
  ASSERT_EQ(bench.fake->written.size(), 2u);
  EXPECT_NEAR(bench.fake->written[0], 0.05 + 0.2, 1e-6);
  EXPECT_NEAR(bench.fake->written[1], 0.1 * mean + 0.05 + 0.2, 1e-6);
  EXPECT_NEAR(bench.update->lastOutputVolts(), bench.fake->written.back(), 1e-12);
}

// The fake's word 0x25 is read only with Remote Test Selection set; otherwise the update keeps
// kNoInputReading. The document mirrors the update's value either way.
TEST(MeasurementUpdate, TheInputWordIsReadOnlyWhenRemoteInputsAreInUse) {
  for (const bool remote : {false, true}) {
    Bench bench([remote](platform::IniFile& ini) { ini.WriteInt("System Parameters", "Remote Test Selection", remote); });
    bench.fake->digitalWord = 0x25;
    bench.Tick();
    EXPECT_EQ(bench.update->InputWord(), remote ? 0x25 : daq::kNoInputReading);
    EXPECT_EQ(bench.doc.inputWord, bench.update->InputWord());
  }
}

// With the device check failing and vibration channels in use, CanAcquire is false and a start
// stops with the vibration time-out's code. Clearing every channel in use makes CanAcquire true
// again.
TEST(MeasurementUpdate, ANamedVibrationDeviceThatIsMissingRefusesTheStart) {
  Bench bench;
  bench.update->SetDeviceCheck(false);
  EXPECT_FALSE(bench.update->CanAcquire());
  bench.engine->RunCommand(chamber::RunCommandType::StartFromBeginning);
  EXPECT_FALSE(bench.engine->IsRunning());
  EXPECT_EQ(bench.doc.stopCode, 0x2745);
  bench.doc.vibInUse.fill(0);   // no vibration channel: nothing to acquire
  EXPECT_TRUE(bench.update->CanAcquire());
}

}  // namespace
}  // namespace kelvora::daq
