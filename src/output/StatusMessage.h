#pragma once
// The status line: the [StatusCom] "Status Message" template with its "[PARAM:" tags
// expanded from the live document.
#include <cstddef>
#include <string>
#include <string_view>

namespace kelvora::output {

inline constexpr std::string_view kDefaultStatusTemplate = "[PARAM:Time]\t[PARAM:StopCode]";
inline constexpr std::size_t kStatusTemplateBuffer = 256;   // template: at most 255 bytes
inline constexpr std::size_t kStatusBufferSize = 1024;      // text plus its terminating zero

// Expands one "[PARAM:" tag name by appending its value; false when the name is unknown.
// The report generator's tag handler serves the status line through it.
class TagExpander {
 public:
  virtual ~TagExpander() = default;
  virtual bool ExpandParam(std::string_view name, std::string& out) = 0;
};

// Rewrites `out` with the expanded template: plain text is copied, each "[PARAM:name]"
// becomes its value or "[PARAM:ERROR]", and the walk resumes after the closing "]" (a
// tag cut short by a line break ends there). The result is kept below 1024 bytes so it
// fits the sender's buffer with its terminating zero. `out` keeps its capacity, so a
// caller that reuses it does not allocate once per second.
void ExpandStatusTemplate(std::string_view tmpl, TagExpander& tags, std::string& out);

}  // namespace kelvora::output
