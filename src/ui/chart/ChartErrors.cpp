/*
 * Turns chart error numbers into operator text and shows it through the prompt: serious errors
 * every time they occur, ordinary ones only on their first occurrence.
 */
#include "ui/chart/ChartErrors.h"

#include "platform/Prompt.h"
#include "platform/Text.h"

namespace kelvora::ui {

std::string ChartErrorText(int number) {
  switch (number) {
    case kChartErrorDataLengths: return "A data set's X and Y values differ in number";
    case kChartErrorNoSeries: return "Data was given for a data set the graph does not have";
    case kChartErrorXOrder: return "A data set's X values decrease or are not numbers";
    case kChartErrorPicture: return "The graph could not be drawn into the picture or printer";
    case kChartErrorMemory: return "Not enough memory for the graph's data";
    // Numbers without a text of their own still reach the operator; for example, 7 becomes
    // "Charting error 7".
    default: return platform::FormatC("Charting error %d", number);
  }
}

void ChartErrorReport::Show(int number) {
  const std::string text = ChartErrorText(number);
  if (!prompt_) return;
  if (IsSeriousChartError(number)) {
    prompt_->Show("Chart updates disabled due to a serious charting error\n" + text, "Serious Charting Error",
                  platform::Buttons::Ok, platform::Icon::Error, true);
  } else if (shown_.insert(number).second) {
    prompt_->Show(text, "Charting Error", platform::Buttons::Ok, platform::Icon::Error, true);
  }
}

}  // namespace kelvora::ui
