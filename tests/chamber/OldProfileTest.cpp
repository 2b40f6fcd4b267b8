// Import of old ".chm" profiles: the point pairs of each old segment, the flag word, the
// durations, the repeat line, the texts and the profile path.
#include <gtest/gtest.h>

#include <string>

#include "chamber/ChamberFixture.h"
#include "chamber/ImportOldProfile.h"
#include "chamber/OldFormatText.h"
#include "chamber/OpenAnyChamberFile.h"

namespace kelvora::chamber::testing {
namespace {

// One second expressed in minutes, the unit of the imported point times.
constexpr float kSecond = 1.0f / 60.0f;

class OldProfileTest : public ChamberFixture {
 protected:
  // The builder holds every line of a full ".chm" layout with CRLF ends, and it keeps its lines
  // across imports within a test.
  OldProfileTest() : text(chm::kLines, "\r\n") {}

  // Each import replaces the document's profile with the one parsed from the builder's current
  // text.
  void Import(const std::string& path = "/old/profile.chm") {
    doc->ImportOldProfileText(text.Bytes(), path);
  }

  // Old segment n with its start and end values and its duration in seconds.
  void Segment(int n, float tempStart, float tempEnd, const std::string& seconds) {
    // std::to_string writes the float with six decimals, which the reader parses back to the same
    // value.
    text.Set(chm::kTempStart + n, std::to_string(tempStart));
    text.Set(chm::kTempEnd + n, std::to_string(tempEnd));
    text.Set(chm::kDuration + n, seconds);
  }

  OldFormatText text;
};

TEST_F(OldProfileTest, SegmentsBecomeAStepAndARampWithTimesInMinutes) {
  // Every old segment yields two points: the start value reached in one second, then the end value
  // after the segment's duration.
  Segment(0, 20.0f, 80.0f, "60");
  Segment(1, 80.0f, 80.0f, "0");
  Segment(2, 80.0f, -40.0f, "30");
  Import();
  ASSERT_EQ(doc->pointCount, 6);
  // 60 s gives 1.0 minute and 30 s gives 0.5; segment 1, with duration 0, keeps 0.0 on its second
  // point.
  const float times[] = {kSecond, 1.0f, kSecond, 0.0f, kSecond, 0.5f};
  for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(doc->time[k], times[k]) << "point " << k;
  const float temps[] = {20, 80, 80, 80, 80, -40};
  for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(doc->temperature[k], temps[k]) << "point " << k;
  // The demand curve was rebuilt from the imported points.
  EXPECT_NEAR(doc->totalMinutes, 1.5 + 3.0 / 60.0, 1e-6);
  // The last demand sample equals the end value of the last point, -40.
  EXPECT_FLOAT_EQ(doc->demand.temperature[doc->demand.count - 1], -40.0f);
}

TEST_F(OldProfileTest, EachValueBlockFillsItsPairPointAndItsSecondHundredLinesAreIgnored) {
  // Segment n fills points 2n and 2n+1, taking the start lines for the first point and the end
  // lines for the second.
  for (int n = 0; n < kOldProfileSegments; ++n) {
    text.Set(chm::kTempStart + n, std::to_string(n));
    text.Set(chm::kTempEnd + n, std::to_string(1000 + n));
    text.Set(chm::kVibStart + n, std::to_string(2000 + n));
    text.Set(chm::kVibEnd + n, std::to_string(3000 + n));
    text.Set(chm::kHumStart + n, std::to_string(4000 + n));
    text.Set(chm::kHumEnd + n, std::to_string(5000 + n));
    text.Set(chm::kDuration + n, "1");
  }
  // Lines 101..200 of every block are ignored, whatever they hold.
  for (int block : {chm::kTempStart, chm::kTempEnd, chm::kVibStart, chm::kVibEnd, chm::kHumStart,
                    chm::kHumEnd, chm::kFlags, chm::kDuration}) {
    for (int n = 100; n < 200; ++n) text.Set(block + n, "-777");
  }
  Import();
  ASSERT_EQ(doc->pointCount, 200);
  for (int n = 0; n < kOldProfileSegments; ++n) {
    // Every segment's flag line is empty, so events[2n] is 0; had the -777 lines of the flag block
    // been read, the events would be nonzero.
    EXPECT_EQ(doc->temperature[2 * n], n);
    EXPECT_EQ(doc->temperature[2 * n + 1], 1000 + n);
    EXPECT_EQ(doc->vibration[2 * n], 2000 + n);
    EXPECT_EQ(doc->vibration[2 * n + 1], 3000 + n);
    EXPECT_EQ(doc->humidity[2 * n], 4000 + n);
    EXPECT_EQ(doc->humidity[2 * n + 1], 5000 + n);
    EXPECT_EQ(doc->events[2 * n], 0);
    // A duration of "1" second gives 1/60 minute.
    EXPECT_FLOAT_EQ(doc->time[2 * n + 1], kSecond);
  }
}

TEST_F(OldProfileTest, TheFlagWordGivesTheEventsAndTheKindOfBothPoints) {
  struct Case {
    const char* flags;
    int events;
    int kind;
  };
  // The low eight bits give the events, and the 256 bit makes both points kShort; 511 is 256 plus
  // 0xFF, while 165 lacks the 256 bit and stays kNorm.
  const Case cases[] = {
      {"511", 0xFF, kShort},  // 0x1FF
      {"165", 0xA5, kNorm},
      {"256", 0x00, kShort},
      {"1023", 0xFF, kShort},  // bits above 8 are not events
      {"-1", 0xFF, kShort},
      {"junk", 0, kNorm},
      {"", 0, kNorm},
  };
  for (const Case& c : cases) {
    // Flag line kFlags + 3 belongs to segment 3, whose points are 6 and 7.
    text.Set(chm::kFlags + 3, c.flags);
    Import();
    for (int k : {6, 7}) {
      EXPECT_EQ(doc->events[k], c.events) << c.flags << " point " << k;
      EXPECT_EQ(doc->kind[k], c.kind) << c.flags << " point " << k;
    }
    EXPECT_EQ(doc->events[8], 0) << "the next segment's points keep their own flags";
  }
}

TEST_F(OldProfileTest, PointCountEndsWithTheLastTimedSegmentInFileOrder) {
  struct Case {
    std::map<int, const char*> durations;
    int pointCount;
  };
  // The count is twice the index, plus one, of the last segment whose duration is above 0: {0, 4}
  // gives 10, {99} gives 200, and "abc" reads 0 so segment 2 decides, giving 6.
  const Case cases[] = {
      {{{0, "10"}, {4, "5"}}, 10},
      {{{0, "10"}, {4, "-5"}}, 2},              // a negative duration is not above 0
      {{{99, "0.5"}}, 200},
      {{{3, "abc"}, {2, "1e-3"}}, 6},
      // No timed segment: the start point alone rather than an empty profile.
      {{}, 1},
      {{{0, "0"}, {1, "-1"}}, 1},
  };
  for (const Case& c : cases) {
    // The builder keeps earlier cases' durations, so all of them are cleared before each case.
    for (int n = 0; n < kOldProfileSegments; ++n) text.Set(chm::kDuration + n, "");
    for (const auto& [n, seconds] : c.durations) text.Set(chm::kDuration + n, seconds);
    Import();
    // The message shows only the entry count because the map's values cannot be streamed directly.
    EXPECT_EQ(doc->pointCount, c.pointCount) << "first case with " << c.durations.size() << " entries";
  }
  // A one-point profile survives a save and a read.
  ASSERT_TRUE(doc->SaveProfileFile((folder / "one.qcp").string()));
  auto back = MakeDoc();
  EXPECT_TRUE(back->OpenFile((folder / "one.qcp").string(), false));
  EXPECT_EQ(back->pointCount, 1);
}

TEST_F(OldProfileTest, TheRepeatLineCountsExtraPasses) {
  struct Case {
    const char* line;
    int repeatCount;
  };
  // The repeat count is the number on the line plus one; zero, negative or non-numeric lines give
  // 1, so "  4 times" gives 5.
  const Case cases[] = {
      {"", 1}, {"2", 3}, {"0", 1}, {"-5", 1}, {"  4 times", 5}, {"x", 1},
      {"999", 1000}, {"2147483647", 1000},   // held to the largest repeat count
  };
  for (const Case& c : cases) {
    text.Set(chm::kRepeat, c.line);
    Import();
    EXPECT_EQ(doc->repeatCount, c.repeatCount) << '"' << c.line << '"';
  }
}

TEST_F(OldProfileTest, TextLinesAndTheProfilePath) {
  // The line after the repeat line and the fourth text line lie outside the read fields.
  text.Set(chm::kRepeat + 1, "ignored");
  text.Set(chm::kText1, "Thermal cycle \xB0" "C");
  text.Set(chm::kText1 + 1, std::string(60, 'x'));
  text.Set(chm::kText1 + 2, "third");
  text.Set(chm::kText1 + 3, "ignored too");
  Import("/data/OLD/CYCLE.CHM");
  EXPECT_EQ(doc->profileText1, "Thermal cycle \xB0" "C");
  // A 60-character text line is cut to 47 characters like any other line.
  EXPECT_EQ(doc->profileText2, std::string(47, 'x'));
  EXPECT_EQ(doc->profileText3, "third");
  EXPECT_EQ(doc->profilePath, "/data/OLD/CYCLE.qcp");

  // Only a trailing ".chm", in any case, becomes ".qcp"; a ".chm" inside the name or before a
  // further ending stays.
  const std::pair<const char*, const char*> paths[] = {
      {"a.chm", "a.qcp"}, {"a.Chm", "a.qcp"}, {"dir.chm/a.txt", "dir.chm/a.txt"},
      {"chm", "chm"}, {".chm", ".qcp"}, {"a.chm.bak", "a.chm.bak"}};
  for (const auto& [in, out] : paths) EXPECT_EQ(OldProfilePath(in), out) << in;
}

TEST_F(OldProfileTest, TheImportStartsFromDefaultsAndAnUnreadableFileChangesNothing) {
  doc->soakWindowPlus = 12.0f;
  doc->pointCount = 3;
  // The failed read leaves the earlier fields in place and shows no message.
  EXPECT_FALSE(doc->ImportOldProfile((folder / "missing.chm").string()));
  EXPECT_EQ(doc->soakWindowPlus, 12.0f);
  EXPECT_EQ(doc->pointCount, 3);
  EXPECT_TRUE(prompt.messages.empty());

  Segment(0, 1.0f, 2.0f, "120");
  test::WriteBytes(folder / "p.chm", text.Text());
  EXPECT_TRUE(doc->ImportOldProfile((folder / "p.chm").string()));
  // The successful import resets soakWindowPlus to 5.0, so fields the old format lacks do not
  // carry over from the earlier profile.
  EXPECT_EQ(doc->soakWindowPlus, 5.0f);
  EXPECT_EQ(doc->pointCount, 2);
  // 120 s becomes 2.0 minutes.
  EXPECT_FLOAT_EQ(doc->time[1], 2.0f);
  EXPECT_EQ(doc->profilePath, (folder / "p.qcp").string());
  EXPECT_TRUE(prompt.messages.empty());
  // Importing remembers nothing in the settings.
  EXPECT_FALSE(std::filesystem::exists(folder / "chamber.ini") &&
               test::ReadBytes(folder / "chamber.ini").find("Last Chamber Test") != std::string::npos);
}

TEST_F(OldProfileTest, ShortFilesLongLinesAndJunkReadAsTheLayoutSays) {
  // A file that ends inside the durations: the rest reads as empty.
  const std::string truncated = OldFormatText(chm::kDuration, "\n")
                                    .Set(chm::kTempStart, "5")
                                    .Set(chm::kDuration, "30")
                                    .Text();
  doc->ImportOldProfileText({reinterpret_cast<const std::uint8_t*>(truncated.data()), truncated.size()},
                            "t.chm");
  EXPECT_EQ(doc->pointCount, 2);
  EXPECT_EQ(doc->repeatCount, 1);
  EXPECT_EQ(doc->temperature[0], 5.0f);

  // A 100-character line does not push the values after it onto other lines.
  text.Set(chm::kTempStart, std::string(100, '9'));
  text.Set(chm::kTempStart + 1, "7");
  Segment(2, 3.0f, 4.0f, "6");
  Import();
  EXPECT_EQ(doc->temperature[2], 7.0f);
  EXPECT_EQ(doc->pointCount, 6);
  // 6 seconds is 0.1 minute.
  EXPECT_FLOAT_EQ(doc->time[5], 0.1f);

  // The bytes follow a fixed formula, and only the point count's bounds are checked, since any
  // content must still give 1 to 200 points.
  std::string junk(5000, '\0');
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 131 + 7) % 256);
  doc->ImportOldProfileText({reinterpret_cast<const std::uint8_t*>(junk.data()), junk.size()}, "j");
  EXPECT_GE(doc->pointCount, 1);
  EXPECT_LE(doc->pointCount, 200);
}

TEST_F(OldProfileTest, TheImportCommandTakesOnlyChmFilesAndOpenAnyRoutesByEnding) {
  Segment(0, 1.0f, 2.0f, "60");
  test::WriteBytes(folder / "p.chm", text.Text());
  test::WriteBytes(folder / "p.txt", text.Text());
  doc->soakWindowPlus = 12.0f;
  // A name not ending in ".chm" is refused with an error message before anything is read, so the
  // document is left unchanged.
  EXPECT_FALSE(ImportOldProfileCommand(*doc, (folder / "p.txt").string()));
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].text, "Unrecognized file type");
  EXPECT_EQ(prompt.messages[0].caption, "Error");
  EXPECT_EQ(doc->soakWindowPlus, 12.0f);
  EXPECT_TRUE(ImportOldProfileCommand(*doc, (folder / "p.chm").string()));
  EXPECT_EQ(doc->pointCount, 2);

  // Endings are compared without regard to case, and a name with no known ending, even the bare
  // "rsk", is treated as a profile.
  const std::pair<const char*, ChamberFileKind> kinds[] = {
      {"a.qcp", ChamberFileKind::Profile}, {"a.QCD", ChamberFileKind::Data},
      {"a.Chm", ChamberFileKind::OldProfile}, {"a.RSK", ChamberFileKind::OldData},
      {"a.txt", ChamberFileKind::Profile}, {"rsk", ChamberFileKind::Profile}};
  for (const auto& [path, kind] : kinds) EXPECT_EQ(ChamberFileKindOf(path), kind) << path;

  auto other = MakeDoc();
  const OpenResult r = OpenAnyChamberFile(*other, (folder / "p.chm").string());
  EXPECT_TRUE(r.opened);
  EXPECT_TRUE(r.complete);
  EXPECT_FALSE(r.dataFile);
  EXPECT_EQ(r.kind, ChamberFileKind::OldProfile);
  EXPECT_EQ(other->pointCount, 2);
  // A missing file is reported as neither opened nor complete.
  const OpenResult missing = OpenAnyChamberFile(*other, (folder / "gone.qcp").string());
  EXPECT_FALSE(missing.opened);
  EXPECT_FALSE(missing.complete);
}

}  // namespace
}  // namespace kelvora::chamber::testing
