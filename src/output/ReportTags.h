#pragma once
// The "[PARAM:" tags of reports and of the status line: a tag name is recognised by a
// few letters at fixed positions (any case), so templates may spell out a word
// ("[PARAM:Elapsed]", "[PARAM:ch3Temp]"). One handler serves both.
#include <string>
#include <string_view>

#include "output/ReportSource.h"
#include "output/ReportStyle.h"
#include "output/StatusMessage.h"

namespace kelvora::output {

inline constexpr std::size_t kMaxValueLength = 255;

// Appends the value of the tag `name` (the text after "[PARAM:", up to the tag's end)
// to `out`; false, with `out` unchanged, for an unknown name or a channel out of range.
// Rich-text values are escaped; the profile listing writes rows of its own.
bool ExpandParamTag(std::string_view name, const ReportSource& source, ReportStyle style, std::string& out);

// Appends `value` escaped for rich text: a backslash before "\", "{" and "}", bytes
// 0x80..0xFF as \'hh; it stops before the escaped text would pass 255 characters.
void AppendRichTextEscaped(std::string_view value, std::string& out);

// "%d:%02d:%02d" from whole minutes and whole seconds, each clamped at 0.
std::string HoursMinutesSeconds(double minutes);

// The status line's tags: the same handler in plain-text style.
class DocumentStatusTags final : public output::TagExpander {
 public:
  explicit DocumentStatusTags(const ReportSource& source) : source_(source) {}
  bool ExpandParam(std::string_view name, std::string& out) override {
    return ExpandParamTag(name, source_, ReportStyle::PlainText, out);
  }

 private:
  const ReportSource& source_;
};

}  // namespace kelvora::output
