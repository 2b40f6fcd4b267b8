// Checking and storing each known section of a chamber file, with the version rules of
// older files and range checks on every count and index a file can carry.
#include <algorithm>
#include <cstring>

#include "chamber/ChamberFileFormat.h"
#include "chamber/ChamberFileReader.h"
#include "chamber/RecordCount.h"
#include "platform/Log.h"

namespace kelvora::chamber {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Raw bytes are copied with no byte-order conversion, and never more than the array holds or the
// data gives. If the data is shorter than the array, the tail keeps whatever it held before, which
// is why the callers zero or fill first. For example, 12 bytes into a 100-entry float array set
// entries 0 to 2 only.
template <typename T, std::size_t N>
void CopyInto(std::array<T, N>& target, Bytes data) {
  std::memcpy(target.data(), data.data(), std::min(data.size(), sizeof(T) * N));
}

// Only whole labels are taken, up to N. A trailing partial label in the data is dropped, and
// labels past the data's count keep their earlier text.
template <std::size_t N>
void CopyLabels(std::array<Label, N>& labels, Bytes data) {
  const std::size_t count = std::min(N, data.size() / kLabelSize);
  for (std::size_t c = 0; c < count; ++c) {
    std::memcpy(labels[c].data(), data.data() + c * kLabelSize, kLabelSize);
    // Forcing the last byte to zero keeps FixedText inside the field even when a file fills all
    // the label's bytes.
    labels[c][kLabelSize - 1] = '\0';
  }
}

// Older files store the editor selection as a code of the former editor.
int ConvertOldEditorSelection(int code) {
  // Each group of old codes maps to one current selection. For example, 28 gives 2. Any code not
  // listed gives 5, which is also ChamberProfile's default editorSelection.
  switch (code) {
    case 9: case 27: case 47: return 1;
    case 10: case 28: case 48: return 2;
    case 12: case 30: case 50: return 0;
    case 13: case 14: case 31: case 32: case 51: case 52: return 6;
    case 15: case 33: case 53: return 4;
    case 16: case 34: case 54: return 3;
    case 17: case 35: case 55: return 7;
    default: return 5;
  }
}

// Indexes a file can carry are kept inside the tables they select.
void CheckPointIndexes(CChamberDoc& doc, int n) {
  bool clamped = false;
  // Only the first n points are checked. readPoints runs this after every per-point array it
  // reads, so indexes read earlier are checked again each time.
  for (int k = 0; k < n; ++k) {
    // A kind outside the kind table becomes kNorm, and a PID set number outside the sets becomes
    // set 0.
    if (doc.kind[k] < 0 || doc.kind[k] >= kSegmentKindCount) { doc.kind[k] = kNorm; clamped = true; }
    if (doc.pidSet[k] < 0 || doc.pidSet[k] >= kPidSetCount) { doc.pidSet[k] = 0; clamped = true; }
    // A LOOP target outside the profile is ignored by every walk; a negative one is
    // stored as "beyond the profile" so no later edit can turn it into an index.
    if (doc.loopFrom[k] < 0) { doc.loopFrom[k] = kMaxPoints; clamped = true; }
  }
  // One warning per call, however many entries were reset.
  if (clamped) platform::LogWarning("chamber file: out-of-range kind, PID set or loop target reset");
}

}  // namespace

// The sizes section is 68 bytes before version 0x211 and 72 from then on. It holds the demand
// count, histogram bins, block length and the temperature, humidity, spectrum, aux and point
// counts at 4-byte steps from offset 0, followed by float limits from offset 32. Every count is
// checked before anything is stored, so a rejected file leaves the reader's counts as they were.
bool ChamberFileReader::StoreSizes(const SectionHeader& header) {
  const bool old = version_ < 0x211;
  const auto data = Take(header, old ? 68 : 72);
  if (!data) return false;
  const std::uint8_t* p = data->data();
  auto i32 = [&](int offset) { return file::LoadLe<std::int32_t>(p + offset); };
  auto f32 = [&](int offset) { return file::LoadLe<float>(p + offset); };
  const int d = i32(0), bins = i32(4), block = i32(8), t = i32(12), h = i32(16), v = i32(20),
            a = i32(24), n = i32(28);
  // Older files have no record count of their own, so their record count is taken equal to the
  // demand count.
  const int r = old ? d : i32(68);
  if (n < 1 || n > kMaxPoints) {
    Fail("Unable to read Chamber file\nIt claims to contain too many segments");
    return false;
  }
  if (t < 1 || t > kTempChannels) {
    Fail("Unable to read chamber file\nIt claims to contain too many temperature channels");
    return false;
  }
  if (h < 1 || h > kHumidityChannels) {
    Fail("Unable to read chamber file\nIt claims to contain too many humidity channels");
    return false;
  }
  if (v < 1 || v > kVibChannels) {
    Fail("Unable to read chamber file\nIt claims to contain too many spectrum channels");
    return false;
  }
  // Aux channels may be zero, unlike the other channel kinds, which need at least one.
  if (a < 0 || a > kAuxChannels) {
    Fail("Unable to read chamber file\nIt claims to contain too many aux channels", false);
    return false;
  }
  // The demand and record arrays have a fixed size; a larger count would run past them.
  if (d < 0 || d > kMaxSamples) {
    Fail("Unable to read chamber file\nIt claims to contain too many demand samples");
    return false;
  }
  if (r < 0 || r > kMaxSamples) {
    Fail("Unable to read chamber file\nIt claims to contain too many records");
    return false;
  }
  // The per-point and per-channel sections that StoreSection reads take their expected byte counts
  // from these members.
  N_ = n; T_ = t; H_ = h; V_ = v; A_ = a; D_ = d; R_ = r;
  doc_.pointCount = n;
  doc_.tempLowLimit = f32(32);
  doc_.tempHighLimit = f32(36);
  doc_.reservedLimits[0] = f32(40);
  doc_.humidityHighLimit = f32(44);
  doc_.reservedLimits[1] = f32(48);
  doc_.vibHighLimit = f32(52);
  doc_.reservedLimits[2] = f32(56);
  doc_.reservedLimits[3] = f32(60);
  doc_.fatigueExponent = f32(64);
  doc_.SetDemandCount(d);
  doc_.recordCapacity = r;
  // A record count set earlier, for example from a record-time section, is cut down to the new
  // capacity.
  doc_.recordCount = std::min(doc_.recordCount, r);
  doc_.histogramBins = std::clamp(bins, 0, kMaxHistogramBins);
  doc_.blockLength = std::clamp(block, 0, kMaxBlockLength);
  // The spectrum has half as many entries as the block, capped at its own maximum. For example, a
  // block length of 4096 gives 2048 entries if the cap allows it.
  doc_.spectrumLength = std::min(doc_.blockLength / 2, kMaxSpectrumLength);
  // B_ and S_ come from the clamped block length, so block and spectrum sections are expected with
  // the clamped sizes and not the file's raw value.
  B_ = doc_.blockLength;
  S_ = doc_.blockLength / 2;
  summary_.hadProfileSizes = true;
  return true;
}

// Each known tag takes exactly the byte count its section should have. False means Take or a check
// rejected the section. Tags not listed here go to StoreDataSection.
bool ChamberFileReader::StoreSection(const SectionHeader& header, bool& unknown) {
  CChamberDoc& doc = doc_;
  // One 4-byte value per point. For example, 12 points give 48 bytes. Using long long keeps the
  // product from overflowing int.
  const long long n4 = N_ * 4LL;
  auto readInt = [&](int& target) {
    const auto data = Take(header, 4);
    if (data) target = file::LoadLe<std::int32_t>(data->data());
    return data.has_value();
  };
  auto readFloat = [&](float& target) {
    const auto data = Take(header, 4);
    if (data) target = file::LoadLe<float>(data->data());
    return data.has_value();
  };
  // Per-point arrays: zeroed first (fresh) or read over what is there.
  auto readPoints = [&](auto& array, bool fresh) {
    const auto data = Take(header, n4);
    if (!data) return false;
    if (fresh) array.fill({});
    CopyInto(array, *data);
    CheckPointIndexes(doc, N_);
    return true;
  };
  // Per-channel values: the first `count` entries zeroed, then read.
  auto readChannels = [&](auto& array, int count) {
    const auto data = Take(header, count * 4LL);
    if (!data) return false;
    // Only the first count entries are zeroed. Entries past the channel count keep their earlier
    // readings.
    std::fill_n(array.begin(), std::min<std::size_t>(count, array.size()), 0.0f);
    CopyInto(array, *data);
    return true;
  };
  // Flags take one byte per channel.
  auto readFlags = [&](auto& array, int count) {
    const auto data = Take(header, count);
    if (data) CopyInto(array, *data);
    return data.has_value();
  };

  switch (header.tag) {
    case file::kSizes: return StoreSizes(header);
    case file::kSavePolicy: {
      const auto data = Take(header, 16);
      if (!data) return false;
      const std::uint8_t* p = data->data();
      doc.saveIntervalSeconds = file::LoadLe<std::int32_t>(p);
      doc.saveAfterSegment = file::LoadLe<std::int32_t>(p + 4);
      doc.saveAfterTest = file::LoadLe<std::int32_t>(p + 8);
      const std::int32_t flags = file::LoadLe<std::int32_t>(p + 12);
      // Bit 0 turns on saving every interval. A set bit 1 turns off saving after compression. For
      // example, flags 3 give saveEveryInterval 1 and saveAfterCompression 0.
      doc.saveEveryInterval = flags & 1;
      doc.saveAfterCompression = (flags & 2) ? 0 : 1;
      return true;
    }
    case file::kFatigueOption: {
      const auto data = Take(header, 1);
      if (data) doc.fatigueOption = (*data)[0];
      return data.has_value();
    }
    case file::kControlLoop: return readInt(doc.controlLoop);
    case file::kDataFolder: return ReadText(header, doc.dataFolder);
    case file::kGraphSettings: {
      // The record has 356 bytes from version 0x20E, 324 from 0x20C and 292 before that. With a
      // shorter record the bytes past it keep their earlier content, and graphSettingsSize records
      // how much was read.
      const int size = version_ >= 0x20E ? 356 : version_ >= 0x20C ? 324 : 292;
      const auto data = Take(header, size);
      if (!data) return false;
      CopyInto(doc.graphSettings, *data);
      doc.graphSettingsSize = size;
      return true;
    }
    case file::kProfileText1: return ReadText(header, doc.profileText1);
    case file::kProfileText2: return ReadText(header, doc.profileText2);
    case file::kProfileText3: return ReadText(header, doc.profileText3);
    case file::kUnitFactors: {
      config::UnitFactors again;   // already applied by the first pass; checked again here
      return StoreUnitFactors(header, again);
    }
    case file::kTime: return readPoints(doc.time, true);
    case file::kTemperature: return readPoints(doc.temperature, true);
    case file::kHumidity: return readPoints(doc.humidity, true);
    case file::kVibration: return readPoints(doc.vibration, true);
    case file::kKind: return readPoints(doc.kind, true);
    case file::kDeviation: return readPoints(doc.deviation, true);
    case file::kEvents: return readPoints(doc.events, false);
    case file::kLoopCount: return readPoints(doc.loopCount, false);
    case file::kLoopFrom: return readPoints(doc.loopFrom, false);
    case file::kPidSet: return readPoints(doc.pidSet, false);
    case file::kPidSets: {
      const auto data = Take(header, 80);
      if (!data) return false;
      for (int s = 0; s < kPidSetCount; ++s) {
        const std::uint8_t* p = data->data() + s * 16;
        doc.pidSets[s].P = file::LoadLe<float>(p);
        doc.pidSets[s].I = file::LoadLe<float>(p + 4);
        doc.pidSets[s].D = file::LoadLe<float>(p + 8);
      }
      return true;
    }
    case file::kVibTestName: {
      const auto data = Take(header, N_ * static_cast<long long>(kVibTestNameSize));
      if (!data) return false;
      for (int k = 0; k < N_; ++k) {
        std::memcpy(doc.vibTestName[k].data(), data->data() + k * kVibTestNameSize, kVibTestNameSize);
        // The name is cut to the field so FixedText always finds a terminator.
        doc.vibTestName[k][kVibTestNameSize - 1] = '\0';
      }
      return true;
    }
    case file::kLastVibController: return readFloat(doc.lastVibController);
    case file::kLastVibRms: return readChannels(doc.lastVibRms, V_);
    case file::kLastVelocity: return readChannels(doc.lastVelocity, V_);
    case file::kLastDisplacement: return readChannels(doc.lastDisplacement, V_);
    case file::kLastFatigueRate: return readChannels(doc.lastFatigueRate, V_);
    case file::kAccumulatedFatigue: return readChannels(doc.accumulatedFatigue, V_);
    case file::kLastTemp: return readChannels(doc.lastTemp, T_);
    case file::kLastHumidity: return readChannels(doc.lastHumidity, H_);
    case file::kTempInUse: {
      if (!readFlags(doc.tempInUse, T_)) return false;
      // Whatever the file says, the first doc.tempChannels flags, capped at kTempChannels, are set
      // to in use.
      for (int c = 0; c < std::min(doc.tempChannels, kTempChannels); ++c) doc.tempInUse[c] = 1;
      return true;
    }
    case file::kHumidityInUse: {
      if (!readFlags(doc.humidityInUse, H_)) return false;
      // The first humidity channel is always marked in use.
      doc.humidityInUse[0] = 1;
      return true;
    }
    case file::kVibInUse: return readFlags(doc.vibInUse, V_);
    case file::kVibFlags2: return readFlags(doc.vibFlags2, V_);
    case file::kTempLabels:
    case file::kVibLabels: {
      const int count = header.tag == file::kTempLabels ? T_ : V_;
      const auto data = Take(header, count * static_cast<long long>(kLabelSize));
      if (!data) return false;
      if (header.tag == file::kTempLabels) CopyLabels(doc.tempLabels, *data);
      else CopyLabels(doc.vibLabels, *data);
      return true;
    }
    case file::kRepeatCount: return readInt(doc.repeatCount);
    case file::kPsdAveraging: return readInt(doc.psdAveraging);
    case file::kEditorSelection: {
      int value = 0;
      if (!readInt(value)) return false;
      // From version 0x300 the value is stored as it is. Older codes go through
      // ConvertOldEditorSelection.
      doc.editorSelection = version_ >= 0x300 ? value : ConvertOldEditorSelection(value);
      return true;
    }
    case file::kSoakWindow: {
      const auto data = Take(header, 8);
      if (!data) return false;
      // The file stores the plus window first and the minus window second.
      doc.soakWindowPlus = file::LoadLe<float>(data->data());
      doc.soakWindowMinus = file::LoadLe<float>(data->data() + 4);
      return true;
    }
    case file::kSampleRate: {
      const auto data = Take(header, 8);
      if (!data) return false;
      doc.sampleRate = file::LoadLe<float>(data->data());
      doc.acquisitionMode = file::LoadLe<std::int32_t>(data->data() + 4);
      return true;
    }
    case file::kBandHigh: return readFloat(doc.bandHigh);
    case file::kBandLow: return readFloat(doc.bandLow);
    case file::kPromptForDataFile: return readInt(doc.promptForDataFile);
    case file::kControllerKind: return readInt(doc.controllerKind);
    // The old label sections are only checked for size and then consumed. Nothing from them is
    // kept.
    case file::kOldHumidityLabels:
      return Take(header, H_ * static_cast<long long>(kLabelSize)).has_value();
    case file::kOldAuxLabels:
      return Take(header, A_ * static_cast<long long>(kLabelSize)).has_value();
    case file::kOldDeviation: {
      float value = 0.0f;
      if (!readFloat(value)) return false;
      // The single old deviation value goes to every point, including those past pointCount.
      doc.deviation.fill(value);
      return true;
    }
    default: break;
  }
  return StoreDataSection(header, unknown);
}

// Sample sections are read straight into the document's arrays. Each read marks the written span
// in clearing_.written. Per-channel tags are a base tag plus the channel index, and a tag matching
// no case or range sets unknown.
bool ChamberFileReader::StoreDataSection(const SectionHeader& header, bool& unknown) {
  CChamberDoc& doc = doc_;
  const std::int32_t tag = header.tag;
  const long long d4 = D_ * 4LL;
  const long long r4 = R_ * 4LL;
  auto readSamples = [&](float* target, std::size_t capacity, long long expected) {
    // TakeInto checks the section against the expected byte count and writes into a span the size
    // of the target's capacity.
    if (!TakeInto(header, expected, std::span(reinterpret_cast<std::uint8_t*>(target), capacity * sizeof(float)))) {
      return false;
    }
    // The marked length is the section's length in floats, capped at the target's capacity.
    clearing_.written.Mark(target, std::min(static_cast<std::size_t>(header.length) / sizeof(float), capacity));
    return true;
  };
  auto inRange = [&](std::int32_t base, int count) { return tag >= base && tag < base + count; };

  switch (tag) {
    case file::kProfilePath: return ReadText(header, doc.profilePath);
    case file::kStopText: return ReadText(header, doc.stopText);
    case file::kLastTickText: return ReadText(header, doc.lastTickText);
    case file::kDemandTemperature:
      return readSamples(doc.demand.temperature.data(), kMaxSamples, d4);
    case file::kDemandHumidity: return readSamples(doc.demand.humidity.data(), kMaxSamples, d4);
    case file::kDemandVibration: return readSamples(doc.demand.vibration.data(), kMaxSamples, d4);
    case file::kDemandTime:
      if (!readSamples(doc.demand.time.data(), kMaxSamples, d4)) return false;
      summary_.hadDemandTime = true;
      return true;
    case file::kRunStartTime: {
      // A 4-byte start time is read as a 32-bit value. Any other length must be 8 bytes and is
      // read as 64-bit.
      if (header.length == 4) {
        const auto data = Take(header, 4);
        if (data) doc.runStartTime = file::LoadLe<std::int32_t>(data->data());
        return data.has_value();
      }
      const auto data = Take(header, 8);
      if (data) doc.runStartTime = file::LoadLe<std::int64_t>(data->data());
      return data.has_value();
    }
    case file::kRunState: {
      const auto data = Take(header, 12);
      if (!data) return false;
      doc.elapsedMinutes = file::LoadLe<float>(data->data());
      doc.runReserved = file::LoadLe<std::int32_t>(data->data() + 4);
      doc.currentSegment = file::LoadLe<std::int32_t>(data->data() + 8);
      // The current sample is the first demand sample whose time is not below the elapsed minutes,
      // capped at the last sample. For example, with times 0, 10 and 20 and 15 minutes elapsed,
      // the loop stops at sample 2. With no demand samples it stays at 0.
      doc.currentSample = 0;
      while (doc.currentSample < doc.demand.count - 1 &&
             doc.elapsedMinutes > doc.demand.time[doc.currentSample]) {
        ++doc.currentSample;
      }
      return true;
    }
    case file::kRecordVibController:
      return readSamples(doc.recordVibController.data(), kMaxSamples, r4);
    case file::kRecordTime: {
      if (!readSamples(doc.recordTime.data(), kMaxSamples, r4)) return false;
      // The count is worked out over R_ times. std::max keeps a negative R_ from turning into a
      // huge span size.
      doc.recordCount = RecordCountFromTimes(
          std::span<const float>(doc.recordTime.data(), static_cast<std::size_t>(std::max(R_, 0))));
      return true;
    }
    case file::kAuxTableSize: {
      int m = -1;
      const auto data = Take(header, 4);
      if (!data) return false;
      m = file::LoadLe<std::int32_t>(data->data());
      // The stored value is the last row index, so the clamped -1 means an empty table and
      // auxRows_ becomes 0.
      m = std::clamp(m, -1, kAuxTableMax);
      doc.auxTableSize = m;
      auxRows_ = m + 1;
      return true;
    }
    case file::kAuxTableColumn1:
      // Each column holds one float per row, so it expects auxRows_ times 4 bytes.
      return readSamples(doc.auxTableColumn1.data(), doc.auxTableColumn1.size(), auxRows_ * 4LL);
    case file::kAuxTableColumn2:
      return readSamples(doc.auxTableColumn2.data(), doc.auxTableColumn2.size(), auxRows_ * 4LL);
    case file::kHumidityLabels:
    case file::kAuxLabels: {
      const int count = tag == file::kHumidityLabels ? H_ : A_;
      const auto data = Take(header, count * static_cast<long long>(kLabelSize));
      if (!data) return false;
      if (tag == file::kHumidityLabels) CopyLabels(doc.humidityLabels, *data);
      else CopyLabels(doc.auxLabels, *data);
      return true;
    }
    default: break;
  }
  // inRange stops at the channel count, so tag minus base always indexes inside the per-channel
  // arrays.
  if (inRange(file::kVibRmsBase, kVibChannels)) {
    return readSamples(doc.recordVibRms[tag - file::kVibRmsBase].data(), kMaxSamples, r4);
  }
  if (inRange(file::kFatigueRateBase, kVibChannels)) {
    return readSamples(doc.recordFatigueRate[tag - file::kFatigueRateBase].data(), kMaxSamples, r4);
  }
  if (inRange(file::kVibBlockBase, kVibChannels)) {
    const int k = tag - file::kVibBlockBase;
    // A block holds B_ floats. blockRead records which channels' blocks were present.
    if (!readSamples(doc.vibBlock[k].data(), kMaxBlockLength, B_ * 4LL)) return false;
    summary_.blockRead[k] = true;
    return true;
  }
  if (inRange(file::kSpectrumBase, kVibChannels)) {
    const int k = tag - file::kSpectrumBase;
    if (!readSamples(doc.spectrum[k].data(), kMaxSpectrumLength, S_ * 4LL)) return false;
    summary_.hadSpectra = true;
    return true;
  }
  if (inRange(file::kRecordTempBase, kTempChannels)) {
    return readSamples(doc.recordTemp[tag - file::kRecordTempBase].data(), kMaxSamples, r4);
  }
  if (inRange(file::kRecordHumidityBase, kHumidityChannels)) {
    return readSamples(doc.recordHumidity[tag - file::kRecordHumidityBase].data(), kMaxSamples, r4);
  }
  // An unknown tag is not a failure. True is returned, and the caller learns of the tag through
  // unknown.
  unknown = true;
  return true;
}

}  // namespace kelvora::chamber
