/*
 * Expands a status template by copying plain text and replacing each "[PARAM:" tag through the
 * TagExpander.
 */
#include "output/StatusMessage.h"

namespace kelvora::output {

void ExpandStatusTemplate(std::string_view tmpl, TagExpander& tags, std::string& out) {
  static constexpr std::string_view kParam = "[PARAM:";
  out.clear();
  std::size_t pos = 0;
  while (pos < tmpl.size()) {
    if (tmpl.compare(pos, kParam.size(), kParam) != 0) {
      out += tmpl[pos++];
      continue;
    }
    const std::size_t nameStart = pos + kParam.size();
    std::size_t end = nameStart;
    while (end < tmpl.size() && tmpl[end] != ']' && tmpl[end] != '\r' && tmpl[end] != '\n') ++end;
    // ExpandParam may have appended part of a value before it fails; resizing back to this mark
    // drops that part before the error text goes in.
    const std::size_t mark = out.size();
    if (!tags.ExpandParam(tmpl.substr(nameStart, end - nameStart), out)) {
      out.resize(mark);
      out += "[PARAM:ERROR]";
    }
    // A tag cut short by CR or LF resumes at that character, so the line break itself is still
    // copied.
    pos = (end < tmpl.size() && tmpl[end] == ']') ? end + 1 : end;
  }
  if (out.size() > kStatusBufferSize - 1) out.resize(kStatusBufferSize - 1);
}

}  // namespace kelvora::output
