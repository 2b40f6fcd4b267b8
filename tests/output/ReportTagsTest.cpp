// The "[PARAM:" tag handler on a real document: names by letters at positions, channel
// numbers, time formats, rich-text escaping, the profile listing and the status line.
#include <gtest/gtest.h>

#include <string>

#include "chamber/ChamberFixture.h"
#include "output/ReportTags.h"
#include "output/StatusMessage.h"
#include "platform/IniFile.h"

namespace kelvora::output {
namespace {

// Fixture on top of the chamber fixture, which provides `doc` and `folder`; the source points at
// that document and carries a title that "File" falls back to while no data file path is set.
class ReportTags : public chamber::testing::ChamberFixture {
 protected:
  ReportTags() {
    source.doc = doc.get();
    source.title = "Oven.qcp";
  }

  // The value, or "<unknown>" when the handler refuses the name.
  std::string Tag(std::string_view name, ReportStyle style = ReportStyle::PlainText) {
    std::string out = "";
    // A refused name maps to "<unknown>" and whatever the handler wrote is dropped, so a case can
    // tell a refusal from an empty value such as "unitDx".
    return ExpandParamTag(name, source, style, out) ? out : "<unknown>";
  }

  ReportSource source;
};

// The cases show matching by letters at fixed positions rather than whole words: case does not
// matter, and short forms such as "CH12t" or "e" pick the same value as the long names.
TEST_F(ReportTags, NamesByLettersAtTheirPositions) {
  doc->elapsedMinutes = 125.5f;
  MakeProfile(*doc, 3);   // 0 + 1 + 2 minutes
  // Set after MakeProfile, so elapsed is 1.25 minutes: "Elapsed" shows 0:01:15, and remaining is 3
  // minutes × 7 repeats − 1.25 = 19.75 minutes, shown as 0:19:45.
  doc->elapsedMinutes = 1.25f;
  // Channel arrays are indexed from 0, but tags number channels from 1: index 0 is ch1 and index
  // 15 is ch16, while ch0 and ch17 are refused.
  doc->lastTemp[0] = 21.5f;
  doc->lastTemp[11] = -3.0f;
  doc->lastHumidity[1] = 55.0f;
  doc->lastVibRms[15] = 0.25f;
  doc->accumulatedFatigue[2] = 1e-6f;
  doc->lastFatigueRate[2] = 0.5f;
  doc->stopText = "End of Timed Test";
  doc->lastTickText = "Dec 12, 2026 21:40:50";
  doc->profilePath = "/p/Oven.qcp";
  doc->dataFolder = "/data/oven";
  doc->repeatCount = 7;
  // The fraction is dropped, not rounded, so the expected text is "49152".
  doc->sampleRate = 49152.9f;
  doc->profileText2 = "second line";
  // Labels are numbered from 1 like channels: index 0 is Lb1, index 9 is Lb10, and Lb0 is refused.
  chamber::SetFixedText(doc->tempLabels[0], "Product");
  chamber::SetFixedText(doc->vibLabels[9], "Fixture");
  struct Case {
    const char* name;
    std::string expected;
  } cases[] = {
      {"Elapsed", "0:01:15"},
      {"REMAINING", "0:19:45"},   // 3 minutes repeated 7 times, less 1.25
      {"Repeat", "7"},
      {"ch1Temp", "21.5\xB0" "C"},
      {"CH12t", "-3\xB0" "C"},
      {"ch2Humidity", "55% RH"},
      {"ch16Vib", "0.25G"},
      {"ch3Accumulated", "1e-06"},
      {"ch3Fatigue", "0.5"},
      {"ch0t", "<unknown>"},
      {"chxt", "<unknown>"},
      {"ch17t", "<unknown>"},
      {"ch1q", "<unknown>"},
      {"Lb1Temp", "Product"},
      {"Lb10Vib", "Fixture"},
      {"Lb0Temp", "<unknown>"},
      {"Stop", "End of Timed Test"},
      {"Time", "Dec 12, 2026 21:40:50"},
      {"Test", "/p/Oven.qcp"},
      {"File", "Oven.qcp"},
      {"DataDir", "/data/oven"},
      {"Sample", "49152"},
      {"Note2", "second line"},
      {"NoteX", "<unknown>"},
      {"unitTemperature", "\xB0" "C"},
      {"unitDensity", "G\xB2/Hz"},
      {"unitDisplacement", "in"},
      {"unitDx", ""},
      {"unitVelocity", "in/s"},
      {"unitQ", "<unknown>"},
      {"zz", "<unknown>"},
      {"", "<unknown>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Tag(c.name), c.expected) << c.name;

  // With a data file path set, "File" gives that full path instead of the title.
  source.dataFilePath = "/d/run.qcd";
  EXPECT_EQ(Tag("File"), "/d/run.qcd");
}

// Minutes become h:mm:ss. 125.5 minutes is 2 h, 5 min, 30 s; a negative value shows as zero; hours
// do not wrap at 24, so 6000 minutes is 100:00:00.
TEST_F(ReportTags, ElapsedTimeFromWholeMinutesAndSeconds) {
  struct Case {
    float minutes;
    const char* text;
  } cases[] = {{125.5f, "2:05:30"}, {0.0f, "0:00:00"}, {-5.0f, "0:00:00"}, {6000.0f, "100:00:00"}};
  for (const Case& c : cases) {
    doc->elapsedMinutes = c.minutes;
    EXPECT_EQ(Tag("e"), c.text) << c.minutes;
  }
}

// Keys are read from chamber.ini in the fixture's folder. A serial alone gives just the serial, a
// date alone keeps its ", " separator, both give "date, serial", and a channel with no keys gives
// an empty value rather than a refusal.
TEST_F(ReportTags, CalibrationDateAndSerialNumber) {
  const platform::IniFile ini(folder / "chamber.ini");
  ASSERT_TRUE(ini.WriteString("System Calibration", "Serial Number Ch3", "SN-77"));
  ASSERT_TRUE(ini.WriteString("System Calibration", "Cal Date Ch4", "2026-01-02"));
  ASSERT_TRUE(ini.WriteString("System Calibration", "Cal Date Ch5", "2026-03-04"));
  ASSERT_TRUE(ini.WriteString("System Calibration", "Serial Number Ch5", "A1"));
  EXPECT_EQ(Tag("cal3"), "SN-77");
  EXPECT_EQ(Tag("cal4"), "2026-01-02, ");
  EXPECT_EQ(Tag("cal5"), "2026-03-04, A1");
  EXPECT_EQ(Tag("cal19"), "");   // no such keys
  EXPECT_EQ(Tag("cal0"), "<unknown>");
}

TEST_F(ReportTags, RichTextValuesAreEscaped) {
  // Rich text puts a backslash before braces and backslashes and writes the byte above ASCII as a
  // \'B0 hex escape; plain text passes the same bytes unchanged.
  doc->profileText1 = "50{%} \\ 20\xB0" "C";
  EXPECT_EQ(Tag("Note1", ReportStyle::RichText), "50\\{%\\} \\\\ 20\\'B0C");
  EXPECT_EQ(Tag("Note1", ReportStyle::PlainText), doc->profileText1);
  // Escaping stops before the text would pass 255 characters.
  std::string escaped;
  // 200 braces would need 400 characters escaped; 127 escaped braces make 254, and one more pair
  // would pass 255, so that is where escaping stops.
  AppendRichTextEscaped(std::string(200, '{'), escaped);
  EXPECT_EQ(escaped.size(), 254u);
}

// Each set flag adds a clause in a fixed order, the interval in minutes (600 s is 10), the
// overwrite flag in parentheses; with every flag clear the text is "(none)".
TEST_F(ReportTags, SavingPolicyInWords) {
  doc->saveEveryInterval = 1;
  doc->saveIntervalSeconds = 600;
  doc->saveAfterSegment = 1;
  doc->saveAfterTest = 0;
  doc->saveAfterCompression = 1;
  doc->overwriteEverySave = 1;
  EXPECT_EQ(Tag("DataSave"), "every 10 minutes, after each segment, after each data compression (File overwrite every save)");
  doc->saveEveryInterval = doc->saveAfterSegment = doc->saveAfterCompression = doc->overwriteEverySave = 0;
  EXPECT_EQ(Tag("DataSave"), "(none)");
}

TEST_F(ReportTags, ProfileListingRows) {
  // Four segments, the last turned into a loop back to step 1 twice; the two events add two aux
  // label columns to each row, and the loop row has its own line.
  MakeProfile(*doc, 4);
  doc->kind[3] = chamber::kLoop;
  doc->loopFrom[3] = 1;
  doc->loopCount[3] = 2;
  doc->eventCount = 2;
  chamber::SetFixedText(doc->auxLabels[0], "Door");
  chamber::SetFixedText(doc->auxLabels[1], "Fan");
  const std::string listing = Tag("Segments");
  EXPECT_EQ(listing,
            "  1 00:00:00\t 20.0\xB0" "C\t 1.0G\t 40.0% RH\t"
            "    NORM\t 21.0\xB0" "C\t 1.5G\t 41.0% RH\t00:01:00  - Fan\r\n"
            "  2 00:01:00\t 21.0\xB0" "C\t 1.5G\t 41.0% RH\t"
            "    NORM\t 22.0\xB0" "C\t 2.0G\t 42.0% RH\t00:03:00  -  - \r\n"
            "  3 LOOP FROM STEP 1 (2 TIMES)\r\n");
  // Rich text: cells by \tab, rows ended by \par; the edition with the short form.
  source.vendor = 3;
  const std::string rich = Tag("se", ReportStyle::RichText);
  // In rich text the cells are separated by \tab.
  EXPECT_EQ(rich.rfind("  1 00:00:00\\tab  20.0\xB0" "C\\tab     NORM\\tab  21.0", 0), 0u) << rich;
  EXPECT_NE(rich.find("\\par\r\n"), std::string::npos);
}

// The status line goes through DocumentStatusTags to the same parameter handler, so names keep
// their case-insensitive matching and an unknown name becomes the error marker.
TEST_F(ReportTags, StatusLineUsesTheSameHandler) {
  doc->lastTickText = "Dec 12, 2026 21:40:50";
  doc->stopText = "Running Test";
  doc->elapsedMinutes = 2.0f;
  DocumentStatusTags tags(source);
  std::string out;
  output::ExpandStatusTemplate(output::kDefaultStatusTemplate, tags, out);
  EXPECT_EQ(out, "Dec 12, 2026 21:40:50\tRunning Test");
  // The same `out` is reused, and the expected text shows that the expansion replaces its contents
  // rather than adding to them.
  output::ExpandStatusTemplate("[PARAM:elapsed] [PARAM:TIME] [PARAM:nope]", tags, out);
  EXPECT_EQ(out, "0:02:00 Dec 12, 2026 21:40:50 [PARAM:ERROR]");
}

}  // namespace
}  // namespace kelvora::output
