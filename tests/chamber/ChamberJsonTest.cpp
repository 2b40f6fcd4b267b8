// The JSON form: every field out and back, defaults for missing keys, refusals naming
// the key.
#include "ChamberFixture.h"
#include "chamber/ChamberJson.h"
#include "chamber/ChamberJsonStream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace kelvora::chamber::testing {
namespace {

using nlohmann::json;
using ChamberJsonTest = ChamberFixture;

// The profile gets distinct values in every column, then edge values are planted: the off marker,
// a loop count above the signed 32-bit range, an event word with every bit set, and text bytes
// above 0x7F.
TEST_F(ChamberJsonTest, RoundTripThroughJsonKeepsTheProfile) {
  MakeProfile(*doc, 5);
  doc->temperature[2] = kOffMarker;
  doc->loopCount[4] = 4000000000u;
  doc->events[1] = -1;
  doc->profileText1 = "caf\xE9 \xB0" "C";
  SetFixedText(doc->auxLabels[3], "L\xFC" "fter");
  doc->saveEveryInterval = 1;
  const json j = ProfileToJson(*doc);
  // The float off marker is expected to print as -299.9, not as a longer double expansion.
  EXPECT_EQ(j["temperature"][2].dump(), "-299.9");
  // Single bytes above 0x7F in the document's text are expected to come out as two-byte UTF-8
  // sequences in the JSON.
  EXPECT_EQ(j["profileText1"], "caf\xC3\xA9 \xC2\xB0" "C");
  EXPECT_EQ(j["pidSets"].size(), 5u);
  EXPECT_EQ(j["pidSets"][0]["P"], 5.0);
  EXPECT_EQ(j["saveEveryInterval"], true);

  auto copy = MakeDoc();
  // Going through dump and parse makes the read see numbers as they come back from text. An empty
  // message means success, and only the profile part of the two documents is compared.
  ASSERT_EQ(ProfileFromJson(json::parse(j.dump()), *copy), "");
  EXPECT_TRUE(static_cast<const ChamberProfile&>(*copy) == static_cast<const ChamberProfile&>(*doc));
}

// Only pointCount, time and temperature are given, so the other columns keep the fresh document's
// values (humidity[1] stays 50). totalMinutes is worked out again from the read times: 0 + 5
// minutes.
TEST_F(ChamberJsonTest, MissingKeysKeepTheDefaults) {
  ASSERT_EQ(ProfileFromJson(json::parse(R"({"pointCount":2,"time":[0,5],"temperature":[1,2]})"), *doc), "");
  EXPECT_EQ(doc->pointCount, 2);
  EXPECT_FLOAT_EQ(doc->temperature[1], 2.0f);
  EXPECT_FLOAT_EQ(doc->humidity[1], 50.0f);
  EXPECT_EQ(doc->repeatCount, 1);
  EXPECT_DOUBLE_EQ(doc->totalMinutes, 5.0);
}

// A JSON text and the exact message its read must return.
struct RefusalCase {
  const char* json;
  const char* message;
};

class JsonRefusalTest : public ChamberFixture, public ::testing::WithParamInterface<RefusalCase> {};

// A refused read leaves the document as it was, with the fresh document's one point and first
// temperature.
TEST_P(JsonRefusalTest, NamesTheKeyAndChangesNothing) {
  const float before = doc->temperature[0];
  EXPECT_EQ(ProfileFromJson(json::parse(GetParam().json), *doc), GetParam().message);
  EXPECT_FLOAT_EQ(doc->temperature[0], before);
  EXPECT_EQ(doc->pointCount, 1);
}

// Array lengths are checked against the pointCount in force, which is the document's own 1 when
// the text gives none, so two temperatures are refused. Messages name the key with index and
// member, as in pidSets[4].I, and the four empty PID objects before it pass.
INSTANTIATE_TEST_SUITE_P(
    Keys, JsonRefusalTest,
    ::testing::Values(
        RefusalCase{R"([1,2])", "the JSON text is not an object"},
        RefusalCase{R"({"pointCount":0})", "'pointCount': value 0 is outside 1..200"},
        RefusalCase{R"({"pointCount":"3"})", "'pointCount': expected an integer"},
        RefusalCase{R"({"temperature":[1,2]})", "'temperature': expected an array of 1 entries"},
        RefusalCase{R"({"temperature":[5], "kind":[7]})", "'kind[0]': value 7 is outside 0..6"},
        RefusalCase{R"({"pidSet":[-1]})", "'pidSet[0]': value -1 is outside 0..4"},
        RefusalCase{R"({"loopCount":[18446744073709551615]})",
                    "'loopCount[0]': value 18446744073709551615 is outside 0..4294967295"},
        RefusalCase{R"({"time":[-1]})", "'time[0]': value -1 is outside the allowed range"},
        RefusalCase{R"({"repeatCount":1001})", "'repeatCount': value 1001 is outside 1..1000"},
        RefusalCase{R"({"tempHighLimit":10000})", "'tempHighLimit': value 10000 is outside the allowed range"},
        RefusalCase{R"({"pidSets":[{},{},{},{},{"I":"x"}]})", "'pidSets[4].I': expected a number"},
        RefusalCase{R"({"blockLength":5000})", "'blockLength': value 5000 is not a power of two"},
        RefusalCase{R"({"saveAfterTest":2})", "'saveAfterTest': value 2 is outside 0..1"},
        RefusalCase{R"({"dataFolder":7})", "'dataFolder': expected a text"},
        RefusalCase{R"({"tempLabels":["a very long label text"]})",
                    "'tempLabels[0]': text longer than 19 characters"}));

// recordTime has one entry per record. The per-channel columns hold one array per channel (16
// temperature, 8 humidity, 16 vibration), each with recordCount entries.
TEST_F(ChamberJsonTest, RecordsCarryRecordCountEntries) {
  doc->recordCount = 3;
  doc->recordTime[2] = 0.5f;
  doc->recordTemp[15][1] = kOffMarker;
  const json j = RecordsToJson(*doc);
  EXPECT_EQ(j["recordCount"], 3);
  EXPECT_EQ(j["recordTime"].size(), 3u);
  EXPECT_EQ(j["recordTemp"].size(), 16u);
  EXPECT_EQ(j["recordHumidity"].size(), 8u);
  EXPECT_EQ(j["recordVibRms"].size(), 16u);
  EXPECT_EQ(j["recordFatigueRate"][15].size(), 3u);
  EXPECT_EQ(j["recordTemp"][15][1].dump(), "-299.9");
}


// The streamed form prints what the tree prints, byte for byte: no records, a few with
// values of every kind (whole, fraction, off marker, tiny, huge, not a number), and the
// profile fields around them.
TEST_F(ChamberJsonTest, StreamedRecordsPrintExactlyAsTheTree) {
  for (int count : {0, 1, 4}) {
    doc->recordCount = count;
    // The index offsets give each column a different order of kinds. For record 0 the temperatures
    // get 0.1, humidity channel 3 gets 3.4e38 and the fatigue rate gets NaN.
    const float values[] = {20.0f, 0.1f, kOffMarker, 1e-7f, 3.4e38f, std::numeric_limits<float>::quiet_NaN()};
    for (int i = 0; i < count; ++i) {
      doc->recordTime[i] = 0.0167f * static_cast<float>(i);
      for (auto& a : doc->recordTemp) a[i] = values[(i + 1) % 6];
      doc->recordHumidity[3][i] = values[(i + 4) % 6];
      doc->recordFatigueRate[15][i] = values[(i + 5) % 6];
    }
    json head = ProfileToJson(*doc);
    head["complete"] = true;
    head["messages"] = json::array({{{"caption", "Notice"}, {"text", "two\nlines"}}});
    json tree = head;
    tree.update(RecordsToJson(*doc));
    // The tree with the records merged in, printed with a two-space indent and a closing newline,
    // is the reference the stream must equal.
    const std::string expected = tree.dump(2) + "\n";

    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    ASSERT_TRUE(WriteJsonWithRecords(out, head, *doc));
    std::fclose(out);
    const std::string streamed(text, size);
    std::free(text);
    // On a mismatch, the first differing byte is found, and an 80-byte window starting 40 bytes
    // before it is printed from both texts.
    const auto diverges = std::mismatch(streamed.begin(), streamed.end(), expected.begin(), expected.end());
    const auto at = static_cast<std::size_t>(diverges.first - streamed.begin());
    EXPECT_TRUE(streamed == expected) << "with " << count << " records, from byte " << at << ": "
                                      << streamed.substr(at > 40 ? at - 40 : 0, 80) << " | expected "
                                      << expected.substr(at > 40 ? at - 40 : 0, 80);
  }
}

}  // namespace
}  // namespace kelvora::chamber::testing
