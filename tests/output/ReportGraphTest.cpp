// Graph tags: the kind by its first letters, the options, the default and largest
// picture sizes, and the picture group's hex layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/ReportGraph.h"

namespace kelvora::output {
namespace {

TEST(ReportGraph, KindThenOptionsAndBoundedSizes) {
  // The kind's own letters are no options: "psd" shows no process variable, "tem" no tolerance.
  const ReportGraphRequest psd = ParseReportGraphTag("psd");
  EXPECT_EQ(psd.kind, 705);
  EXPECT_FALSE(psd.options.processVariable);
  EXPECT_FALSE(ParseReportGraphTag("temperature").options.tolerance);
  EXPECT_EQ(ParseReportGraphTag("hum]w80").options.widthMm, 150.0);   // past the tag's end

  const ReportGraphRequest r = ParseReportGraphTag("Humidity,d,ch2,w120,h80]rest");
  EXPECT_EQ(r.kind, 701);
  EXPECT_TRUE(r.options.setPoint);
  EXPECT_TRUE(r.options.channels[1]);
  EXPECT_EQ(r.options.widthMm, 120.0);
  EXPECT_EQ(r.options.heightMm, 80.0);

  struct Case {
    const char* tag;
    double width, height;
  } cases[] = {
      {"psd", 150, 100}, {"psd,w9,h9", 150, 100}, {"psd,w,h", 150, 100},
      {"psd,w10,h12.5", 10, 12.5}, {"psd,w99999,h1e300", kMaxGraphSizeMm, kMaxGraphSizeMm},
  };
  for (const Case& c : cases) {
    const ReportGraphRequest sized = ParseReportGraphTag(c.tag);
    EXPECT_EQ(sized.options.widthMm, c.width) << c.tag;
    EXPECT_EQ(sized.options.heightMm, c.height) << c.tag;
  }
}

TEST(ReportGraph, PictureGroupHexLayout) {
  struct Case {
    std::size_t bytes;
    std::size_t fullLines;   // lines ended by CR LF
  } cases[] = {{1, 0}, {64, 0}, {65, 1}, {128, 1}, {129, 2}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> metafile(c.bytes);
    for (std::size_t i = 0; i < c.bytes; ++i) metafile[i] = static_cast<std::uint8_t>(i * 37);
    std::string out;
    AppendPictureGroup(metafile, 150, 100, out);
    const std::string head = "{\\pict\\wmetafile8\\picw15000\\pich10000\r\n";
    ASSERT_EQ(out.rfind(head, 0), 0u);
    ASSERT_EQ(out.back(), '}');
    const std::string hex = out.substr(head.size(), out.size() - head.size() - 1);
    std::size_t crlf = 0;
    std::string digits;
    for (std::size_t i = 0; i < hex.size(); ++i) {
      if (hex.compare(i, 2, "\r\n") == 0) {
        ++crlf;
        EXPECT_EQ(digits.size() % 128, 0u);   // only after a full line of 64 bytes
        ++i;
        continue;
      }
      digits += hex[i];
    }
    EXPECT_EQ(crlf, c.fullLines) << c.bytes;
    ASSERT_EQ(digits.size(), 2 * c.bytes);
    EXPECT_EQ(digits.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(digits.substr(0, 4), c.bytes > 1 ? "0025" : "00");
  }
}

struct FakePainter : ReportGraphPainter {
  std::optional<std::vector<std::uint8_t>> result;
  std::vector<ReportGraphRequest> requests;
  std::optional<std::vector<std::uint8_t>> DrawMetafile(const ReportGraphRequest& r) override {
    requests.push_back(r);
    return result;
  }
};

TEST(ReportGraph, HandlerOutcomes) {
  FakePainter painter;
  std::string out;
  EXPECT_FALSE(ExpandGraphTag("tem", nullptr, out));   // no charting at all
  EXPECT_FALSE(ExpandGraphTag("tem", &painter, out));  // no graph could be made
  painter.result = std::vector<std::uint8_t>{};
  EXPECT_TRUE(ExpandGraphTag("tem", &painter, out));   // drawing not recorded: nothing written
  EXPECT_EQ(out, "");
  painter.result = std::vector<std::uint8_t>{0xAB};
  EXPECT_TRUE(ExpandGraphTag("hum,w80", &painter, out));
  EXPECT_EQ(out, "{\\pict\\wmetafile8\\picw8000\\pich10000\r\nAB}");
  EXPECT_EQ(painter.requests.back().kind, 701);
}

}  // namespace
}  // namespace kelvora::output
