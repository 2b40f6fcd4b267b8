#pragma once
// The copy of a template into a report with its tags replaced. The template passes
// through a working buffer of 255 bytes, so a tag (from "[" to "]") must fit in it; a
// tag cut short by a line break, backslash or brace ends there and the character stays.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kelvora::output {

inline constexpr std::size_t kReportBufferSize = 255;

struct TagHandlers {
  // Both append the value for the text after "[PARAM:" or "[GRAPH:" (up to the tag's
  // end) and return false when they have none.
  std::function<bool(std::string_view, std::string&)> param;
  std::function<bool(std::string_view, std::string&)> graph;
};

// Appends the report to `out`. Graph tags are expanded in rich text only; in plain
// text they are copied as text. A failed tag leaves "[PARAM:ERROR]" or "[GRAPH:ERROR]".
void CopyWithSubstitution(std::string_view templ, bool richText, const TagHandlers& handlers, std::string& out);

}  // namespace kelvora::output
