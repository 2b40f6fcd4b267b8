/*
 * Copies a report template into the output, replacing "[PARAM:" tags and, in rich text only,
 * "[GRAPH:" tags through the given handlers. CopyWithSubstitution looks at the template through a
 * window of at most kReportBufferSize bytes. Plain text is copied up to the next "["; a tag is
 * measured by TagLength and expanded by ExpandTag. If a handler fails, the output is rolled back
 * to its length before the tag and an error marker is written instead.
 */
#include "output/ReportCopy.h"

namespace kelvora::output {
namespace {

constexpr std::string_view kParam = "[PARAM:";
constexpr std::string_view kGraph = "[GRAPH:";

// How far a tag at the buffer's start reaches: past its "]", or up to (not over) the
// first line break, backslash or brace, or the buffer's end.
std::size_t TagLength(std::string_view buffer, std::size_t& textEnd) {
  // Starts at 1 so the opening "[" is not looked at; a tag longer than the window is measured only
  // to the window's end.
  for (std::size_t i = 1; i < buffer.size(); ++i) {
    switch (buffer[i]) {
      case ']': textEnd = i; return i + 1;
      case '\n': case '\r': case '\\': case '{': case '}': textEnd = i; return i;
      default: break;
    }
  }
  textEnd = buffer.size();
  return buffer.size();
}

std::size_t ExpandTag(std::string_view buffer, std::string_view prefix,
                      const std::function<bool(std::string_view, std::string&)>& handler, std::string& out) {
  std::size_t textEnd = 0;
  const std::size_t length = TagLength(buffer, textEnd);
  // A tag that ends within its prefix yields empty text, so the length passed to substr is never
  // negative.
  const std::string_view text =
      textEnd > prefix.size() ? buffer.substr(prefix.size(), textEnd - prefix.size()) : std::string_view();
  const std::size_t mark = out.size();
  if (!handler || !handler(text, out)) {
    // Drops whatever a failing handler appended before the marker is written.
    out.resize(mark);
    out += prefix.substr(0, prefix.size() - 1);   // "[PARAM" or "[GRAPH"
    out += ":ERROR]";
  }
  return length;
}

}  // namespace

void CopyWithSubstitution(std::string_view templ, bool richText, const TagHandlers& handlers, std::string& out) {
  std::size_t pos = 0;
  while (pos < templ.size()) {
    const std::string_view buffer = templ.substr(pos, kReportBufferSize);
    if (buffer.starts_with(kParam)) {
      pos += ExpandTag(buffer, kParam, handlers.param, out);
    } else if (richText && buffer.starts_with(kGraph)) {
      pos += ExpandTag(buffer, kGraph, handlers.graph, out);
    } else {
      // Searching from 1 passes over a "[" at the window's start that begins no tag, so each pass
      // moves `pos` forward.
      const std::size_t next = buffer.find('[', 1);
      const std::size_t n = next == std::string_view::npos ? buffer.size() : next;
      out.append(buffer.substr(0, n));
      pos += n;
    }
  }
}

}  // namespace kelvora::output
