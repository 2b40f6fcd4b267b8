// Writing and reading chamber files: round trips, version rules, damaged files.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "ChamberFileBytes.h"
#include "ChamberFixture.h"
#include "analysis/AnalysisState.h"
#include "chamber/VibrationRecompute.h"
#include "platform/IniFile.h"
#include "support/TempFolder.h"

namespace kelvora::chamber::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Every profile field away from its default, including off markers.
void FillEveryField(CChamberDoc& d) {
  // Seven points, so each per-point array has values past the default single point.
  d.pointCount = 7;
  for (int k = 0; k < 7; ++k) {
    d.time[k] = 1.5f * k;
    // Each of temperature, humidity and vibration has one off marker, at a different point.
    d.temperature[k] = k == 3 ? kOffMarker : -40.0f + 11.25f * k;
    d.deviation[k] = 0.5f + k;
    d.humidity[k] = k == 4 ? kOffMarker : 20.0f + k;
    d.vibration[k] = k == 5 ? kOffMarker : 0.25f * k;
    // Point 0 gets the sign bit set, a negative int32; later points shift it right through the
    // word.
    d.events[k] = static_cast<std::int32_t>(0x80000001u >> k);
    d.kind[k] = k % 7;
    d.loopCount[k] = 3u + k;
    d.loopFrom[k] = k / 2;
    d.pidSet[k] = 4 - k % 5;
    SetFixedText(d.vibTestName[k], "/tests/vib" + std::to_string(k) + ".qsp");
  }
  d.repeatCount = 3;
  d.controlLoop = 0;
  d.soakWindowMinus = 1.5f;
  d.soakWindowPlus = 2.5f;
  for (int s = 0; s < kPidSetCount; ++s) d.pidSets[s] = {1.0f + s, 0.1f * s, 0.01f * s};
  d.tempLowLimit = -70.0f;
  d.tempHighLimit = 180.0f;
  d.humidityHighLimit = 95.0f;
  d.vibHighLimit = 30.0f;
  d.reservedLimits = {1.0f, 2.0f, 3.0f, 4.0f};
  d.saveIntervalSeconds = 120;
  d.saveEveryInterval = 1;
  d.saveAfterSegment = 0;
  d.saveAfterTest = 0;
  d.saveAfterCompression = 0;
  d.promptForDataFile = 1;
  // Bytes above 127 check that texts travel byte for byte.
  d.dataFolder = "/data/caf\xE9";
  d.profileText1 = "first";
  d.profileText2 = "second \xB0";
  d.profileText3 = "third";
  d.sampleRate = 25600.0f;
  d.acquisitionMode = 3;
  d.blockLength = 8192;
  d.histogramBins = 101;
  d.fatigueExponent = 6.5f;
  d.fatigueOption = 1;
  d.psdAveraging = 40;
  d.bandLow = 20.0f;
  d.bandHigh = 2000.0f;
  d.editorSelection = 2;
  d.controllerKind = 10;
  SetFixedText(d.tempLabels[5], "Lid");
  SetFixedText(d.vibLabels[1], "Table");
  SetFixedText(d.humidityLabels[2], "Hum3");
  SetFixedText(d.auxLabels[31], "Door");
  d.tempInUse = {1, 1, 0, 1};
  // Brace initialisation zeroes the channels not listed.
  d.vibInUse = {1, 0, 1};
  d.vibFlags2 = {0, 1};
  for (int c = 0; c < kTempChannels; ++c) d.lastTemp[c] = 20.0f + c;
  for (int c = 0; c < kHumidityChannels; ++c) d.lastHumidity[c] = 30.0f + c;
  for (int c = 0; c < kVibChannels; ++c) {
    d.lastVibRms[c] = 0.1f * c;
    d.lastVelocity[c] = 0.2f * c;
    d.lastDisplacement[c] = 0.3f * c;
    d.lastFatigueRate[c] = 0.4f * c;
    d.accumulatedFatigue[c] = 0.5f * c;
  }
  d.lastVibController = 2.75f;
  for (int i = 0; i < kGraphSettingsSize; ++i) d.graphSettings[i] = static_cast<std::uint8_t>(i * 7);
}

class ChamberFileTest : public ChamberFixture {
 protected:
  // The span overload reads straight from memory; it returns true only for a complete read.
  bool Load(CChamberDoc& d, const Bytes& bytes) { return d.Serialize(std::span(bytes)); }
  Bytes ProfileBytes() { return doc->BuildProfileFile(); }
};

// 'a'+'b'+'c' = 97+98+99 = 294, less one gives 293. An empty span gives the bare -1. Bytes count
// as signed: 0xFF is -1 and 0x80 is -128, so -129-1 = -130.
TEST(ChamberChecksum, SumsSignedBytesMinusOne) {
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(file::Checksum(abc), 293);
  EXPECT_EQ(file::Checksum({}), -1);
  const std::uint8_t high[] = {0xFF, 0x80};   // -1 + -128
  EXPECT_EQ(file::Checksum(high), -130);
}

// Every way of summing this machine runs agrees with a byte-at-a-time sum at every
// length around their block sizes, from any start (sections lie anywhere in a buffer),
// and copies the bytes exactly when asked to.
TEST(ChamberChecksum, BlockedSumsMatchTheBytewiseSumAtEveryLength) {
  // A repeating byte pattern covering both signs, so signed summing matters.
  std::vector<std::uint8_t> bytes(600);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 97 + 13);
  // Each variant returns the plain byte sum as 64 bits and, given a destination, also copies the
  // bytes there; the check drops one in 32 bits to match Checksum.
  const auto variants = file::detail::SumVariants();
  ASSERT_GE(variants.size(), 1u);
  std::vector<std::uint8_t> copy(bytes.size() + 8);
  // Starts 1 and 7 put the data off any alignment the wide sums might rely on.
  for (std::size_t start : {0, 1, 7}) {
    for (std::size_t n = 0; start + n <= bytes.size(); ++n) {
      std::int32_t expected = -1;
      for (std::size_t i = 0; i < n; ++i) expected += static_cast<std::int8_t>(bytes[start + i]);
      const std::span<const std::uint8_t> data(bytes.data() + start, n);
      ASSERT_EQ(file::Checksum(data), expected) << n << " bytes from " << start;
      for (std::size_t v = 0; v < variants.size(); ++v) {
        ASSERT_EQ(static_cast<std::int32_t>(static_cast<std::uint32_t>(variants[v](data.data(), n, nullptr)) - 1u),
                  expected)
            << "way " << v << ", " << n << " bytes from " << start;
        // 0xEE around the copy at offset 3 shows a write one byte before or past the n copied.
        std::fill(copy.begin(), copy.end(), std::uint8_t{0xEE});
        const std::uint64_t sum = variants[v](data.data(), n, copy.data() + 3);
        ASSERT_EQ(static_cast<std::int32_t>(static_cast<std::uint32_t>(sum) - 1u), expected) << "way " << v;
        ASSERT_TRUE(std::equal(data.begin(), data.end(), copy.begin() + 3)) << "way " << v << ", " << n << " bytes";
        ASSERT_EQ(copy[2], 0xEE);
        ASSERT_EQ(copy[3 + n], 0xEE) << "way " << v << " wrote past " << n << " bytes";
      }
    }
  }
  // All bytes at the top of the range: the wide sums do not overflow early.
  const std::vector<std::uint8_t> high(1 << 20, 0x7F);
  // 2^20 bytes of 127 sum to 133169152, which must come back exact.
  for (const auto& variant : variants) EXPECT_EQ(variant(high.data(), high.size(), nullptr), 127u * (1u << 20));
}

// A section taken in pieces, some copied and some summed in place, has the checksum of
// the whole.
TEST(ChamberChecksum, PiecesAddUpToTheWhole) {
  // Pieces of 1000, 2999 and 1001 bytes cover all 5000; Checksum subtracts the one only once for
  // the whole.
  std::vector<std::uint8_t> bytes(5000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + 200);
  std::vector<std::uint8_t> copy(bytes.size());
  file::SectionSum sum;
  sum.Add(std::span(bytes).first(1000));
  sum.CopyAndAdd(copy.data() + 1000, std::span(bytes).subspan(1000, 2999));
  sum.Add(std::span(bytes).subspan(3999));
  EXPECT_EQ(sum.Checksum(), file::Checksum(bytes));
  EXPECT_TRUE(std::equal(bytes.begin() + 1000, bytes.begin() + 3999, copy.begin() + 1000));
}

TEST_F(ChamberFileTest, ProfileRoundTripKeepsEveryField) {
  FillEveryField(*doc);
  const Bytes bytes = ProfileBytes();
  auto copy = MakeDoc();
  ASSERT_TRUE(Load(*copy, bytes));
  EXPECT_TRUE(prompt.messages.empty());
  // Humidity and aux labels travel in data files only.
  copy->humidityLabels = doc->humidityLabels;
  copy->auxLabels = doc->auxLabels;
  const ChamberProfile& want = *doc;
  const ChamberProfile& got = *copy;
  EXPECT_TRUE(want == got);
  // Point 3 was set to the off marker; it reads back as -299.9.
  EXPECT_FLOAT_EQ(copy->temperature[3], -299.9f);
  EXPECT_EQ(copy->dataFolder, "/data/caf\xE9");
  EXPECT_EQ(copy->tempInUse[2], 0);
  EXPECT_EQ(copy->tempInUse[3], 1);
  // The controller's own channels (two here) and humidity channel 1 are always in use.
  doc->tempInUse = {0, 0, 1};
  doc->humidityInUse = {0, 1};
  ASSERT_TRUE(Load(*copy, ProfileBytes()));
  EXPECT_EQ(copy->tempInUse, (std::array<std::uint8_t, kTempChannels>{1, 1, 1}));
  EXPECT_EQ(copy->humidityInUse, (std::array<std::uint8_t, kHumidityChannels>{1, 1}));
}

TEST_F(ChamberFileTest, DataFileRoundTripKeepsRecordsDemandAndRunFields) {
  FillEveryField(*doc);
  doc->BuildDemandCurve();
  doc->recordCapacity = 4600;
  doc->recordCount = 5;
  for (int i = 0; i < 5; ++i) {
    doc->recordTime[i] = 0.5f * i;
    doc->recordVibController[i] = 1.0f + i;
    // An off marker inside the records must come back unchanged.
    doc->recordTemp[3][i] = i == 2 ? kOffMarker : 25.0f + i;
    doc->recordHumidity[0][i] = 50.0f + i;
    doc->recordVibRms[2][i] = 0.01f * i;
    doc->recordFatigueRate[2][i] = 0.02f * i;
  }
  for (int i = 0; i < doc->blockLength; ++i) doc->vibBlock[2][i] = static_cast<float>(i % 13);
  for (int i = 0; i < doc->blockLength / 2; ++i) doc->spectrum[0][i] = static_cast<float>(i % 7);
  doc->auxTableSize = 2;
  doc->auxTableColumn1 = {1, 2, 3};
  doc->auxTableColumn2 = {4, 5, 6};
  doc->elapsedMinutes = 1.25f;
  doc->currentSegment = 2;
  // 4102444800 is above INT32_MAX, so it survives only in a form wider than the four-byte signed
  // start time tested further down.
  doc->runStartTime = 4102444800LL;   // beyond 32 bits
  doc->stopText = "End of Timed Test";
  doc->lastTickText = "Dec 08, 2026 13:42:00";
  doc->profilePath = "/profiles/p.qcp";
  const Bytes bytes = doc->BuildDataFile();

  auto copy = MakeDoc();
  ASSERT_TRUE(Load(*copy, bytes));
  EXPECT_TRUE(copy->lastLoad().dataFile);
  const ChamberProfile& want = *doc;
  const ChamberProfile& got = *copy;
  EXPECT_TRUE(want == got);
  EXPECT_EQ(copy->recordCount, 5) << "the last record is kept";
  EXPECT_EQ(copy->recordCapacity, 4600);
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(copy->recordTime[i], 0.5f * i);
    EXPECT_FLOAT_EQ(copy->recordVibController[i], 1.0f + i);
    EXPECT_FLOAT_EQ(copy->recordTemp[3][i], doc->recordTemp[3][i]);
    EXPECT_FLOAT_EQ(copy->recordHumidity[0][i], 50.0f + i);
    EXPECT_FLOAT_EQ(copy->recordVibRms[2][i], 0.01f * i);
    EXPECT_FLOAT_EQ(copy->recordFatigueRate[2][i], 0.02f * i);
  }
  EXPECT_EQ(copy->demand.count, doc->demand.count);
  // Four bytes per float, over the demand count only.
  EXPECT_EQ(std::memcmp(copy->demand.temperature.data(), doc->demand.temperature.data(),
                        4 * doc->demand.count), 0);
  EXPECT_EQ(std::memcmp(copy->demand.time.data(), doc->demand.time.data(), 4 * doc->demand.count), 0);
  EXPECT_FLOAT_EQ(copy->vibBlock[2][12], 12.0f);
  EXPECT_FLOAT_EQ(copy->spectrum[0][6], 6.0f);
  EXPECT_EQ(copy->auxTableSize, 2);
  EXPECT_FLOAT_EQ(copy->auxTableColumn2[2], 6.0f);
  EXPECT_FLOAT_EQ(copy->elapsedMinutes, 1.25f);
  EXPECT_EQ(copy->currentSegment, 2);
  EXPECT_EQ(copy->runStartTime, 4102444800LL);
  EXPECT_EQ(copy->stopText, "End of Timed Test");
  EXPECT_EQ(copy->lastTickText, "Dec 08, 2026 13:42:00");
  EXPECT_EQ(copy->profilePath, "/profiles/p.qcp");
  EXPECT_EQ(FixedText(copy->auxLabels[31]), "Door");
}

// A read over a document that held longer records leaves none of them behind: arrays the
// file writes keep only its values, the others (and one whose section is damaged) are
// cleared over the old extent.
TEST_F(ChamberFileTest, ReadOverLongerRecordsLeavesNoneOfThemBehind) {
  // The file holds 5 records within a capacity of 4600.
  doc->recordCapacity = 4600;
  doc->recordCount = 5;
  for (int i = 0; i < 5; ++i) {
    doc->recordTime[i] = 0.5f * i;
    doc->recordTemp[0][i] = 25.0f + i;
    doc->recordTemp[1][i] = 35.0f + i;
  }
  for (const bool damaged : {false, true}) {
    RawFile f = Split(doc->BuildDataFile());
    // With its checksum off by one, temperature channel 1 is refused and the read as a whole
    // fails.
    if (damaged) f.Find(file::kRecordTempBase + 1)->checksumDelta = 1;
    auto old = MakeDoc();
    // 30000 records of 9.0 on every temperature and vibration channel, more than the file's
    // capacity.
    old->recordCapacity = 30000;
    old->recordCount = 30000;
    for (int i = 0; i < 30000; ++i) {
      for (auto& a : old->recordTemp) a[i] = 9.0f;
      for (auto& a : old->recordVibRms) a[i] = 9.0f;
      old->recordTime[i] = 9.0f;
    }
    for (int i = 0; i < old->blockLength; ++i) old->vibBlock[9][i] = 9.0f;
    for (int i = 0; i < old->blockLength / 2; ++i) old->spectrum[9][i] = 9.0f;
    // Load returns true only when no section was damaged.
    EXPECT_EQ(Load(*old, Join(f)), !damaged);
    auto cleared = [](const auto& a, int from, int to) {
      return std::all_of(a.data() + from, a.data() + to, [](float v) { return v == 0.0f; });
    };
    EXPECT_FLOAT_EQ(old->recordTemp[0][4], 29.0f) << damaged;
    // Record 4 is 29.0; slots up to the capacity of 4600 repeat it, and past that the old extent
    // is zeroed.
    EXPECT_FLOAT_EQ(old->recordTemp[0][4599], 29.0f) << "filled forward";
    EXPECT_TRUE(cleared(old->recordTemp[0], 4600, 30000)) << damaged;
    // The value arrives only when its section's checksum holds; a refused channel is zeroed over
    // all 30000.
    EXPECT_EQ(old->recordTemp[1][4] == 39.0f, !damaged);
    if (damaged) {
      EXPECT_TRUE(cleared(old->recordTemp[1], 0, 30000));
    }
    // Channels the file never wrote are zeroed over the old extent, as are old waveform and
    // spectrum blocks.
    EXPECT_TRUE(cleared(old->recordTemp[9], 0, 30000)) << damaged;
    EXPECT_TRUE(cleared(old->recordVibRms[12], 0, 30000)) << damaged;
    EXPECT_TRUE(cleared(old->vibBlock[9], 0, old->blockLength)) << damaged;
    EXPECT_TRUE(cleared(old->spectrum[9], 0, old->blockLength / 2)) << damaged;
  }
}

// Reading a file and writing it again must not lose or add a record.
TEST_F(ChamberFileTest, SaveAndLoadCyclesKeepEveryRecord) {
  doc->recordCount = 3;
  for (int i = 0; i < 3; ++i) doc->recordTime[i] = 1.0f + i;
  auto a = MakeDoc();
  ASSERT_TRUE(Load(*a, doc->BuildDataFile()));
  auto b = MakeDoc();
  ASSERT_TRUE(Load(*b, a->BuildDataFile()));
  EXPECT_EQ(b->recordCount, 3);
  EXPECT_FLOAT_EQ(b->recordTime[2], 3.0f);
}

TEST_F(ChamberFileTest, FourByteStartTimeIsSigned32Bits) {
  RawFile f = Split(doc->BuildDataFile());
  RawSection* s = f.Find(file::kRunStartTime);
  ASSERT_NE(s, nullptr);
  // Little-endian FE FF FF FF is -2, read as signed.
  s->data = {0xFE, 0xFF, 0xFF, 0xFF};   // -2
  ASSERT_TRUE(Load(*doc, Join(f)));
  EXPECT_EQ(doc->runStartTime, -2);
  s->data = {1, 2, 3};
  // Three bytes is neither accepted length; the message gives the stored length first.
  EXPECT_FALSE(Load(*doc, Join(f)));
  EXPECT_EQ(prompt.messages.back().text,
            "Profile data is corrupt\nInvalid section length\nSection: 0x43746190\nLength: 3/8");
}

struct HeaderCase {
  const char* name;
  std::size_t size;   // bytes kept from the start (0 = all)
  std::int32_t magic;
  std::int32_t type;
  std::uint16_t version;
  bool complete;
  std::vector<std::string> texts;
};

class HeaderRuleTest : public ChamberFixture, public ::testing::WithParamInterface<HeaderCase> {};

// The header fields are set before Join, so sections and checksums stay valid and only the header
// is tested.
TEST_P(HeaderRuleTest, GivesItsMessage) {
  const HeaderCase& c = GetParam();
  RawFile f = Split(doc->BuildProfileFile());
  f.magic = c.magic;
  f.type = c.type;
  f.version = c.version;
  Bytes bytes = Join(f);
  // 9 bytes stops one short of the 10-byte header.
  if (c.size) bytes.resize(c.size);
  auto copy = MakeDoc();
  EXPECT_EQ(copy->Serialize(bytes), c.complete);
  EXPECT_EQ(Texts(), c.texts);
  for (const auto& m : prompt.messages) {
    EXPECT_EQ(m.caption, "Error");
    EXPECT_TRUE(m.topmost);
  }
}

const std::string kNewer =
    "Chamber file version number is newer than application version number\nSome parameters may "
    "be lost in translation.";

// Below 0x200 and at 0x400 the read is refused; a slightly newer version is read with a warning
// and still counts as complete; a data type header reads without any message.
INSTANTIATE_TEST_SUITE_P(
    Versions, HeaderRuleTest,
    ::testing::Values(
        HeaderCase{"short", 9, file::kMagic, file::kTypeProfile, 0x300, false,
                   {"Chamber file is corrupt\nMissing magic number"}},
        HeaderCase{"magic", 0, 201239, file::kTypeProfile, 0x300, false,
                   {"Chamber file is corrupt\nInvalid magic number"}},
        HeaderCase{"type", 0, file::kMagic, 0x436F7251, 0x300, false,
                   {"Chamber file is corrupt\nInvalid magic number"}},
        HeaderCase{"old", 0, file::kMagic, file::kTypeProfile, 0x1FF, false,
                   {"Chamber file is corrupt\nInvalid file version number"}},
        HeaderCase{"v4", 0, file::kMagic, file::kTypeProfile, 0x400, false,
                   {"This Chamber file can be read only with version 4 and highter"}},
        HeaderCase{"newer", 0, file::kMagic, file::kTypeProfile, 0x301, true, {kNewer}},
        HeaderCase{"data", 0, file::kMagic, file::kTypeData, 0x300, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Three unknown sections in one file give one warning, so two files give two.
TEST_F(ChamberFileTest, UnknownSectionsWarnOncePerFile) {
  RawFile f = Split(ProfileBytes());
  RawSection unknown{0x12345678, Bytes(100, 0x41)};
  f.sections.insert(f.sections.begin() + 2, unknown);
  f.sections.insert(f.sections.begin() + 5, unknown);
  f.sections.insert(f.sections.end() - 1, unknown);
  const Bytes bytes = Join(f);
  for (int file = 0; file < 2; ++file) {
    auto copy = MakeDoc();
    EXPECT_TRUE(copy->Serialize(bytes));
  }
  ASSERT_EQ(prompt.messages.size(), 2u) << "one warning for each file";
  EXPECT_EQ(prompt.messages[0].text,
            "Unrecognized section in Chamber file\nThis warning is not fatal,\nbut may indicate "
            "more serious problems.");
  EXPECT_EQ(prompt.messages[0].caption, "Warning");
}

TEST_F(ChamberFileTest, HugeOrNegativeUnknownSectionsEndTheRead) {
  // 0x100001 is one byte over 1 MiB; -12 and INT32_MIN are negative. Each ends the read instead of
  // being skipped.
  for (std::int32_t length : {0x100001, -12, INT32_MIN}) {
    RawFile f = Split(ProfileBytes());
    RawSection unknown{0x12345678, Bytes(16, 0)};
    unknown.lengthSet = true;
    unknown.lengthOverride = length;
    f.sections.insert(f.sections.begin() + 3, unknown);
    auto copy = MakeDoc();
    EXPECT_FALSE(copy->Serialize(Join(f))) << length;
    // The refused read leaves the fresh document's single point.
    EXPECT_EQ(copy->pointCount, 1);
  }
}

// A damaged section gives its own message naming the section, and the read fails.
struct DamageCase {
  const char* name;
  std::int32_t tag;
  int checksumDelta;
  int lengthOverride;   // 0: keep
  int truncateBy;       // bytes cut from the end of the file's data, 0: keep
  std::string text;
};

class DamageTest : public ChamberFixture, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamageTest, GivesItsMessage) {
  const DamageCase& c = GetParam();
  RawFile f = Split(doc->BuildProfileFile());
  RawSection* s = f.Find(c.tag);
  ASSERT_NE(s, nullptr);
  s->checksumDelta = c.checksumDelta;
  if (c.lengthOverride) {
    s->lengthSet = true;
    s->lengthOverride = c.lengthOverride;
  }
  Bytes bytes = Join(f);
  if (c.truncateBy) {
    // Cut the file inside this section's data.
    std::size_t pos = 10;
    for (const auto& sec : f.sections) {
      if (sec.tag == c.tag) break;
      pos += 12 + sec.data.size();
    }
    // Ends the file truncateBy bytes short of this section's end: graph settings of 356 bytes cut
    // by 100 leave 256, as its message shows.
    bytes.resize(pos + 12 + s->data.size() - static_cast<std::size_t>(c.truncateBy));
  }
  auto copy = MakeDoc();
  EXPECT_FALSE(copy->Serialize(bytes));
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].text, c.text);
  EXPECT_EQ(prompt.messages[0].caption, "Error");
}

// The checksum message gives the sum of the data, then the stored sum, in hex: delta +1 gives 0/1
// and delta -1 gives 60/5f. Length messages give the stored length, then the expected one. The
// 48-byte units section, accepted in older versions, is refused at the current one.
INSTANTIATE_TEST_SUITE_P(
    Sections, DamageTest,
    ::testing::Values(
        DamageCase{"checksum", file::kControlLoop, 1, 0, 0,
                   "Profile data is corrupt\nInvalid checksum\nSection: 0x436f7270\nChecksum: 0/1"},
        DamageCase{"checksumPoints", file::kTemperature, -1, 0, 0,
                   "Profile data is corrupt\nInvalid checksum\nSection: 0x436f7253\nChecksum: "
                   "60/5f"},
        DamageCase{"length", file::kSavePolicy, 0, 12, 0,
                   "Profile data is corrupt\nInvalid section length\nSection: 0x436f726b\nLength: 12/16"},
        DamageCase{"negativeLength", file::kTime, 0, -4, 0,
                   "Profile data is corrupt\nInvalid section length\nSection: 0x436f7252\nLength: -4/4"},
        DamageCase{"truncated", file::kGraphSettings, 0, 0, 100,
                   "Profile data is corrupt\nIncomplete file read operation\nSection: 0x436f7264\nLength: 256/356"},
        DamageCase{"factors", file::kUnitFactors, 0, 48, 0,
                   "Profile data is corrupt\nInvalid section length\nSection: 0x436f7269\nLength: 48/56"}),
    [](const auto& info) { return std::string(info.param.name); });

// Counts in the sizes section outside their ranges refuse the file.
struct SizesCase {
  const char* name;
  int offset;
  std::int32_t value;
  std::string text;
  bool topmost;
};

class SizesTest : public ChamberFixture, public ::testing::WithParamInterface<SizesCase> {};

TEST_P(SizesTest, RefusesTheFile) {
  const SizesCase& c = GetParam();
  RawFile f = Split(doc->BuildDataFile());
  // Offset is a byte position in the sizes section: 0 demand samples, 12 temperature, 16 humidity,
  // 20 spectrum, 24 aux, 28 points, 68 records.
  Poke(f.Find(file::kSizes)->data, c.offset, c.value);
  f.type = file::kTypeData;
  auto copy = MakeDoc();
  EXPECT_FALSE(copy->Serialize(Join(f)));
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].text, c.text);
  EXPECT_EQ(prompt.messages[0].caption, "Error");
  EXPECT_EQ(prompt.messages[0].topmost, c.topmost);
  // A refused file never leaves the document with no points.
  EXPECT_GE(copy->pointCount, 1);
}

// Zero points and 201 both give the segments message; only the aux count's message is not shown
// topmost.
INSTANTIATE_TEST_SUITE_P(
    Counts, SizesTest,
    ::testing::Values(
        SizesCase{"noPoints", 28, 0, "Unable to read Chamber file\nIt claims to contain too many segments", true},
        SizesCase{"points", 28, 201, "Unable to read Chamber file\nIt claims to contain too many segments", true},
        SizesCase{"temp", 12, 17, "Unable to read chamber file\nIt claims to contain too many temperature channels", true},
        SizesCase{"humidity", 16, 9, "Unable to read chamber file\nIt claims to contain too many humidity channels", true},
        SizesCase{"spectrum", 20, 0, "Unable to read chamber file\nIt claims to contain too many spectrum channels", true},
        SizesCase{"aux", 24, 33, "Unable to read chamber file\nIt claims to contain too many aux channels", false},
        SizesCase{"demand", 0, 32768, "Unable to read chamber file\nIt claims to contain too many demand samples", true},
        SizesCase{"negativeDemand", 0, -5, "Unable to read chamber file\nIt claims to contain too many demand samples", true},
        SizesCase{"records", 68, 0x7FFFFFFF, "Unable to read chamber file\nIt claims to contain too many records", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChamberFileTest, SectionsBeforeTheSizesFailTheirLengthCheck) {
  RawFile f = Split(ProfileBytes());
  // Moved ahead of the sizes section, time is checked against an expected length of -4 and
  // refused, and the document keeps its single point.
  RawSection time = *f.Find(file::kTime);
  f.Remove(file::kTime);
  f.sections.insert(f.sections.begin(), time);
  EXPECT_FALSE(doc->Serialize(Join(f)));
  EXPECT_EQ(Texts(), std::vector<std::string>{
                         "Profile data is corrupt\nInvalid section length\nSection: 0x436f7252\nLength: 4/-4"});
  EXPECT_EQ(doc->pointCount, 1);
}

TEST_F(ChamberFileTest, SectionsAfterTheSizesMayComeInAnyOrder) {
  FillEveryField(*doc);
  doc->recordCount = 2;
  doc->recordTime[1] = 1.0f;
  RawFile f = Split(doc->BuildDataFile());
  // Reversing everything between puts every other section in the opposite of the writer's order.
  std::reverse(f.sections.begin() + 1, f.sections.end() - 1);   // sizes first, end marker last
  auto copy = MakeDoc();
  ASSERT_TRUE(copy->Serialize(Join(f))) << ::testing::PrintToString(Texts());
  EXPECT_TRUE(static_cast<const ChamberProfile&>(*copy) == static_cast<const ChamberProfile&>(*doc));
  EXPECT_EQ(copy->recordCount, 2);
}

TEST_F(ChamberFileTest, TruncatedFilesAreNeverComplete) {
  MakeProfile(*doc, 4);
  const Bytes bytes = ProfileBytes();
  auto copy = MakeDoc();
  // Sizes step by 7 bytes up to one short of the whole file; each cut fails with at most one
  // message and keeps at least one point.
  for (std::size_t size = 0; size < bytes.size(); size += 7) {
    prompt.messages.clear();
    EXPECT_FALSE(copy->Serialize(std::span(bytes.data(), size))) << size;
    EXPECT_LE(prompt.messages.size(), 1u) << size;
    EXPECT_GE(copy->pointCount, 1);
  }
}

TEST_F(ChamberFileTest, FileWithoutSizesIsNeverAProfile) {
  RawFile f = Split(ProfileBytes());
  // Without sizes the read ends incomplete and silently, and the point count stays 1.
  f.Remove(file::kSizes);
  // Its per-point sections now fail their length check; drop them to reach the end.
  for (auto tag : {file::kTime, file::kTemperature, file::kHumidity, file::kVibration, file::kEvents,
                   file::kKind, file::kLoopCount, file::kLoopFrom, file::kPidSet, file::kVibTestName,
                   file::kLastVibRms, file::kLastVelocity, file::kLastDisplacement, file::kLastFatigueRate,
                   file::kAccumulatedFatigue, file::kLastTemp, file::kLastHumidity, file::kTempInUse,
                   file::kHumidityInUse, file::kVibInUse, file::kVibFlags2, file::kTempLabels,
                   file::kVibLabels, file::kDeviation}) {
    f.Remove(tag);
  }
  EXPECT_FALSE(doc->Serialize(Join(f)));
  EXPECT_TRUE(prompt.messages.empty());
  EXPECT_EQ(doc->pointCount, 1);
}

TEST_F(ChamberFileTest, FileWithoutEndMarkerIsReadButNotComplete) {
  // controlLoop 0 differs from a fresh document, so reading it back shows sections before the
  // missing marker were still applied.
  doc->controlLoop = 0;
  RawFile f = Split(ProfileBytes());
  f.Remove(file::kEndMarker);
  auto copy = MakeDoc();
  EXPECT_FALSE(copy->Serialize(Join(f)));
  EXPECT_EQ(copy->controlLoop, 0);
  EXPECT_TRUE(prompt.messages.empty());
}

// A kind of 9 turns into kNorm, PID set 7 into 0, and a loop start of -4 into kMaxPoints.
TEST_F(ChamberFileTest, OutOfRangeIndexesAreReset) {
  MakeProfile(*doc, 3);
  doc->kind[1] = 9;
  doc->pidSet[1] = 7;
  doc->loopFrom[2] = -4;
  auto copy = MakeDoc();
  ASSERT_TRUE(copy->Serialize(ProfileBytes()));
  EXPECT_EQ(copy->kind[1], kNorm);
  EXPECT_EQ(copy->pidSet[1], 0);
  EXPECT_EQ(copy->loopFrom[2], kMaxPoints);
}

// Older files: shorter sections, old editor codes, the discarded label sections, the one
// deviation value.
TEST_F(ChamberFileTest, OlderVersionsAreRead) {
  MakeProfile(*doc, 3);
  RawFile f = Split(ProfileBytes());
  f.version = 0x20B;
  // A 68-byte sizes section has no record capacity, so capacity becomes the demand count.
  f.Find(file::kSizes)->data.resize(68);                // no record capacity: R = D
  f.Find(file::kGraphSettings)->data.resize(292);
  f.Find(file::kUnitFactors)->data.resize(48);          // six doubles
  Poke<std::int32_t>(f.Find(file::kEditorSelection)->data, 0, 33);
  f.Remove(file::kDeviation);
  // The one old deviation value is given to every point; the check reaches point 199.
  RawSection old{file::kOldDeviation, Bytes(4)};
  Poke(old.data, 0, 12.5f);
  f.sections.insert(f.sections.end() - 1, old);
  // Old humidity and aux label sections are read and dropped without a warning.
  f.sections.insert(f.sections.end() - 1, RawSection{file::kOldHumidityLabels, Bytes(8 * 20, 'h')});
  f.sections.insert(f.sections.end() - 1, RawSection{file::kOldAuxLabels, Bytes(32 * 20, 'a')});
  auto copy = MakeDoc();
  ASSERT_TRUE(copy->Serialize(Join(f))) << ::testing::PrintToString(Texts());
  EXPECT_TRUE(prompt.messages.empty());
  EXPECT_EQ(copy->editorSelection, 4);
  EXPECT_EQ(copy->graphSettingsSize, 292);
  EXPECT_EQ(copy->recordCapacity, doc->demand.count);
  for (int k : {0, 1, 150, 199}) EXPECT_FLOAT_EQ(copy->deviation[k], 12.5f);
  EXPECT_FLOAT_EQ(copy->temperature[2], 22.0f);
}

struct EditorCodeCase {
  int code;
  int selection;
};
class EditorCodeTest : public ChamberFixture, public ::testing::WithParamInterface<EditorCodeCase> {};

// At version 0x2FF the editor code is still an old one and is mapped to a selection, as the cases
// below list.
TEST_P(EditorCodeTest, OldCodesConvert) {
  RawFile f = Split(doc->BuildProfileFile());
  f.version = 0x2FF;
  Poke<std::int32_t>(f.Find(file::kEditorSelection)->data, 0, GetParam().code);
  auto copy = MakeDoc();
  ASSERT_TRUE(copy->Serialize(Join(f)));
  EXPECT_EQ(copy->editorSelection, GetParam().selection);
}

INSTANTIATE_TEST_SUITE_P(Codes, EditorCodeTest,
                         ::testing::Values(EditorCodeCase{9, 1}, EditorCodeCase{48, 2}, EditorCodeCase{30, 0},
                                           EditorCodeCase{14, 6}, EditorCodeCase{52, 6}, EditorCodeCase{15, 4},
                                           EditorCodeCase{34, 3}, EditorCodeCase{55, 7}, EditorCodeCase{1, 5}));

// Reading multiplies by the factor and subtracts the offset: 212 becomes 100 and a limit of 32
// becomes 0, while the off marker is left alone.
TEST_F(ChamberFileTest, FahrenheitFileReadsInCelsiusAndKeepsOffMarkers) {
  config::UnitFactors fahrenheit;
  fahrenheit.temperature = 0.5555555555555556;
  fahrenheit.temperatureOffset = 17.77777777777778;
  auto writer = MakeDoc(fahrenheit);
  writer->pointCount = 2;
  writer->temperature[0] = 212.0f;
  writer->temperature[1] = kOffMarker;
  writer->deviation[0] = 9.0f;
  writer->tempHighLimit = 32.0f;
  const Bytes bytes = writer->BuildProfileFile();

  ASSERT_TRUE(doc->Serialize(bytes));
  EXPECT_NEAR(doc->temperature[0], 100.0f, 1e-3);
  EXPECT_FLOAT_EQ(doc->temperature[1], kOffMarker);
  // Deviation is a width, not a level: 9 times 0.5556 is 5, with no offset.
  EXPECT_NEAR(doc->deviation[0], 5.0f, 1e-4) << "scaled, never shifted";
  EXPECT_NEAR(doc->tempHighLimit, 0.0f, 1e-3);
  // A field the file does not carry keeps its default through both conversions.
  RawFile f = Split(bytes);
  f.Remove(file::kSoakWindow);
  ASSERT_TRUE(doc->Serialize(Join(f)));
  EXPECT_NEAR(doc->soakWindowPlus, 5.0f, 1e-4);
  EXPECT_NEAR(doc->humidityHighLimit, 100.0f, 1e-4);
}

// A save records the path in chamber.ini and in profilePath.
TEST_F(ChamberFileTest, SaveProfileFileRecordsTheLastTest) {
  const std::string path = folder.WithSlash() + "a.qcp";
  ASSERT_TRUE(doc->SaveProfileFile(path));
  const platform::IniFile ini(folder.WithSlash() + "chamber.ini");
  EXPECT_EQ(ini.GetString("System Startup", "Last Chamber Test", ""), path);
  EXPECT_EQ(doc->profilePath, path);

  const std::string settings = folder.WithSlash() + "new test settings.QCP";
  // Saving under the name new test settings.QCP changes neither the ini entry nor profilePath, and
  // opening that file clears profilePath.
  ASSERT_TRUE(doc->SaveProfileFile(settings));
  EXPECT_EQ(ini.GetString("System Startup", "Last Chamber Test", ""), path);
  EXPECT_EQ(doc->profilePath, path);

  auto copy = MakeDoc();
  ASSERT_TRUE(copy->OpenFile(path));
  EXPECT_EQ(copy->profilePath, path);
  ASSERT_TRUE(copy->OpenFile(settings));
  EXPECT_EQ(copy->profilePath, "");
  EXPECT_EQ(ini.GetString("System Startup", "Last Chamber Test", ""), path);
}

TEST_F(ChamberFileTest, FailedSaveKeepsTheOldFileAndSaysSo) {
  const std::string path = folder.WithSlash() + "missing/a.qcp";
  // A folder that does not exist makes the save fail with one message naming the path.
  EXPECT_FALSE(doc->SaveProfileFile(path));
  EXPECT_EQ(Texts(), std::vector<std::string>{"Unable to save to '" + path +
                                              "'.\nCheck if the file is read-only!"});
}

TEST_F(ChamberFileTest, OpeningADataFileNamesItsProfile) {
  const std::string path = folder.WithSlash() + "Dec08-1342-0001.qcd";
  // SaveDataFile returns the path it wrote and advances fileCounter, here to 2.
  ASSERT_EQ(doc->SaveDataFile(path), path);
  EXPECT_EQ(doc->fileCounter, 2);
  auto copy = MakeDoc();
  EXPECT_TRUE(copy->OpenFile(path));
  // The profile's name is the data file's name with -Profile.qcp in place of its extension.
  EXPECT_EQ(copy->profilePath, folder.WithSlash() + "Dec08-1342-0001-Profile.qcp");
  // A missing file fails without showing a message.
  EXPECT_FALSE(copy->OpenFile(folder.WithSlash() + "none.qcd"));
  EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(ChamberFileTest, OpeningADataFileRecomputesVibrationFromItsBlock) {
  // A 1 g peak sine on channel 0; the stored spectrum and RMS are left at zero.
  doc->vibInUse[0] = 1;
  // 64 whole cycles in the block fall on one spectrum line; RMS of a unit-peak sine is 1/sqrt(2),
  // about 0.707.
  const double pi = 3.14159265358979323846;
  const double cycles = 64.0;
  for (int i = 0; i < doc->blockLength; ++i) {
    doc->vibBlock[0][i] = static_cast<float>(std::sin(2.0 * pi * cycles * i / doc->blockLength));
  }
  const std::string path = folder.WithSlash() + "Dec08-1342-0002.qcd";
  ASSERT_EQ(doc->SaveDataFile(path), path);

  auto copy = MakeDoc();
  ASSERT_TRUE(copy->OpenFile(path));
  ASSERT_TRUE(copy->lastLoad().blockRead[0]);
  EXPECT_NEAR(copy->lastVibRms[0], 1.0 / std::sqrt(2.0), 0.05);
  const float* psd = copy->spectrum[0].data();
  const float peak = *std::max_element(psd, psd + copy->spectrumLength);
  EXPECT_GT(peak, 1e-6f) << "the spectrum comes from the block, not the stored zeros";
}

// The analysis kept from one open to the next must not carry anything over: files of
// other block lengths and rates opened in turn each read as a fresh analysis of their
// own block gives (spectrum averaging on, so a stale average would show).
TEST_F(ChamberFileTest, OpeningDataFilesInTurnAnalysesEachAfresh) {
  const double pi = 3.14159265358979323846;
  struct FileCase { int blockLength; float sampleRate; double cycles; };
  // The last file repeats the first after an 8192-sample file, so any length, rate or average kept
  // from earlier would make its readings differ.
  const FileCase cases[] = {
      {4096, 51200.0f, 64.0}, {4096, 51200.0f, 200.0}, {8192, 25600.0f, 300.0}, {4096, 51200.0f, 64.0}};
  int n = 0;
  for (const FileCase& c : cases) {
    auto source = MakeDoc();
    source->vibInUse.fill(0);
    source->vibInUse[0] = source->vibInUse[1] = 1;
    source->psdAveraging = 50;
    source->blockLength = c.blockLength;
    source->sampleRate = c.sampleRate;
    for (int i = 0; i < c.blockLength; ++i) {
      source->vibBlock[0][i] = static_cast<float>(std::sin(2.0 * pi * c.cycles * i / c.blockLength));
      // Channel 1 gets a spread of values between -1 and 1 rather than a single tone.
      source->vibBlock[1][i] = static_cast<float>((i * 7919) % 101) / 50.0f - 1.0f;
    }
    const std::string path = folder.WithSlash() + "turn" + std::to_string(n++) + ".qcd";
    ASSERT_EQ(source->SaveDataFile(path), path);

    auto opened = MakeDoc();
    ASSERT_TRUE(opened->OpenFile(path));
    // An analysis built from the opened document's settings, fed the same samples, is what each
    // opened file must match exactly.
    const auto fresh = ConfiguredAnalysis(AnalysisSettingsOf(*opened), "a test");
    ASSERT_TRUE(fresh);
    for (int ch = 0; ch < 2; ++ch) {
      std::copy(opened->vibBlock[ch].data(), opened->vibBlock[ch].data() + c.blockLength,
                fresh->Samples(ch).begin());
    }
    fresh->ProcessAfterLoad();
    for (int ch = 0; ch < 2; ++ch) {
      SCOPED_TRACE(::testing::Message() << "file " << n << " channel " << ch);
      EXPECT_EQ(opened->lastVibRms[ch], fresh->Readings(ch).rms);
      EXPECT_EQ(opened->lastVelocity[ch], fresh->Readings(ch).velocityRms);
      EXPECT_EQ(opened->lastFatigueRate[ch], fresh->Readings(ch).fatigueRate);
      const auto psd = std::as_const(*fresh).Psd(ch);
      EXPECT_TRUE(std::equal(psd.begin(), psd.end(), opened->spectrum[ch].data()));
    }
  }
}

TEST_F(ChamberFileTest, AutomaticDataFileName) {
  doc->dataFolder = folder.path().string();
  doc->fileCounter = 7;
  std::tm when{};
  // tm_year counts from 1900 and tm_mon from 0; tm_isdst -1 lets mktime decide daylight saving.
  when.tm_year = 2026 - 1900;
  when.tm_mon = 11;
  when.tm_mday = 8;
  when.tm_hour = 13;
  when.tm_min = 42;
  when.tm_isdst = -1;
  doc->runStartTime = std::mktime(&when);
  // The name joins month, day, hour and minute of the start time with the counter padded to four
  // digits: 7 gives 0007.
  EXPECT_EQ(doc->AutomaticDataFileName(), folder.path().string() + "/Dec08-1342-0007.qcd");
  EXPECT_EQ(doc->SaveDataFile(), folder.path().string() + "/Dec08-1342-0007.qcd");
  EXPECT_EQ(doc->fileCounter, 8);
}

}  // namespace
}  // namespace kelvora::chamber::testing
