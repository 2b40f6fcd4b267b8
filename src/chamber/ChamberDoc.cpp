// Construction, defaults and copying of the chamber document.
#include "chamber/ChamberDoc.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "chamber/ChannelLabels.h"
#include "platform/IniFile.h"
#include "platform/Log.h"

namespace kelvora::chamber {

CChamberDoc::CChamberDoc(ChamberDocContext context) : context_(std::move(context)) {
  ResetToDefaults();
  // The new document starts unmodified even though the reset just filled in its defaults.
  SetModified(false);
}

std::unique_ptr<CChamberDoc> CreateChamberDoc(ChamberDocContext context) {
  // The prompt is kept before the context is moved into the document, so the failure can still be
  // shown.
  platform::Prompt* prompt = context.prompt;
  try {
    return std::make_unique<CChamberDoc>(std::move(context));
  } catch (const std::bad_alloc&) {
    if (prompt != nullptr) {
      prompt->Show("Memory allocation error in ChamberDoc", "Out of memory", platform::Buttons::Ok,
                   platform::Icon::Error, true);
    }
    platform::LogError("Memory allocation error in ChamberDoc");
    return nullptr;
  }
}

std::unique_ptr<CChamberDoc> CChamberDoc::Snapshot() const {
  try {
    // A failed allocation while the arrays are copied is caught below; the copy's null prompt
    // makes its Say only log.
    std::unique_ptr<CChamberDoc> copy(new CChamberDoc(*this));
    copy->context_.prompt = nullptr;
    return copy;
  } catch (const std::bad_alloc&) {
    platform::LogError("Memory allocation error in ChamberDoc");
    return nullptr;
  }
}

platform::Answer CChamberDoc::Say(std::string text, std::string caption, bool topmost,
                                  platform::Icon icon) const {
  // With no prompt the message is logged as "caption: text" and Ok is returned as though the
  // operator had acknowledged it.
  if (context_.prompt == nullptr) {
    platform::LogWarning(caption + ": " + text);
    return platform::Answer::Ok;
  }
  return context_.prompt->Show(std::move(text), std::move(caption), platform::Buttons::Ok, icon,
                               topmost);
}

void CChamberDoc::ReadChannelDefaults(const platform::IniFile& ini) {
  CopyChannelLabels(LoadChannelLabels(ini), *this);
}

void WrittenArrays::Mark(const void* array, std::size_t count) {
  // An array marked again keeps the larger of its counts, so a repeated section never shrinks what
  // counts as written.
  for (std::size_t i = 0; i < size_; ++i) {
    if (arrays_[i] == array) {
      counts_[i] = std::max(counts_[i], count);
      return;
    }
  }
  if (size_ == arrays_.size()) return;   // not a recorded array: nothing will ask
  arrays_[size_] = array;
  counts_[size_] = count;
  ++size_;
}

std::size_t WrittenArrays::Count(const void* array) const {
  for (std::size_t i = 0; i < size_; ++i) {
    if (arrays_[i] == array) return counts_[i];
  }
  // An unmarked array counts 0 written entries, so ClearRecordedArrays clears it from its start.
  return 0;
}

RecordClearing CChamberDoc::ResetRecordedData() {
  // Entries past the capacity and the block length never hold data that anyone reads
  // (growth fills them forward first), so only the used part needs clearing.
  RecordClearing clearing;
  // At least the initial capacity is cleared: a capacity of 9000 clears 9000 entries, one of 1000
  // clears 4000.
  clearing.records = static_cast<std::size_t>(
      std::clamp(std::max(recordCapacity, kInitialRecordCapacity), 0, kMaxSamples));
  clearing.block = static_cast<std::size_t>(std::clamp(blockLength, 0, kMaxBlockLength));
  recordCount = 0;
  recordCapacity = kInitialRecordCapacity;
  auxTableSize = -1;
  auxTableColumn1.fill(0.0f);
  auxTableColumn2.fill(0.0f);
  elapsedMinutes = 0.0f;
  previousElapsed = 0.0f;
  currentSample = 0;
  currentSegment = 0;
  runReserved = 0;
  limitedTempSP = kOffMarker;
  limitedTempTime = 0;
  return clearing;
}

void CChamberDoc::ClearRecordedArrays(const RecordClearing& clearing) {
  auto clear = [&](auto& array, std::size_t count) {
    // Clearing runs from what the read wrote to the used part, each end capped: with 4000 records
    // and 2500 written, entries 2500 to 3999 become 0.
    const std::size_t from = std::min(clearing.written.Count(array.data()), count);
    std::fill(array.data() + from, array.data() + std::min(count, array.size()), 0.0f);
  };
  clear(recordTime, clearing.records);
  clear(recordVibController, clearing.records);
  for (auto& a : recordTemp) clear(a, clearing.records);
  for (auto& a : recordHumidity) clear(a, clearing.records);
  for (auto& a : recordVibRms) clear(a, clearing.records);
  for (auto& a : recordFatigueRate) clear(a, clearing.records);
  for (auto& a : vibBlock) clear(a, clearing.block);
  for (auto& a : spectrum) clear(a, clearing.block / 2);
}

// Nothing has been written here, so every array is cleared over its whole used part.
void CChamberDoc::ResetToDefaults() { ClearRecordedArrays(ResetToDefaultsForRead()); }

RecordClearing CChamberDoc::ResetToDefaultsForRead() {
  // Before the profile, whose block length says what to clear.
  const RecordClearing clearing = ResetRecordedData();
  // Assigning through the ChamberProfile base resets only the profile fields, leaving the recorded
  // data and run fields as just set.
  static_cast<ChamberProfile&>(*this) = ChamberProfile{};

  const ControllerCapabilities& caps = context_.controller;
  tempChannels = std::clamp(caps.tempChannels, 0, kTempChannels);
  hasHumidity = caps.hasHumidity;
  hasVibration = caps.hasVibration;
  eventCount = caps.eventCount;
  controllerKind = caps.controllerKind;

  // Read once for the mask and the labels: every open and New resets.
  const platform::IniFile ini = config::ChamberIni(context_.folders).Snapshot();
  // Only the low eight bits of the mask become both points' events: 0x1FF gives 0xFF.
  const int auxMask = ini.GetInt("System Parameters", "Aux Mask", 0) & 0xFF;
  // Two default points: the first at temperature 10 with deviation 30, the second at 20 held for
  // 30 minutes.
  temperature[0] = 10.0f;
  deviation[0] = 30.0f;
  humidity[0] = 40.0f;
  vibration[0] = 1.0f;
  events[0] = auxMask;
  temperature[1] = 20.0f;
  humidity[1] = 50.0f;
  vibration[1] = 2.0f;
  time[1] = 30.0f;
  events[1] = auxMask;
  profilePath = context_.folders.data + "Profiles/Default.qcp";

  ReadChannelDefaults(ini);
  for (int c = 0; c < tempChannels; ++c) tempInUse[c] = 1;
  humidityInUse[0] = 1;
  for (int c = 0; c < 4; ++c) vibInUse[c] = 1;
  // The spectrum length and the demand curve are derived only after the profile fields are set,
  // since both read them.
  spectrumLength = blockLength / 2;
  currentPoint = 0;
  BuildDemandCurve();
  return clearing;
}

bool CChamberDoc::CopyProfileFrom(const CChamberDoc& other) {
  // Documents whose capacities differ are refused with a notice, even before the self-copy check.
  if (other.tempChannelCount != tempChannelCount ||
      other.humidityChannelCount != humidityChannelCount ||
      other.vibChannelCount != vibChannelCount || other.auxChannelCount != auxChannelCount ||
      other.maxPoints != maxPoints) {
    Say("Attempted copy of profiles with different data sizes", "Notice");
    return false;
  }
  if (&other == this) return true;
  static_cast<ChamberProfile&>(*this) = static_cast<const ChamberProfile&>(other);
  // The editor selection is kept within the copied points: currentPoint 7 with 3 points becomes 2.
  currentPoint = std::clamp(currentPoint, 0, pointCount - 1);
  return true;
}

}  // namespace kelvora::chamber
