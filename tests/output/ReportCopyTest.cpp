// The template copy: tags found by their exact prefix, cut short where a line break,
// backslash or brace ends them, and everything else passed through byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "output/ReportCopy.h"

namespace kelvora::output {
namespace {

// Param "A..." expands to <A...>; graph tags become <pic:...>; "x" names fail.
TagHandlers FakeHandlers() {
  TagHandlers h;
  h.param = [](std::string_view text, std::string& out) {
    if (!text.empty() && text[0] == 'x') {
      out += "partial";   // must not show
      return false;
    }
    out += "<" + std::string(text) + ">";
    return true;
  };
  h.graph = [](std::string_view text, std::string& out) {
    if (text.starts_with("bad")) return false;
    out += "<pic:" + std::string(text) + ">";
    return true;
  };
  return h;
}

std::string Copy(std::string_view templ, bool rich) {
  std::string out;
  CopyWithSubstitution(templ, rich, FakeHandlers(), out);
  return out;
}

TEST(ReportCopy, TemplateWithoutTagsIsCopiedByteForByte) {
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(i * 7 % 256);
  // No "[PARAM:" or "[GRAPH:" can appear by accident in these bytes.
  ASSERT_EQ(bytes.find("[PARAM:"), std::string::npos);
  EXPECT_EQ(Copy(bytes, true), bytes);
  EXPECT_EQ(Copy("{\\rtf1 [not a tag] [PARAM [Param:x]}", true), "{\\rtf1 [not a tag] [PARAM [Param:x]}");
}

TEST(ReportCopy, TagsAndTheirEnds) {
  struct Case {
    const char* templ;
    bool rich;
    const char* expected;
  } cases[] = {
      {"a[PARAM:Time]b", true, "a<Time>b"},
      {"[param:test] [PARAM:Test]", true, "[param:test] <Test>"},           // prefix is case-sensitive
      {"[PARAM:xyz]!", true, "[PARAM:ERROR]!"},                              // unknown: marker, rest skipped
      {"[PARAM:Elapsed\r\nnext", true, "<Elapsed>\r\nnext"},                 // ends at the line break
      {"[PARAM:Elapsed\\par x]", true, "<Elapsed>\\par x]"},                 // ... at a backslash
      {"{[PARAM:Stop}]", true, "{<Stop>}]"},                                 // ... at a brace
      {"[PARAM:Time", true, "<Time>"},                                       // ... at the end
      {"[GRAPH:psd]", false, "[GRAPH:psd]"},                                 // text in plain text
      {"[GRAPH:psd,w80]", true, "<pic:psd,w80>"},
      {"[GRAPH:bad]", true, "[GRAPH:ERROR]"},
      {"[[PARAM:A]]", true, "[<A>]"},
  };
  for (const Case& c : cases) EXPECT_EQ(Copy(c.templ, c.rich), c.expected) << c.templ;
}

TEST(ReportCopy, ATagMustFitTheWorkingBuffer) {
  // 255 bytes from "[" on: the handler sees the tag up to the buffer's end, and the
  // rest of the over-long name is copied as text.
  const std::string longName(300, 'N');
  const std::string out = Copy("[PARAM:" + longName + "]", true);
  EXPECT_EQ(out, "<" + std::string(kReportBufferSize - 7, 'N') + ">" + std::string(300 - (kReportBufferSize - 7), 'N') +
                     "]");
  // A tag that ends exactly at the buffer's last byte is whole.
  const std::string fits(kReportBufferSize - 8, 'M');
  EXPECT_EQ(Copy("[PARAM:" + fits + "]z", true), "<" + fits + ">z");
}

}  // namespace
}  // namespace kelvora::output
