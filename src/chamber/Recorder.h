#pragma once
// Recording of the chamber's state into the document's fixed record arrays: at most one
// record a second, thinning to every second record when the arrays are full, and the
// accumulated fatigue. Nothing here allocates: the arrays were made with the document.
//
// Two things are kept cheap, so a tick costs the same after 30 000 records as after 3:
// the accumulated-fatigue sums grow by one term per record instead of being summed over
// all records, and the positions after the last record (which repeat it, so graphs and
// files show a flat line there) are filled only when they are read: FillRecordsForward,
// which the data-file writer calls before it writes, and every other reader of those
// positions calls first.
#include <array>
#include <functional>

#include "chamber/ChamberConstants.h"

namespace kelvora::chamber {

class CChamberDoc;

// Copies the last record (record 0 when there is none) into every later position up to
// the record capacity: the time and vibration-controller columns and the channels in use.
void FillRecordsForward(CChamberDoc& doc);

// The fatigue sum of one channel after record k (k >= 1): record k adds its fatigue
// rate times the seconds since record k - 1; the sum never falls below 1e-20.
float AddFatigueTerm(float sum, const CChamberDoc& doc, int channel, int k);

class Recorder {
 public:
  // Saves the data file before a thinning (called only when saveAfterCompression is set).
  using SaveBeforeCompression = std::function<void()>;

  explicit Recorder(CChamberDoc& doc, SaveBeforeCompression save = {});
  void SetSaveBeforeCompression(SaveBeforeCompression save) { save_ = std::move(save); }

  // One record of the document's latest values at elapsedMinutes, unless the last one is
  // less than a second old (from the third record on).
  void AppendRecord();
  // Copies record `index` into every later position.
  void FillForward(int index);
  void CompleteFillForward() { FillRecordsForward(doc_); }
  // Grows the bookkeeping capacity; above 32767 thins the records to every second one
  // (record 0 stays), saving first when the profile asks for it.
  void SetRecordCapacity(int n);
  // The record arrays changed under the recorder (a file was read, records were cut):
  // the fatigue sums are recomputed at the next append.
  void Invalidate() { sumsValid_ = false; }

 private:
  void RecomputeFatigueSums(int throughRecord);
  void AddFatigueTerm(int k);
  void PublishFatigue();

  CChamberDoc& doc_;
  SaveBeforeCompression save_;
  bool sumsValid_ = false;
  int sumsThrough_ = 0;                     // the sums hold the terms k = 1..sumsThrough_
  int sumsCount_ = -1;                      // recordCount the sums were made for
  float sumsLastTime_ = 0.0f;               // and the time of its last record
  std::array<float, kVibChannels> sums_{};
};

}  // namespace kelvora::chamber
