// The graph description of graph tags and kelvora-cli graph --options.
#include <gtest/gtest.h>

#include "output/GraphTag.h"

namespace kelvora::output {
namespace {

TEST(GraphTag, KindByItsFirstThreeLetters) {
  struct Case {
    const char* text;
    int kind;
  };
  // Only the first three letters count, and case is ignored. An unknown word, a text shorter than
  // three letters, or an empty one gives the same kind as "temp"; "vib,d" shows the rest is
  // ignored.
  for (const Case& c : {Case{"psd", 705}, Case{"Sigma", 704}, Case{"TIME", 706}, Case{"velocity", 707},
                        Case{"dis", 708}, Case{"fatigue", 703}, Case{"temp", 700}, Case{"hum", 701},
                        Case{"vib,d", 702}, Case{"xyz", 700}, Case{"ps", 700}, Case{"", 700}}) {
    EXPECT_EQ(GraphKindOfTag(c.text), c.kind) << c.text;
  }
}

TEST(GraphTag, OptionsPickTracesAxesAndSize) {
  // Option letters ignore case, so P sets processVariable. chN numbers channels from 1, so ch5 and
  // ch12 set indexes 4 and 11.
  const GraphTagOptions o = ParseGraphTagOptions("d,P,ch5,ch12,c,a,t,b,logx,ly,w120,h80,xmin5,xmax60,ymin-10,ymax90");
  EXPECT_TRUE(o.setPoint);
  EXPECT_TRUE(o.processVariable) << "p, and c without a channel";
  EXPECT_TRUE(o.abort);
  EXPECT_TRUE(o.tolerance);
  EXPECT_TRUE(o.blackAndWhite);
  std::array<bool, 16> channels{};
  channels[4] = channels[11] = true;
  EXPECT_EQ(o.channels, channels);
  EXPECT_TRUE(o.logX);
  EXPECT_TRUE(o.logY) << "an l option without x in 4th place is the Y axis";
  EXPECT_EQ(o.widthMm, 120.0);
  EXPECT_EQ(o.heightMm, 80.0);
  EXPECT_EQ(o.xMinimum, 5.0);
  EXPECT_EQ(o.xMaximum, 60.0);
  EXPECT_EQ(o.yMinimum, -10.0);
  EXPECT_EQ(o.yMaximum, 90.0);
}

TEST(GraphTag, SmallOrMissingSizesAndTheEndOfTheTag) {
  const GraphTagOptions none = ParseGraphTagOptions("");
  EXPECT_EQ(none.widthMm, 150.0);
  EXPECT_EQ(none.heightMm, 100.0);
  EXPECT_FALSE(none.setPoint);
  // A width that is too small, or a size without a number, keeps the default. Channel numbers
  // outside 1 to 16 are dropped, and ']' ends the options, so the d after it is never read.
  const GraphTagOptions small = ParseGraphTagOptions("w9,h,ch0,ch17]d");
  EXPECT_EQ(small.widthMm, 150.0);
  EXPECT_EQ(small.heightMm, 100.0);
  EXPECT_TRUE(small.processVariable) << "channels 0 and 17 are not channels";
  EXPECT_EQ(small.channels, (std::array<bool, 16>{}));
  EXPECT_FALSE(small.setPoint) << "the tag ended at ]";
  // A line break also ends the options.
  EXPECT_FALSE(ParseGraphTagOptions("p\r\nd").setPoint);
}

}  // namespace
}  // namespace kelvora::output
