#pragma once
// How a report is written: rich text (an ".rtf" template) or plain text (any other),
// and the three strings the listings build their rows from.
#include <string_view>

namespace kelvora::output {

enum class ReportStyle { RichText, PlainText };

struct RowStrings {
  std::string_view rowStart;
  std::string_view cellSeparator;
  std::string_view rowEnd;
};

constexpr RowStrings RowStringsOf(ReportStyle style) {
  return style == ReportStyle::RichText ? RowStrings{"", "\\tab ", "\\par\r\n"} : RowStrings{"", "\t", "\r\n"};
}

}  // namespace kelvora::output
