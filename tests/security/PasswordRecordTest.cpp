/*
 * Tests password records. MakePasswordRecord builds a record from a password, a level name and a
 * salt, and VerifyPassword checks a password and level against it. ToBytes and FromBytes give the
 * record's bytes, and ReadPasswordRecord and WritePasswordRecord keep those bytes as hex text
 * under the Password section of an IniFile. A fixed counting salt makes records reproducible, so
 * they can be compared digit for digit with the golden hex text.
 */
#include "security/PasswordRecord.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/IniFile.h"
#include "support/TempFolder.h"

namespace kelvora::security {
namespace {

// Made by an independent implementation of the stored form: password "Opal#77" for
// "Shift Head" with the salt 10 11 .. 1F, as the struct value (bytes, then checksum).
constexpr const char* kGoldenShiftHead =
    "101112131415161718191A1B1C1D1E1F67314A18BAB2733C6818B3F4EBA26F072BFA4BCE2CEB9A7DBA4EFA14"
    "561FED58B19A04033FB720E540";

// Fills every salt position with 0x10 plus its index: 0x10, 0x11 and so on. This is the
// deterministic salt named in the golden value's comment.
PasswordSalt CountingSalt() {
  PasswordSalt salt{};
  for (std::size_t i = 0; i < salt.size(); ++i) salt[i] = static_cast<std::uint8_t>(0x10 + i);
  return salt;
}

// Upper-case hex, high nibble first, two digits per byte. For example, 0x1A gives "1A", matching
// how the golden text is written.
std::string HexOf(std::span<const std::uint8_t> bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

TEST(PasswordRecord, MatchesTheStoredFormOfAnIndependentImplementation) {
  const PasswordRecord record = MakePasswordRecord("Opal#77", "Shift Head", CountingSalt());
  const std::string golden(kGoldenShiftHead);
  // Only the first 2 * kPasswordRecordSize hex digits are compared, two for each byte of the
  // record.
  EXPECT_EQ(HexOf(record.ToBytes()), golden.substr(0, 2 * kPasswordRecordSize));
  EXPECT_TRUE(VerifyPassword(record, "Opal#77", "Shift Head"));
}

TEST(PasswordRecord, PasswordBlockRepeatsTheSaltAfterThePassword) {
  const PasswordSalt salt = CountingSalt();
  const PasswordBlock block = MakePasswordBlock("AB", salt);
  // Each password byte is XORed with the salt byte at the same position. From the end of the
  // password on, the block holds the salt repeated cyclically, so position 18 holds salt[2].
  EXPECT_EQ(block[0], 'A' ^ 0x10);
  EXPECT_EQ(block[1], 'B' ^ 0x11);
  for (std::size_t k = 2; k < block.size(); ++k) EXPECT_EQ(block[k], salt[k % 16]) << k;
}

TEST(PasswordRecord, VerificationAcceptsOnlyTheRightPasswordForTheRightLevel) {
  const PasswordRecord record = MakePasswordRecord("Opal#77", "Shift Head", CountingSalt());
  struct Case {
    const char* password;
    const char* level;
    bool ok;
  };
  // Letter case, a character too few or too many, and an empty password all fail. The level name
  // is part of what is checked, so the right password for Section Head fails.
  for (const Case& c : {Case{"Opal#77", "Shift Head", true}, Case{"opal#77", "Shift Head", false},
                        Case{"Opal#7", "Shift Head", false}, Case{"Opal#777", "Shift Head", false},
                        Case{"", "Shift Head", false}, Case{"Opal#77", "Section Head", false}}) {
    EXPECT_EQ(VerifyPassword(record, c.password, c.level), c.ok) << c.password << " / " << c.level;
  }
}

// Characters after the 64th are ignored both when making and when verifying, so base+"tail" and
// base+"other" both match base. 63 characters are too few.
TEST(PasswordRecord, OnlyTheFirst64CharactersCount) {
  const std::string base(64, 'x');
  const PasswordRecord record = MakePasswordRecord(base + "tail", "Section Head", CountingSalt());
  EXPECT_TRUE(VerifyPassword(record, base, "Section Head"));
  EXPECT_TRUE(VerifyPassword(record, base + "other", "Section Head"));
  EXPECT_FALSE(VerifyPassword(record, base.substr(0, 63), "Section Head"));
}

TEST(PasswordRecord, AnyDamagedByteFailsVerification) {
  const PasswordRecord good = MakePasswordRecord("Opal#77", "Shift Head", CountingSalt());
  const auto bytes = good.ToBytes();
  // The low bit of each byte is flipped in turn, salt and checksum included, and verification must
  // fail every time.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto damaged = bytes;
    damaged[i] ^= 0x01;
    EXPECT_FALSE(VerifyPassword(PasswordRecord::FromBytes(damaged), "Opal#77", "Shift Head"))
        << "byte " << i;
  }
  EXPECT_FALSE(VerifyPassword(PasswordRecord{}, "", "Shift Head"));  // the zeroed buffer
}

TEST(PasswordRecord, SaltsAreFreshAndNeverStartWithZero) {
  // 1000 fresh salts must all differ (the set keeps all of them) and must come back as a value,
  // not nullopt.
  std::set<PasswordSalt> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::optional<PasswordSalt> salt = NewPasswordSalt();
    ASSERT_TRUE(salt.has_value());
    EXPECT_NE((*salt)[0], 0);
    seen.insert(*salt);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(PasswordRecord, ConstantTimeEqualComparesSizeAndEveryByte) {
  const std::array<std::uint8_t, 3> a{1, 2, 3}, b{1, 2, 4};
  EXPECT_TRUE(ConstantTimeEqual(a, a));
  EXPECT_FALSE(ConstantTimeEqual(a, b));
  // A shorter span whose bytes match the start of the other is still unequal, because the sizes
  // differ.
  EXPECT_FALSE(ConstantTimeEqual(a, std::span<const std::uint8_t>(a).first(2)));
}

// Each test gets a fresh temporary folder, with an IniFile pointing at chamber.ini inside it.
class StoredPasswordRecord : public ::testing::Test {
 protected:
  void WriteIni(const std::string& text) { kelvora::test::WriteBytes(ini.path(), text); }

  kelvora::test::TempFolder folder;
  platform::IniFile ini{folder.path() / "chamber.ini"};
};

TEST_F(StoredPasswordRecord, ReadsARecordWrittenByTheOriginalProgram) {
  // The record is stored as the ShiftHead value with CRLF line ends. SectionHead=NONE must read as
  // no record at all.
  WriteIni(std::string("[Password]\r\nShiftHead=") + kGoldenShiftHead + "\r\nSectionHead=NONE\r\n");
  const std::optional<PasswordRecord> record = ReadPasswordRecord(ini, "ShiftHead");
  ASSERT_TRUE(record.has_value());
  EXPECT_TRUE(VerifyPassword(*record, "Opal#77", "Shift Head"));
  EXPECT_FALSE(ReadPasswordRecord(ini, "SectionHead").has_value());
}

TEST_F(StoredPasswordRecord, WritesTheSameStructValue) {
  ASSERT_TRUE(WritePasswordRecord(ini, "ShiftHead",
                                  MakePasswordRecord("Opal#77", "Shift Head", CountingSalt())));
  // Writing the counting-salt record must produce exactly the golden text, so the stored form
  // stays stable digit for digit.
  EXPECT_EQ(ini.Find("Password", "ShiftHead"), std::optional<std::string>(kGoldenShiftHead));
}

TEST_F(StoredPasswordRecord, DamagedOrShortStructValuesReadAsMissing) {
  std::string flipped(kGoldenShiftHead);
  flipped[40] = flipped[40] == '0' ? '1' : '0';  // checksum no longer matches
  const std::string golden(kGoldenShiftHead);
  // A value missing its first byte, one with an extra byte, and non-hex text must all read as
  // missing, just like a checksum mismatch.
  for (const std::string& value : {flipped, golden.substr(2), golden + "00", std::string("zz")}) {
    WriteIni("[Password]\r\nShiftHead=" + value + "\r\n");
    EXPECT_FALSE(ReadPasswordRecord(ini, "ShiftHead").has_value()) << value;
  }
}

}  // namespace
}  // namespace kelvora::security
