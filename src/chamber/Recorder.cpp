#include "chamber/Recorder.h"

#include <algorithm>

#include "chamber/ChamberDoc.h"

namespace kelvora::chamber {
namespace {

constexpr float kFloor = 1e-20f;

float AtLeastFloor(float v) { return v > kFloor ? v : kFloor; }

// Every record array of the document, for the operations that treat them alike.
template <typename Fn>
void ForEachRecordArray(CChamberDoc& doc, Fn&& fn) {
  fn(doc.recordTime);
  fn(doc.recordVibController);
  for (auto& a : doc.recordTemp) fn(a);
  for (auto& a : doc.recordHumidity) fn(a);
  for (auto& a : doc.recordVibRms) fn(a);
  for (auto& a : doc.recordFatigueRate) fn(a);
}

}  // namespace

Recorder::Recorder(CChamberDoc& doc, SaveBeforeCompression save) : doc_(doc), save_(std::move(save)) {}

constexpr float kOneSecondLessTolerance = 0.999f;

void Recorder::AppendRecord() {
  CChamberDoc& d = doc_;
  const int n = d.recordCount;
  if (n < 0 || n >= kMaxSamples) return;   // a document read from a damaged file
  // Elapsed minutes are floats: a whole second after the last record can come out a
  // hair short of 1, and that record would slip to the next tick (1.1 s). A millisecond
  // of tolerance keeps 1 s data at 1 s while the ticks are 100 ms apart.
  if (n >= 2 && (d.elapsedMinutes - d.recordTime[n - 1]) * 60.0f < kOneSecondLessTolerance) return;

  d.recordTime[n] = d.elapsedMinutes;
  d.recordVibController[n] = d.lastVibController;
  for (int c = 0; c < kTempChannels; ++c) d.recordTemp[c][n] = d.lastTemp[c];
  for (int c = 0; c < kHumidityChannels; ++c) d.recordHumidity[c][n] = d.lastHumidity[c];
  for (int c = 0; c < kVibChannels; ++c) {
    d.recordVibRms[c][n] = AtLeastFloor(d.lastVibRms[c]);
    d.recordFatigueRate[c][n] = AtLeastFloor(d.lastFatigueRate[c]);
  }

  // The accumulated fatigue covers the records before this one: terms k = 1..n-1.
  const bool continues = sumsValid_ && sumsCount_ == n &&
                         (n == 0 || d.recordTime[n - 1] == sumsLastTime_) && sumsThrough_ <= n - 1;
  if (!continues) {
    RecomputeFatigueSums(n - 1);
  } else {
    for (int k = sumsThrough_ + 1; k <= n - 1; ++k) AddFatigueTerm(k);
    sumsThrough_ = std::max(sumsThrough_, n - 1);
  }
  PublishFatigue();

  d.recordCount = n + 1;
  sumsCount_ = d.recordCount;
  sumsLastTime_ = d.recordTime[n];

  if (d.recordCount + 1 >= d.recordCapacity - 1) SetRecordCapacity(d.recordCapacity + 600);
}

float AddFatigueTerm(float sum, const CChamberDoc& doc, int channel, int k) {
  const float seconds = (doc.recordTime[k] - doc.recordTime[k - 1]) * 60.0f;
  return AtLeastFloor(sum + seconds * doc.recordFatigueRate[channel][k]);
}

void Recorder::AddFatigueTerm(int k) {
  for (int c = 0; c < kVibChannels; ++c) sums_[c] = chamber::AddFatigueTerm(sums_[c], doc_, c, k);
}

void Recorder::RecomputeFatigueSums(int throughRecord) {
  sums_.fill(0.0f);
  for (int k = 1; k <= throughRecord; ++k) AddFatigueTerm(k);
  sumsThrough_ = std::max(throughRecord, 0);
  sumsValid_ = true;
}

void Recorder::PublishFatigue() {
  for (int c = 0; c < kVibChannels; ++c) doc_.accumulatedFatigue[c] = AtLeastFloor(sums_[c]);
}

void Recorder::FillForward(int index) {
  CChamberDoc& d = doc_;
  if (index < 0 || index >= kMaxSamples) return;
  const int end = std::clamp(d.recordCapacity, 0, kMaxSamples);
  auto fill = [&](SampleArray& a) {
    if (end > index + 1) std::fill(a.data() + index + 1, a.data() + end, a[index]);
  };
  fill(d.recordTime);
  fill(d.recordVibController);
  for (int c = 0; c < kTempChannels; ++c) {
    if (d.tempInUse[c]) fill(d.recordTemp[c]);
  }
  for (int c = 0; c < kHumidityChannels; ++c) {
    if (d.humidityInUse[c]) fill(d.recordHumidity[c]);
  }
  for (int c = 0; c < kVibChannels; ++c) {
    if (!d.vibInUse[c]) continue;
    fill(d.recordVibRms[c]);
    fill(d.recordFatigueRate[c]);
  }
}

void FillRecordsForward(CChamberDoc& doc) {
  Recorder(doc).FillForward(std::clamp(doc.recordCount - 1, 0, kMaxSamples - 1));
}

void Recorder::SetRecordCapacity(int n) {
  CChamberDoc& d = doc_;
  while (n > kMaxSamples) {
    if (d.saveAfterCompression && save_) save_();
    d.recordCount /= 2;
    const int count = d.recordCount;
    ForEachRecordArray(d, [count](SampleArray& a) {
      for (int i = 1; i < count; ++i) a[i] = a[2 * i];
    });
    n = d.recordCount + 600;
    sumsValid_ = false;
  }
  d.recordCapacity = n;
}

}  // namespace kelvora::chamber
