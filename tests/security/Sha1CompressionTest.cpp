#include "security/Sha1Compression.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kelvora::security {
namespace {

std::string Hex(const Sha1Digest& digest) {
  std::string text;
  char pair[3];
  for (std::uint8_t byte : digest) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct Vector {
  std::string message;
  const char* digest;
};

// With the standard initial words the function must be plain SHA-1: the published
// vectors, plus lengths around the padding's one-or-two-block boundary and one exact
// block, the size of every password block.
TEST(Sha1Compression, StandardInitialWordsGiveTheStandardDigests) {
  std::string block;
  for (int i = 0; i < 64; ++i) block += static_cast<char>(i);
  const std::vector<Vector> vectors = {
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
      {std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
      {block, "c6138d514ffa2135bfce0ed0b8fac65669917ec7"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const Vector& v : vectors) {
    EXPECT_EQ(Hex(Sha1WithInitialWords(Bytes(v.message), kSha1StandardInitialWords)), v.digest)
        << "message of " << v.message.size() << " bytes";
  }
}

TEST(Sha1Compression, OtherInitialWordsChangeTheDigest) {
  // Computed with an independent implementation from the words 3C91A5E7 D2486B0F
  // 71EE2C94 0A5DB386 E4C7195B.
  const Sha1State own{0x3C91A5E7u, 0xD2486B0Fu, 0x71EE2C94u, 0x0A5DB386u, 0xE4C7195Bu};
  EXPECT_EQ(Hex(Sha1WithInitialWords(Bytes("abc"), own)),
            "a684718ad5de1eabccd4d6f4fa6d340295443b94");
}

}  // namespace
}  // namespace kelvora::security
