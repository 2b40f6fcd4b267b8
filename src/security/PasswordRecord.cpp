/*
 * Builds, checks and stores the salted two-digest password records. A password or a level name is
 * first folded into a 64-byte block by XOR with a repeating key (the salt for D1, the first 16
 * bytes of D1 for D2), and each block is hashed with PasswordDigest. MakePasswordRecord and
 * VerifyPassword run the same chain, so a change to either must be made to both or every stored
 * record stops verifying. ToBytes and FromBytes lay the record out as salt, D1, D2 for the
 * settings file's struct value.
 */
#include "security/PasswordRecord.h"

#include <algorithm>

#include "platform/IniFile.h"
#include "platform/SecureRandom.h"

namespace kelvora::security {
namespace {

constexpr std::string_view kPasswordSection = "Password";

// The characters before the first zero byte, at most one block.
std::string_view BlockText(std::string_view text) {
  // find gives npos when there is no zero byte, and the min with size then keeps the whole text;
  // "ab\0c" becomes "ab".
  text = text.substr(0, std::min(text.find('\0'), text.size()));
  // A text longer than 64 characters is cut, so two passwords that share their first 64 characters
  // give the same block.
  return text.substr(0, std::min(text.size(), kPasswordBlockSize));
}

template <std::size_t N>
PasswordBlock XorOverRepeating(std::string_view text, const std::array<std::uint8_t, N>& key,
                               std::size_t period) {
  PasswordBlock block{};
  const std::string_view chars = BlockText(text);
  // All 64 positions are written: characters XOR pad while text lasts, the pad alone after it.
  // Password "ab" with salt s gives a^s0, b^s1, s2 ... s15, s0, s1 ...
  for (std::size_t k = 0; k < block.size(); ++k) {
    // period must not exceed N; with D1 (20 bytes) and period 16, bytes 16 to 19 never enter the
    // block.
    const std::uint8_t pad = key[k % period];
    block[k] = k < chars.size() ? static_cast<std::uint8_t>(static_cast<std::uint8_t>(chars[k]) ^ pad)
                                : pad;
  }
  return block;
}

}  // namespace

std::array<std::uint8_t, kPasswordRecordSize> PasswordRecord::ToBytes() const {
  std::array<std::uint8_t, kPasswordRecordSize> bytes{};
  // Offsets: salt 0 to 15, D1 16 to 35, D2 36 to 55, which fills the 56 bytes exactly.
  auto out = std::copy(salt.begin(), salt.end(), bytes.begin());
  out = std::copy(d1.begin(), d1.end(), out);
  std::copy(d2.begin(), d2.end(), out);
  return bytes;
}

PasswordRecord PasswordRecord::FromBytes(std::span<const std::uint8_t, kPasswordRecordSize> bytes) {
  PasswordRecord record;
  auto in = bytes.begin();
  // Reads back in the same order ToBytes writes, each field's size taken from the field itself.
  std::copy_n(in, record.salt.size(), record.salt.begin());
  in += static_cast<std::ptrdiff_t>(record.salt.size());
  std::copy_n(in, record.d1.size(), record.d1.begin());
  in += static_cast<std::ptrdiff_t>(record.d1.size());
  std::copy_n(in, record.d2.size(), record.d2.begin());
  return record;
}

Sha1Digest PasswordDigest(std::span<const std::uint8_t> bytes) {
  return Sha1WithInitialWords(bytes, kPasswordDigestInitialWords);
}

PasswordBlock MakePasswordBlock(std::string_view password, const PasswordSalt& salt) {
  return XorOverRepeating(password, salt, salt.size());
}

PasswordBlock MakeLevelBlock(std::string_view levelName, const Sha1Digest& d1) {
  return XorOverRepeating(levelName, d1, 16);
}

PasswordRecord MakePasswordRecord(std::string_view password, std::string_view levelName,
                                  const PasswordSalt& salt) {
  PasswordRecord record;
  record.salt = salt;
  record.d1 = PasswordDigest(MakePasswordBlock(password, salt));
  record.d2 = PasswordDigest(MakeLevelBlock(levelName, record.d1));
  return record;
}

bool VerifyPassword(const PasswordRecord& record, std::string_view password,
                    std::string_view levelName) {
  const Sha1Digest d1 = PasswordDigest(MakePasswordBlock(password, record.salt));
  const Sha1Digest d2 = PasswordDigest(MakeLevelBlock(levelName, d1));
  // Both comparisons always run, so the time says nothing about which one failed.
  const bool d1Equal = ConstantTimeEqual(d1, record.d1);
  const bool d2Equal = ConstantTimeEqual(d2, record.d2);
  return d1Equal & d2Equal;
}

bool ConstantTimeEqual(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  // Only a length difference returns early; every span compared in this file is a 20-byte digest.
  if (a.size() != b.size()) return false;
  // volatile makes each OR a real store, so the loop is kept over every byte instead of being cut
  // short once a difference is found.
  volatile std::uint8_t difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference = difference | (a[i] ^ b[i]);
  return difference == 0;
}

std::optional<PasswordSalt> NewPasswordSalt() {
  PasswordSalt salt{};
  // Redraw rather than patch the first byte, so every salt byte stays uniform.
  do {
    // A failing random source ends the draw at once instead of looping.
    if (!platform::FillSecureRandom(salt)) return std::nullopt;
  } while (salt[0] == 0);
  return salt;
}

std::string_view PasswordRecordKey(int level) {
  switch (level) {
    case 1: return "ShiftHead";
    case 2: return "SectionHead";
    // Any other level gives an empty key, which callers treat as an invalid level.
    default: return {};
  }
}

std::optional<PasswordRecord> ReadPasswordRecord(const platform::IniFile& settings,
                                                 std::string_view key) {
  std::array<std::uint8_t, kPasswordRecordSize> bytes{};
  // The bytes stay zero and nullopt is returned whenever GetStruct fails.
  if (!settings.GetStruct(kPasswordSection, key, bytes)) return std::nullopt;
  return PasswordRecord::FromBytes(bytes);
}

bool WritePasswordRecord(const platform::IniFile& settings, std::string_view key,
                         const PasswordRecord& record) {
  return settings.WriteStruct(kPasswordSection, key, record.ToBytes());
}

}  // namespace kelvora::security
