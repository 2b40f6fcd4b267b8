#pragma once
// The stored form of a level password: 56 bytes of salt (16), D1 (20) and D2 (20),
// kept in chamber.ini [Password] as a private-profile struct value. Only digests are
// stored: D1 binds the password to the salt, D2 binds D1 to the level's name so a
// record copied from one level to the other does not verify.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "security/Sha1Compression.h"

namespace kelvora::platform { class IniFile; }

namespace kelvora::security {

// The digest's own starting words; changing them would make every stored record fail.
inline constexpr Sha1State kPasswordDigestInitialWords{0x3C91A5E7u, 0xD2486B0Fu, 0x71EE2C94u,
                                                       0x0A5DB386u, 0xE4C7195Bu};

inline constexpr std::size_t kPasswordSaltSize = 16;
inline constexpr std::size_t kPasswordRecordSize = 56;
// Only this many password or level-name characters enter the digest.
inline constexpr std::size_t kPasswordBlockSize = 64;

using PasswordSalt = std::array<std::uint8_t, kPasswordSaltSize>;
using PasswordBlock = std::array<std::uint8_t, kPasswordBlockSize>;

struct PasswordRecord {
  PasswordSalt salt{};
  Sha1Digest d1{};
  Sha1Digest d2{};

  std::array<std::uint8_t, kPasswordRecordSize> ToBytes() const;
  static PasswordRecord FromBytes(std::span<const std::uint8_t, kPasswordRecordSize> bytes);
};

// H: SHA-1 from the program's own initial words.
Sha1Digest PasswordDigest(std::span<const std::uint8_t> bytes);

// B1: the password's characters XOR the repeating salt, then the salt alone.
// The password ends at its first zero byte, as the zero-terminated text did.
PasswordBlock MakePasswordBlock(std::string_view password, const PasswordSalt& salt);
// B2: the level name's characters XOR the repeating first 16 bytes of D1, then D1 alone.
PasswordBlock MakeLevelBlock(std::string_view levelName, const Sha1Digest& d1);

PasswordRecord MakePasswordRecord(std::string_view password, std::string_view levelName,
                                  const PasswordSalt& salt);

// Both digests recomputed and compared without an early exit.
bool VerifyPassword(const PasswordRecord& record, std::string_view password,
                    std::string_view levelName);

// Equality whose time does not depend on where the bytes differ.
bool ConstantTimeEqual(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

// A fresh salt from the system's cryptographic random source; nullopt when it failed.
// The first byte is never zero: a record whose first byte is zero reads, to earlier
// versions of the program, as "no password set".
std::optional<PasswordSalt> NewPasswordSalt();

// [Password] key of a level's record: "ShiftHead" or "SectionHead".
std::string_view PasswordRecordKey(int level);

// nullopt when the record is missing or damaged (wrong size or checksum).
std::optional<PasswordRecord> ReadPasswordRecord(const platform::IniFile& settings,
                                                 std::string_view key);
bool WritePasswordRecord(const platform::IniFile& settings, std::string_view key,
                         const PasswordRecord& record);

}  // namespace kelvora::security
