#pragma once
// The chart engine's numbered errors, their texts, and how the operator hears of them:
// a number below kFirstSeriousChartError once, caption "Charting Error"; a serious one
// with "Chart updates disabled due to a serious charting error\n" before its text,
// caption "Serious Charting Error", after which the chart it came from stops updating.
#include <set>
#include <string>

namespace kelvora::platform { class Prompt; }

namespace kelvora::ui {

inline constexpr int kFirstSeriousChartError = 48;

enum ChartErrorNumber : int {
  kChartErrorDataLengths = 1,   // a data set's X and Y arrays differ in length
  kChartErrorNoSeries = 2,      // data for a data set the chart does not have
  kChartErrorXOrder = 3,        // X values that decrease or are not numbers
  kChartErrorPicture = 4,       // the chart could not be drawn into a picture or printer
  kChartErrorMemory = 48,       // no memory for a data set
};

std::string ChartErrorText(int number);
inline bool IsSeriousChartError(int number) { return number >= kFirstSeriousChartError; }

// One for the program: each ordinary number is shown once however many graphs meet it.
class ChartErrorReport {
 public:
  explicit ChartErrorReport(platform::Prompt* prompt) : prompt_(prompt) {}
  // Tells the operator as stated above (the chart has logged the error).
  void Show(int number);

 private:
  platform::Prompt* prompt_;
  std::set<int> shown_;
};

}  // namespace kelvora::ui
