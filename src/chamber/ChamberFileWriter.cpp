// Writing profile and data files in the sectioned format.
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <span>
#include <system_error>

#include "chamber/ChamberDoc.h"
#include "chamber/ChamberFileFormat.h"
#include "chamber/Recorder.h"
#include "chamber/TimeText.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/Log.h"
#include "platform/Text.h"

namespace kelvora::chamber {

namespace {

using file::ByteWriter;

// Writes the first `count` entries of a fixed array as raw bytes, with `count` clamped to 0..N: a
// negative count writes nothing, and a count above N writes the whole array. For example, count 5
// on a float array writes 20 bytes.
template <typename T, std::size_t N>
void PutFirst(ByteWriter& w, const std::array<T, N>& values, int count) {
  w.PutBytes(values.data(), sizeof(T) * static_cast<std::size_t>(std::clamp<int>(count, 0, N)));
}

// Opens the tagged section, lets `fill` write its contents, then closes it, so each section
// written through here is closed before the next one opens.
template <typename Fn>
void Section(ByteWriter& w, std::int32_t tag, Fn&& fill) {
  w.BeginSection(tag);
  fill();
  w.EndSection();
}

// One section holding a single text, written by PutText.
void TextSection(ByteWriter& w, std::int32_t tag, const std::string& text) {
  Section(w, tag, [&] { w.PutText(text); });
}

// Every label of the array is written at its full fixed size, whatever the channel counts say, so
// the section always holds N times the label size.
template <std::size_t N>
void LabelSection(ByteWriter& w, std::int32_t tag, const std::array<Label, N>& labels) {
  Section(w, tag, [&] {
    for (const Label& label : labels) w.PutBytes(label.data(), label.size());
  });
}

// Record arrays are written up to the capacity with every entry after the last record
// holding that record, so a reader finds the record count from the times even when the
// positions past it were never filled.
void RecordSection(ByteWriter& w, std::int32_t tag, const SampleArray& values, int count,
                   int capacity) {
  Section(w, tag, [&] {
    // Example: count 3 and capacity 5 with values 1, 2, 3 write 1, 2, 3, 3, 3. Count 0 writes
    // capacity zeros. A count above capacity is cut to capacity, so the section is always capacity
    // floats long.
    const int real = std::clamp(count, 0, capacity);
    w.PutBytes(values.data(), sizeof(float) * static_cast<std::size_t>(real));
    const float last = real > 0 ? values[real - 1] : 0.0f;
    for (int i = real; i < capacity; ++i) w.Put<float>(last);
  });
}

// Two paths count as the same file when their texts match with case ignored. Only the text is
// compared.
bool SameFileNoCase(const std::string& a, const std::string& b) {
  return platform::EqualsNoCase(a, b);
}

}  // namespace

// Appends the profile sections to `out` through a writer of its own on the same vector. It writes
// no header and no end marker; BuildProfileFile and BuildDataFile put those around it. It ends by
// marking the document complete, which SaveProfileFile checks.
void CChamberDoc::WriteProfile(std::vector<std::uint8_t>& out) {
  ByteWriter w(out);
  // At least one point is always written: pointCount 0 writes one point. The clamped n is also
  // what the sizes section stores, so the stored count matches the length of the point arrays that
  // follow.
  const int n = std::clamp(pointCount, 1, kMaxPoints);
  // The field order is the layout of this section: seven counts, the point count actually written,
  // eight limit floats with the reserved slots interleaved, the fatigue exponent, then the record
  // capacity.
  Section(w, file::kSizes, [&] {
    w.Put<std::int32_t>(demand.count);
    w.Put<std::int32_t>(histogramBins);
    w.Put<std::int32_t>(blockLength);
    w.Put<std::int32_t>(tempChannelCount);
    w.Put<std::int32_t>(humidityChannelCount);
    w.Put<std::int32_t>(vibChannelCount);
    w.Put<std::int32_t>(auxChannelCount);
    w.Put<std::int32_t>(n);
    w.Put<float>(tempLowLimit);
    w.Put<float>(tempHighLimit);
    w.Put<float>(reservedLimits[0]);
    w.Put<float>(humidityHighLimit);
    w.Put<float>(reservedLimits[1]);
    w.Put<float>(vibHighLimit);
    w.Put<float>(reservedLimits[2]);
    w.Put<float>(reservedLimits[3]);
    w.Put<float>(fatigueExponent);
    w.Put<std::int32_t>(recordCapacity);
  });
  Section(w, file::kSavePolicy, [&] {
    w.Put<std::int32_t>(saveIntervalSeconds);
    w.Put<std::int32_t>(saveAfterSegment);
    w.Put<std::int32_t>(saveAfterTest);
    // Two flags share one int. Bit 0 is set when saving every interval. Bit 1 is set when saving
    // after compression is off, which is inverted. Both on give 1, and both off give 2.
    w.Put<std::int32_t>((saveEveryInterval ? 1 : 0) | (saveAfterCompression ? 0 : 2));
  });
  Section(w, file::kFatigueOption, [&] { w.Put<std::uint8_t>(fatigueOption); });
  Section(w, file::kControlLoop, [&] { w.Put<std::int32_t>(controlLoop); });
  TextSection(w, file::kDataFolder, dataFolder);
  Section(w, file::kGraphSettings, [&] { w.PutBytes(graphSettings.data(), graphSettings.size()); });
  TextSection(w, file::kProfileText1, profileText1);
  TextSection(w, file::kProfileText2, profileText2);
  TextSection(w, file::kProfileText3, profileText3);
  Section(w, file::kUnitFactors, [&] {
    const config::UnitFactors& u = context_.units;
    // Seven doubles in this fixed order; their position in the list is the only thing that tells
    // them apart.
    for (double f : {u.acceleration, u.temperature, u.temperatureOffset, u.humidity, u.velocity,
                     u.spectralDensity, u.displacement}) {
      w.Put<double>(f);
    }
  });
  // Each per-point array holds exactly n entries, the same n written in the sizes section.
  Section(w, file::kTime, [&] { PutFirst(w, time, n); });
  Section(w, file::kTemperature, [&] { PutFirst(w, temperature, n); });
  Section(w, file::kHumidity, [&] { PutFirst(w, humidity, n); });
  Section(w, file::kVibration, [&] { PutFirst(w, vibration, n); });
  Section(w, file::kEvents, [&] { PutFirst(w, events, n); });
  Section(w, file::kKind, [&] { PutFirst(w, kind, n); });
  Section(w, file::kLoopCount, [&] { PutFirst(w, loopCount, n); });
  Section(w, file::kLoopFrom, [&] { PutFirst(w, loopFrom, n); });
  Section(w, file::kPidSet, [&] { PutFirst(w, pidSet, n); });
  // Every PID set is written whatever the point count: three floats and a zero int each, 16 bytes
  // per set.
  Section(w, file::kPidSets, [&] {
    for (const PidValues& pid : pidSets) {
      w.Put<float>(pid.P);
      w.Put<float>(pid.I);
      w.Put<float>(pid.D);
      w.Put<std::int32_t>(0);
    }
  });
  Section(w, file::kVibTestName, [&] {
    // One fixed-size name per point, n names, each kVibTestNameSize bytes whatever its text
    // length.
    for (int k = 0; k < n; ++k) w.PutBytes(vibTestName[k].data(), kVibTestNameSize);
  });
  Section(w, file::kLastVibController, [&] { w.Put<float>(lastVibController); });
  // The per-channel arrays are cut to the channel count, which PutFirst further clamps to the
  // array size.
  Section(w, file::kLastVibRms, [&] { PutFirst(w, lastVibRms, vibChannelCount); });
  Section(w, file::kLastVelocity, [&] { PutFirst(w, lastVelocity, vibChannelCount); });
  Section(w, file::kLastDisplacement, [&] { PutFirst(w, lastDisplacement, vibChannelCount); });
  Section(w, file::kLastFatigueRate, [&] { PutFirst(w, lastFatigueRate, vibChannelCount); });
  Section(w, file::kAccumulatedFatigue, [&] { PutFirst(w, accumulatedFatigue, vibChannelCount); });
  Section(w, file::kLastTemp, [&] { PutFirst(w, lastTemp, tempChannelCount); });
  Section(w, file::kLastHumidity, [&] { PutFirst(w, lastHumidity, humidityChannelCount); });
  Section(w, file::kTempInUse, [&] { PutFirst(w, tempInUse, tempChannelCount); });
  Section(w, file::kHumidityInUse, [&] { PutFirst(w, humidityInUse, humidityChannelCount); });
  Section(w, file::kVibInUse, [&] { PutFirst(w, vibInUse, vibChannelCount); });
  Section(w, file::kVibFlags2, [&] { PutFirst(w, vibFlags2, vibChannelCount); });
  LabelSection(w, file::kTempLabels, tempLabels);
  LabelSection(w, file::kVibLabels, vibLabels);
  Section(w, file::kRepeatCount, [&] { w.Put<std::int32_t>(repeatCount); });
  Section(w, file::kPsdAveraging, [&] { w.Put<std::int32_t>(psdAveraging); });
  Section(w, file::kEditorSelection, [&] { w.Put<std::int32_t>(editorSelection); });
  Section(w, file::kSoakWindow, [&] {
    w.Put<float>(soakWindowPlus);
    w.Put<float>(soakWindowMinus);
  });
  Section(w, file::kSampleRate, [&] {
    w.Put<float>(sampleRate);
    w.Put<std::int32_t>(acquisitionMode);
  });
  Section(w, file::kBandHigh, [&] { w.Put<float>(bandHigh); });
  Section(w, file::kBandLow, [&] { w.Put<float>(bandLow); });
  Section(w, file::kPromptForDataFile, [&] { w.Put<std::int32_t>(promptForDataFile); });
  Section(w, file::kDeviation, [&] { PutFirst(w, deviation, n); });
  Section(w, file::kControllerKind, [&] { w.Put<std::int32_t>(controllerKind); });
  // Reached only when every section above was written. SaveProfileFile clears this flag first and
  // reads it afterwards.
  SetComplete(true);
}

// The writer here and the one inside WriteProfile both write into `out`: the header first, then
// the profile sections, then the end marker. The reserve only sets the starting capacity.
std::vector<std::uint8_t> CChamberDoc::BuildProfileFile() {
  std::vector<std::uint8_t> out;
  out.reserve(8192);
  ByteWriter w(out);
  w.Header(file::kTypeProfile);
  WriteProfile(out);
  w.EndMarker();
  return out;
}

std::vector<std::uint8_t> CChamberDoc::BuildDataFile() {
  // Recording fills the positions after the last record only when they are read.
  FillRecordsForward(*this);
  // Every count is clamped before use. D is the demand samples, R the record capacity, and B the
  // block length. S is half a block: B 4096 gives 2048 spectrum floats.
  const int D = std::clamp(demand.count, 0, kMaxSamples);
  const int R = std::clamp(recordCapacity, 0, kMaxSamples);
  const int B = std::clamp(blockLength, 0, kMaxBlockLength);
  const int S = B / 2;
  std::vector<std::uint8_t> out;
  // Records dominate: about 4 bytes x R per history array in use.
  out.reserve(65536 + static_cast<std::size_t>(R) * 4 * 60 + static_cast<std::size_t>(D) * 16);
  ByteWriter w(out);
  w.Header(file::kTypeData);
  // A data file repeats the whole profile after its own header, and the run sections follow it.
  WriteProfile(out);

  TextSection(w, file::kProfilePath, profilePath);
  TextSection(w, file::kStopText, stopText);
  TextSection(w, file::kLastTickText, lastTickText);
  // Demand arrays are written at exactly D floats, with no padding up to a capacity, unlike the
  // record arrays.
  auto demandSection = [&](std::int32_t tag, const SampleArray& values) {
    Section(w, tag, [&] { w.PutBytes(values.data(), sizeof(float) * static_cast<std::size_t>(D)); });
  };
  demandSection(file::kDemandTemperature, demand.temperature);
  demandSection(file::kDemandHumidity, demand.humidity);
  demandSection(file::kDemandVibration, demand.vibration);
  demandSection(file::kDemandTime, demand.time);
  Section(w, file::kRunStartTime, [&] { w.Put<std::int64_t>(runStartTime); });
  Section(w, file::kRunState, [&] {
    w.Put<float>(elapsedMinutes);
    w.Put<std::int32_t>(runReserved);
    w.Put<std::int32_t>(currentSegment);
  });
  // Only channels marked in use get sections. Channel k's tags are each base plus k, so the tag
  // alone identifies the channel, and the tags of unused channels are simply absent.
  for (int k = 0; k < vibChannelCount; ++k) {
    if (!vibInUse[k]) continue;
    RecordSection(w, file::kVibRmsBase + k, recordVibRms[k], recordCount, R);
    RecordSection(w, file::kFatigueRateBase + k, recordFatigueRate[k], recordCount, R);
    // Per channel: the raw block of B floats, then its spectrum of S floats.
    Section(w, file::kVibBlockBase + k,
            [&] { w.PutBytes(vibBlock[k].data(), sizeof(float) * static_cast<std::size_t>(B)); });
    Section(w, file::kSpectrumBase + k,
            [&] { w.PutBytes(spectrum[k].data(), sizeof(float) * static_cast<std::size_t>(S)); });
  }
  for (int c = 0; c < tempChannelCount; ++c) {
    if (tempInUse[c]) RecordSection(w, file::kRecordTempBase + c, recordTemp[c], recordCount, R);
  }
  for (int c = 0; c < humidityChannelCount; ++c) {
    if (humidityInUse[c]) {
      RecordSection(w, file::kRecordHumidityBase + c, recordHumidity[c], recordCount, R);
    }
  }
  // The controller and time records are written whatever the channel flags. The time array's
  // padding is what lets a reader recover the record count.
  RecordSection(w, file::kRecordVibController, recordVibController, recordCount, R);
  RecordSection(w, file::kRecordTime, recordTime, recordCount, R);
  // m is clamped to -1..kAuxTableMax, and -1 means no table: the size section holds -1 and the two
  // column sections are left out. Otherwise each column holds m + 1 entries, so m 0 writes one
  // entry.
  const int m = std::clamp(auxTableSize, -1, kAuxTableMax);
  Section(w, file::kAuxTableSize, [&] { w.Put<std::int32_t>(m); });
  if (m >= 0) {
    Section(w, file::kAuxTableColumn1, [&] { PutFirst(w, auxTableColumn1, m + 1); });
    Section(w, file::kAuxTableColumn2, [&] { PutFirst(w, auxTableColumn2, m + 1); });
  }
  // As in the profile, every label is written at full size, in use or not.
  LabelSection(w, file::kHumidityLabels, humidityLabels);
  LabelSection(w, file::kAuxLabels, auxLabels);
  w.EndMarker();
  SetComplete(true);
  return out;
}

// An empty path saves to the current profile path. Clearing the complete flag before building
// means IsComplete afterwards tells whether WriteProfile reached its end.
bool CChamberDoc::SaveProfileFile(const std::string& path) {
  const std::string target = path.empty() ? profilePath : path;
  SetComplete(false);
  const std::vector<std::uint8_t> bytes = BuildProfileFile();
  std::string error;
  // On a failed write the profile path, the startup setting and the modified flag are all left as
  // they were, and the user is told.
  if (!platform::WriteFileAtomically(target, bytes, &error)) {
    platform::LogWarning("profile save failed: " + target + ": " + error);
    SetComplete(false);
    Say("Unable to save to '" + target + "'.\nCheck if the file is read-only!", "Error");
    return false;
  }
  if (!IsComplete()) {
    Say("Error encountered while writing the test.", "Error");
    return false;
  }
  // Saving to the program's default "New Test Settings" file neither makes it the current profile
  // nor records it as the startup file, and leaves the document marked modified. Any other target
  // becomes the profile path and the last test in the settings file.
  if (!SameFileNoCase(target, context_.folders.data + "New Test Settings." + "qcp")) {
    profilePath = target;
    config::ChamberIni(context_.folders).WriteString("System Startup", "Last Chamber Test", target);
    SetModified(false);
  }
  return true;
}

// The name depends on the run start, the file counter and the folder in use. Raising fileCounter
// is how SaveDataFile moves to another name.
std::string CChamberDoc::AutomaticDataFileName() const {
  // English month names whatever the process locale: names sort and read the same on
  // every machine.
  return AutomaticDataFilePath(static_cast<std::time_t>(runStartTime), fileCounter, DataFolderInUse());
}

// When both folders are empty, the result is an empty folder.
std::string CChamberDoc::DataFolderInUse() const {
  // A profile without a data folder must not save wherever the process happens to be.
  if (dataFolder.empty() && !context_.folders.data.empty()) return context_.folders.data + "Data";
  return dataFolder;
}

// Returns the path written, or an empty string on failure with the reason put in `error` when it
// is given. The file bytes are built once and reused for every attempt.
std::string CChamberDoc::SaveDataFile(const std::string& path, std::string* error) {
  const std::vector<std::uint8_t> bytes = BuildDataFile();
  std::string reason;
  // Logs the failure, hands the reason to the caller, and yields the empty result.
  auto failed = [&](const std::string& target) {
    platform::LogWarning("data file save failed: " + target + ": " + reason);
    if (error) *error = reason;
    return std::string();
  };
  // A path given by the caller is replaced outright. The counter moves on only after a successful
  // write.
  if (!path.empty()) {
    if (!platform::WriteFileAtomically(path, bytes, &reason)) return failed(path);
    ++fileCounter;
    return path;
  }
  // The automatic name is the start minute and a number, so another run started in the
  // same minute (another program, an earlier run of this one) may already own it: such a
  // file is never replaced, the next free number is taken. Only this run's own last file
  // is rewritten, which is what "overwrite every save" asks for.
  if (dataFolder.empty()) {
    std::error_code ec;   // the program's own default location; a failure shows in the save
    std::filesystem::create_directories(DataFolderInUse(), ec);
  }
  // Each attempt names the file from the current counter. Only the file this run last wrote may be
  // replaced; any other name is kept if it exists. Example: counter 3 finds its name taken, gets
  // Exists, the counter becomes 4, and the next attempt tries a new name. A write failure ends the
  // search at once.
  for (int attempt = 0; attempt < kMaxDataFileNumberSearch; ++attempt) {
    const std::string target = AutomaticDataFileName();
    const auto mode = target == lastAutomaticDataFile ? platform::SaveMode::Replace
                                                     : platform::SaveMode::KeepExisting;
    switch (platform::SaveFileAtomically(target, bytes, mode, &reason)) {
      case platform::SaveResult::Written:
        lastAutomaticDataFile = target;
        ++fileCounter;
        return target;
      case platform::SaveResult::Exists:
        ++fileCounter;
        continue;
      case platform::SaveResult::Failed:
        return failed(target);
    }
  }
  // Every attempt found an existing file. The failure reports the name the next attempt would have
  // used.
  reason = "no free file number";
  return failed(AutomaticDataFileName());
}

}  // namespace kelvora::chamber
