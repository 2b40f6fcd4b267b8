#pragma once
// Recording of the chamber's state into the document's fixed record arrays: at most one
// record a second, thinning to every second record when the arrays are full, and the
// accumulated fatigue. Nothing here allocates: the arrays were made with the document.
//
// Two things are kept incrementally, so a tick costs the same after 30 000 records as
// after 3: the accumulated-fatigue sums (one term per record instead of a sum over all
// records) and the fill-forward (positions after the last record repeat it, so graphs
// and files show a flat line there). The fill-forward is completed on demand by
// CompleteFillForward, which every data-file save and every reader of the positions
// past recordCount calls first.
#include <array>
#include <functional>

#include "chamber/ChamberConstants.h"

namespace kelvora::chamber {

class CChamberDoc;

class Recorder {
 public:
  // Saves the data file before a thinning (called only when saveAfterCompression is set).
  using SaveBeforeCompression = std::function<void()>;

  explicit Recorder(CChamberDoc& doc, SaveBeforeCompression save = {});
  void SetSaveBeforeCompression(SaveBeforeCompression save) { save_ = std::move(save); }

  // One record of the document's latest values at elapsedMinutes, unless the last one is
  // less than a second old (from the third record on).
  void AppendRecord();
  // Marks every position after `index` as a copy of record `index`.
  void FillForward(int index);
  // Makes the marked copies real (at most the record capacity times the arrays in use).
  void CompleteFillForward();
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
  int fillFrom_ = -1;                       // pending fill-forward source, -1 none
  bool sumsValid_ = false;
  int sumsThrough_ = 0;                     // the sums hold the terms k = 1..sumsThrough_
  int sumsCount_ = -1;                      // recordCount the sums were made for
  float sumsLastTime_ = 0.0f;               // and the time of its last record
  std::array<float, kVibChannels> sums_{};
};

}  // namespace kelvora::chamber
