/*
 * Runs the measurement bar's I/O cycle. On each tick, OnControlTimer advances the silence and
 * collection clocks, keeps the device's vibration request in step with the document and spreads
 * the block analysis over ticks. Once per "IO Update Rate" it also collects a vibration block,
 * which is calibrated, analysed and turned into the analog-output voltage. Temperatures and, when
 * wanted, the digital-input word are read on every tick and written into the open document. A
 * delivery clears the silence of its kind; negative results go through ReportError, and long
 * silences go through HandleTimeout, which reconfigures the device and may stop the running test.
 * The per-kind error and time-out counts feed CanAcquire and NoticeText until ResetErrorCounters
 * or ManualReset clears them.
 */
#include "daq/MeasurementUpdate.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "analysis/AnalysisSettings.h"
#include "chamber/BlockAnalysis.h"
#include "chamber/ChamberDoc.h"
#include "chamber/RunEngine.h"
#include "daq/BlockScaling.h"
#include "daq/DaqSystem.h"
#include "platform/IniFile.h"
#include "platform/Log.h"
#include "platform/Text.h"

namespace kelvora::daq {
namespace {

// Channels read per vibration block and per temperature reading; the destination and reading
// arrays are sized by it.
constexpr int kChannels = 16;
// When the vibration link supplies channels, the device's channels start at this index and the
// lower ones are left to the link.
constexpr int kLinkedChannels = 8;
// Analysed channels per tick: 16 channels of 65 536 samples take four ticks of about
// 1 ms each on two cores instead of one tick of 5 to 9 ms.
constexpr int kAnalysedChannelsPerTick = 4;
// Upper bound for "IO Update Rate"; ReadSettings clamps the setting into 0 to this.
constexpr int kMaxIoUpdateRateMs = 10000;
// Each new temperature counts 0.3: a previous 20.0 and a new 30.0 show 0.7 × 20 + 0.3 × 30 = 23.0.
constexpr double kTemperatureSmoothing = 0.7;   // weight of the previous reading

// The texts and stop code of one IoKind, used by ReportError and HandleTimeout.
struct KindTexts {
  const char* errorHeading;
  const char* timeout;
  int stopCode;
};

// Indexed by the IoKind value, so the rows must stay in the enum's order: Vibration, Temperature,
// DigitalInputs, AnalogOutput.
constexpr std::array<KindTexts, kIoKinds> kKinds{{
    {"Vibration System Error:\n", "Vibration Timeout", iostop::kVibration},
    {"Temperature System Error:\n", "Temperature Timeout", iostop::kTemperature},
    {"Digital Inputs System Error:\n", "Digital Inputs Timeout", iostop::kDigitalInputs},
    {"Analog Output System Error:\n", "Analog Inputs Timeout", iostop::kAnalogOutput},
}};

constexpr const KindTexts& TextsOf(IoKind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

}  // namespace

MeasurementUpdate::MeasurementUpdate(DaqSystem& device, MeasurementContext context, config::Calibration calibration)
    : device_(device),
      ctx_(std::move(context)),
      calibration_(std::move(calibration)),
      analysis_(std::make_unique<chamber::BlockAnalysis>()) {}

// Defined here, where BlockAnalysis is a complete type, because the unique_ptr member needs that
// type to delete the analysis.
MeasurementUpdate::~MeasurementUpdate() = default;

void MeasurementUpdate::ReadSettings(const std::string& chamberIniPath) {
  const platform::IniFile ini(chamberIniPath);
  constexpr const char* kSection = "System Parameters";
  // The value is clamped into 0 to 10000 ms; with 0, OnControlTimer collects a block on every
  // tick.
  ioUpdateRateMs_ = std::clamp(ini.GetInt(kSection, "IO Update Rate", kDefaultIoUpdateRateMs), 0, kMaxIoUpdateRateMs);
  // Any non-zero setting becomes 1, so HandleTimeout stops a running test on the first time-out of
  // a kind; 0 never stops it.
  maximumRetries_ = ini.GetInt(kSection, "Maximum Retries", 2) != 0 ? 1 : 0;
  digitalInputsWanted_ =
      ini.GetInt(kSection, "Remote Input", 0) != 0 || ini.GetInt(kSection, "Remote Test Selection", 0) != 0;
  // The setting is a percentage: "25" gives 0.25 as the RMS smoothing passed to the analysis, and
  // a non-finite parse gives 0.
  const double averaging = platform::ParseDoubleLikeAtof(ini.GetString(kSection, "Reading Averaging", "0")) * 0.01;
  rmsSmoothing_ = std::isfinite(averaging) ? averaging : 0.0;
}

// Clears what belongs to the previous document: the start of temperature smoothing, the block
// analysis and the per-channel DC offsets passed to ScaleBlock.
void MeasurementUpdate::DocumentChanged() {
  firstTemperature_ = true;
  analysis_->Reset();
  dcOffset_.fill(0.0);
}

// The IEPE flag is not used; only the calibration values are taken over.
void MeasurementUpdate::CalibrationChanged(const config::Calibration& calibration, bool) { calibration_ = calibration; }

// ---- the tick ----

void MeasurementUpdate::OnControlTimer(int elapsedMs) {
  // Without a document nothing is collected and no clock advances, so silence is not counted while
  // no test is open.
  chamber::CChamberDoc* doc = ctx_.document ? ctx_.document() : nullptr;
  if (!doc) return;
  const int ms = std::clamp(elapsedMs, chamber::kMinElapsedMs, chamber::kMaxElapsedMs);
  collectionMs_ += ms;
  // While the worker sets the tasks up again nothing can arrive; a set-up that keeps
  // failing counts as silence once it has taken longer than the grace.
  configuringMs_ = device_.configured() ? 0.0 : configuringMs_ + ms;
  // Silence counts when the device is configured (configuringMs_ is 0) or when a set-up has lasted
  // past kConfigureGraceMs; in between, the time-out clocks stand still.
  if (configuringMs_ == 0.0 || configuringMs_ > kConfigureGraceMs) {
    for (double& silent : silentMs_) silent += ms;
  }
  FollowDocumentRate(*doc);
  // The channels of the last block not analysed yet: a few per tick.
  analysis_->Continue(*doc, kAnalysedChannelsPerTick);

  // Example: with an update rate of 5000 ms and 400 ms ticks, the 13th tick reaches 5200 ms,
  // collects a block and carries 200 ms into the next period.
  if (collectionMs_ >= ioUpdateRateMs_ || collectionMs_ < 0) {
    CollectVibration(*doc);
    collectionMs_ -= ioUpdateRateMs_;
    // A backlog of more than one period is dropped rather than collected on consecutive ticks.
    if (collectionMs_ > ioUpdateRateMs_) collectionMs_ = 0;
  }
  // Temperatures and digital inputs are read on every tick. CheckTimeouts runs last, so this
  // tick's deliveries clear their silence before it is judged.
  CollectTemperatures(*doc);
  if (digitalInputsWanted_) ReadDigitalInputs(*doc);
  CheckTimeouts(*doc);
}

void MeasurementUpdate::FollowDocumentRate(const chamber::CChamberDoc& doc) {
  const double rate = doc.sampleRate;
  const int block = std::clamp(doc.blockLength, analysis::kMinBlockLength, analysis::kMaxBlockLength);
  // Unchanged values send nothing. A non-positive rate is neither stored nor sent, so it is
  // checked again on the next tick.
  if (rate == requestedRate_ && block == requestedBlock_) return;
  if (!(rate > 0.0)) return;
  requestedRate_ = rate;
  requestedBlock_ = block;
  device_.SetVibrationRequest(rate, block);
  // A reconfigure is requested only when vibration is watched and the device's current rate or
  // block length differs from the request.
  if (inUse_[Index(IoKind::Vibration)] && (device_.vibrationRate() != rate || device_.vibrationBlockSize() != block)) {
    device_.RequestConfigure();
  }
}

void MeasurementUpdate::CollectVibration(chamber::CChamberDoc& doc) {
  // When the link supplies channels, the device fills channels 8 to 15 only; otherwise it fills
  // all 16.
  const int firstChannel =
      ctx_.vibrationLinkSuppliesChannels && ctx_.vibrationLinkSuppliesChannels() ? kLinkedChannels : 0;
  // A negative block length gives empty spans; longer ones are cut to chamber::kMaxBlockLength.
  const auto length = static_cast<std::size_t>(std::clamp(doc.blockLength, 0, chamber::kMaxBlockLength));
  std::array<std::span<float>, kChannels> dest;
  for (int c = 0; c < kChannels; ++c) dest[static_cast<std::size_t>(c)] = {doc.vibBlock[c].data(), length};
  const int result = device_.GetVibration(dest, firstChannel, kChannels);
  // A positive result is a new block; 0 means none is ready yet and changes nothing; a negative
  // one is an error.
  if (result > 0) {
    silentMs_[Index(IoKind::Vibration)] = 0;
    // A block after errors: the device has recovered, so a start may go ahead.
    errors_[Index(IoKind::Vibration)] = 0;
    ProcessBlock(doc, firstChannel);
  } else if (result < 0) {
    ReportError(IoKind::Vibration, result);
  }
}

void MeasurementUpdate::ProcessBlock(chamber::CChamberDoc& doc, int firstChannel) {
  const double unitFactor = doc.context().units.acceleration;
  const auto length = static_cast<std::size_t>(std::clamp(doc.blockLength, 0, chamber::kMaxBlockLength));
  // Only in-use channels from firstChannel up are scaled in place with their calibration; the
  // others keep what the device wrote.
  for (int c = firstChannel; c < kChannels; ++c) {
    const auto k = static_cast<std::size_t>(c);
    if (!doc.vibInUse[k]) continue;
    const ChannelScaling scaling{calibration_.gain[k], calibration_.offset[k], calibration_.mvSensitivity[k]};
    ScaleBlock({doc.vibBlock[k].data(), length}, scaling, unitFactor, dcOffset_[k]);
  }
  // The output follows the levels of the whole previous block.
  analysis_->Continue(doc, kChannels);
  SendOutput(doc);
  const int linked = firstChannel > 0 ? kLinkedChannels : 0;
  // The analysis is spread over this and the next ticks, so that no tick holds the
  // user-interface thread for the whole block.
  if (analysis_->Start(doc, rmsSmoothing_, linked)) {
    analysis_->Continue(doc, kAnalysedChannelsPerTick);
  } else {
    platform::LogError("the vibration block could not be analysed: out of memory");
  }
}

void MeasurementUpdate::SendOutput(const chamber::CChamberDoc& doc) {
  const config::OutputScale& scale = calibration_.outputScale;
  // Nothing is sent when no output device is named or the scale has no slope; CheckTimeouts then
  // also skips the output's time-out.
  if (!inUse_[Index(IoKind::AnalogOutput)] || scale.slope == 0.0) return;
  double sum = 0.0;
  int enabled = 0;
  for (int c = 0; c < kChannels; ++c) {
    if (!doc.vibInUse[static_cast<std::size_t>(c)]) continue;
    sum += doc.lastVibRms[static_cast<std::size_t>(c)];
    ++enabled;
  }
  // The mean RMS over the channels in use; with none in use, the output is made of the offsets
  // alone.
  const double mean = enabled > 0 ? sum / enabled : 0.0;
  // The levels are in the shown unit; the scaling points are in G RMS.
  const double outputGain = calibration_.outputGain[0] > 0.0 ? calibration_.outputGain[0] : 1.0;
  const double factor = doc.context().units.acceleration * outputGain;
  // Example: slope 2, mean 1.5, unit factor and gain 1, output offset 500 and scale offset 0 give
  // 2 × 1.5 + 0.5 = 3.5 V.
  const double volts = scale.slope * mean * factor + (calibration_.outputOffset[0] * 0.001 + scale.offset);
  const int result = device_.SetDCOutput(volts);
  if (result > 0) {
    silentMs_[Index(IoKind::AnalogOutput)] = 0;
    lastOutputVolts_ = volts;
  } else if (result < 0) {
    ReportError(IoKind::AnalogOutput, result);
  }
}

void MeasurementUpdate::CollectTemperatures(chamber::CChamberDoc& doc) {
  // Channels below `first` are left untouched; readings are indexed by absolute channel number, so
  // the loop starts at `first`.
  const int first = std::clamp(ctx_.controllerTempChannels ? ctx_.controllerTempChannels() : doc.tempChannels, 0,
                               kChannels);
  std::array<float, kChannels> readings{};
  const int result = device_.GetTemperature(readings, first, kChannels);
  if (result < 0) {
    ReportError(IoKind::Temperature, result);
    return;
  }
  // Zero means no new reading: silence keeps counting and the shown values stay as they were.
  if (result == 0) return;
  silentMs_[Index(IoKind::Temperature)] = 0;
  const config::UnitFactors& units = doc.context().units;
  for (int c = first; c < kChannels; ++c) {
    const auto k = static_cast<std::size_t>(c);
    // A zero gain counts as 1, so the division never has a zero divisor.
    const double gain = calibration_.temperatureGain[k] != 0.0 ? calibration_.temperatureGain[k] : 1.0;
    // Example: a reading of 51.0 with gain 2 and offset 0.5 gives 25.0 °C before the unit
    // conversion.
    const double celsius = readings[k] / gain - calibration_.temperatureOffset[k];
    const double shown = units.ToShown(config::Quantity::Temperature, celsius);
    doc.lastTemp[k] = static_cast<float>(firstTemperature_ ? shown
                                                           : kTemperatureSmoothing * doc.lastTemp[k] +
                                                                 (1.0 - kTemperatureSmoothing) * shown);
  }
  // Cleared only after a delivered set of readings, so the first set after a document change or
  // reset is shown unsmoothed.
  firstTemperature_ = false;
}

void MeasurementUpdate::ReadDigitalInputs(chamber::CChamberDoc& doc) {
  std::uint32_t word = 0;
  const int result = device_.GetDigital(word);
  if (result > 0) {
    silentMs_[Index(IoKind::DigitalInputs)] = 0;
    // The top bit is cleared so the word fits a non-negative int.
    doc.inputWord = static_cast<int>(word & 0x7FFFFFFFu);
  } else if (result < 0) {
    // A stale word must not go on starting or stopping tests.
    doc.inputWord = daq::kNoInputReading;
    ReportError(IoKind::DigitalInputs, result);
  }
}

// ---- errors and time-outs ----

bool MeasurementUpdate::AnyVibrationChannelInUse(const chamber::CChamberDoc& doc) const {
  return std::any_of(doc.vibInUse.begin(), doc.vibInUse.end(), [](std::uint8_t on) { return on != 0; });
}

// Example: 65 536 samples at 51 200 S/s last 1.28 s, so with a 5000 ms update rate vibration times
// out after 2 × 1280 + 5000 = 7560 ms of silence.
double MeasurementUpdate::VibrationTimeoutMs(const chamber::CChamberDoc& doc) const {
  double blockSeconds = device_.vibrationBlockSeconds();
  if (blockSeconds <= 0.0 && doc.sampleRate > 0.0f) blockSeconds = doc.blockLength / doc.sampleRate;
  // Blocks are only collected every "IO Update Rate", so the gap between two collected
  // blocks is that long at least.
  return 2.0 * 1000.0 * blockSeconds + ioUpdateRateMs_;
}

void MeasurementUpdate::CheckTimeouts(const chamber::CChamberDoc& doc) {
  // Vibration is judged only while a document channel is in use, and digital inputs only when the
  // settings ask for them.
  if (inUse_[Index(IoKind::Vibration)] && AnyVibrationChannelInUse(doc) &&
      silentMs_[Index(IoKind::Vibration)] > VibrationTimeoutMs(doc)) {
    HandleTimeout(IoKind::Vibration);
  }
  if (inUse_[Index(IoKind::Temperature)] && silentMs_[Index(IoKind::Temperature)] > kTemperatureTimeoutMs) {
    HandleTimeout(IoKind::Temperature);
  }
  if (inUse_[Index(IoKind::DigitalInputs)] && digitalInputsWanted_ &&
      silentMs_[Index(IoKind::DigitalInputs)] > kDigitalTimeoutMs) {
    HandleTimeout(IoKind::DigitalInputs);
  }
  // The output follows the vibration blocks: without them there is nothing to send.
  if (inUse_[Index(IoKind::AnalogOutput)] && inUse_[Index(IoKind::Vibration)] && calibration_.outputScale.slope != 0.0 &&
      silentMs_[Index(IoKind::AnalogOutput)] > kOutputTimeoutMs) {
    HandleTimeout(IoKind::AnalogOutput);
  }
}

void MeasurementUpdate::ReportError(IoKind kind, int code) {
  // This code is dropped entirely: it is neither counted nor shown.
  if (code == daqmx::kSamplesNoLongerAvailable) return;
  const std::size_t k = Index(kind);
  // The count and last text are updated even while a notice is open; only opening a new notice
  // waits for NoticeClosed.
  ++errors_[k];
  const std::string text = std::string(TextsOf(kind).errorHeading) + device_.ErrorText(code);
  lastProblem_[k] = text;
  if (noticeOpen_[k]) return;
  noticeOpen_[k] = true;
  if (ctx_.showNotice) {
    ctx_.showNotice(kind, text);
  } else {
    platform::LogWarning(text);
  }
}

void MeasurementUpdate::HandleTimeout(IoKind kind) {
  const std::size_t k = Index(kind);
  const KindTexts& texts = TextsOf(kind);
  device_.Log("Reset", texts.timeout);
  device_.RequestConfigure();
  silentMs_[k] = 0;   // the reconfigured device gets a full period again
  ++timeouts_[k];
  // A vibration time-out also counts as an error, so CanAcquire refuses a start until a block
  // arrives or the counters are reset.
  if (kind == IoKind::Vibration) ++errors_[k];
  lastProblem_[k] = texts.timeout;
  platform::LogWarning(std::string("measurement device: ") + texts.timeout);
  // With maximumRetries_ at 1, the first time-out of a kind goes on to stop the test; at 0 the
  // time-out only reconfigures.
  if (maximumRetries_ <= 0 || timeouts_[k] < maximumRetries_) return;
  chamber::RunEngine* engine = ctx_.engine ? ctx_.engine() : nullptr;
  chamber::CChamberDoc* doc = ctx_.document ? ctx_.document() : nullptr;
  // Nothing is stopped when no test is running or either hook is missing.
  if (!engine || !doc || !engine->IsRunning()) return;
  // Recorded first, so the data file the stop saves names why.
  chamber::RecordStopCode(*doc, texts.stopCode);
  engine->RunCommand(chamber::RunCommandType::Stop);
}

// ---- the bar's part in starting and clearing ----

bool MeasurementUpdate::CanAcquire() {
  const chamber::CChamberDoc* doc = ctx_.document ? ctx_.document() : nullptr;
  // With no vibration device watched, no document or no channel in use, vibration cannot hold a
  // start back.
  if (!inUse_[Index(IoKind::Vibration)] || !doc || !AnyVibrationChannelInUse(*doc)) return true;
  return deviceCheckPassed_ && errors_[Index(IoKind::Vibration)] == 0;
}

void MeasurementUpdate::ResetErrorCounters() {
  timeouts_.fill(0);
  errors_.fill(0);
  // Set again so the next temperatures are shown as read, not blended with older ones.
  firstTemperature_ = true;
}

void MeasurementUpdate::ResetAcquisitionCounters() {
  collectionMs_ = 0;
  silentMs_.fill(0);
}

int MeasurementUpdate::InputWord() {
  const chamber::CChamberDoc* doc = ctx_.document ? ctx_.document() : nullptr;
  return doc ? doc->inputWord : daq::kNoInputReading;
}

// ---- the operator's commands ----

void MeasurementUpdate::NoticeClosed(IoKind kind) { noticeOpen_[Index(kind)] = false; }

std::string MeasurementUpdate::NoticeText() const {
  std::string text;
  for (int k = 0; k < kIoKinds; ++k) {
    const auto i = static_cast<std::size_t>(k);
    // Kinds with no count and no text are left out; the others are joined by a blank line.
    if (errors_[i] == 0 && timeouts_[i] == 0 && lastProblem_[i].empty()) continue;
    if (!text.empty()) text += "\n\n";
    text += lastProblem_[i];
    text += platform::FormatC("\n(%d errors, %d time-outs since the start)", errors_[i], timeouts_[i]);
  }
  return text.empty() ? std::string("The measurement device reports no errors.") : text;
}

void MeasurementUpdate::ManualReset() {
  device_.Log("Reset", "Manual Reset");
  device_.RequestConfigure();
  ResetErrorCounters();
  ResetAcquisitionCounters();
  // Clearing the texts too makes NoticeText report no errors until the next one; notices already
  // open stay marked open.
  lastProblem_.fill({});
}

}  // namespace kelvora::daq
