/*
 * Computes SHA-1 from a caller-chosen starting state. Full 64-byte blocks of the message go
 * straight to Sha1Compress; the remaining bytes, the padding bit and the bit length are then built
 * in a 128-byte tail and compressed as one or two more blocks. The final state words are written
 * out big-endian as the 20-byte digest.
 */
#include "security/Sha1Compression.h"

#include <algorithm>

namespace kelvora::security {
namespace {

constexpr std::uint32_t RotateLeft(std::uint32_t value, int bits) {
  // Only shifts of 1, 5 and 30 are used here; a shift of 0 or 32 would shift a 32-bit value by 32.
  return (value << bits) | (value >> (32 - bits));
}

}  // namespace

void Sha1Compress(Sha1State& state, std::span<const std::uint8_t, 64> block) {
  std::array<std::uint32_t, 80> w{};
  for (int t = 0; t < 16; ++t) {
    w[t] = (std::uint32_t{block[4 * t]} << 24) | (std::uint32_t{block[4 * t + 1]} << 16) |
           (std::uint32_t{block[4 * t + 2]} << 8) | std::uint32_t{block[4 * t + 3]};
  }
  // Expands the 16 message words to the 80 the rounds need.
  for (int t = 16; t < 80; ++t) w[t] = RotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (int t = 0; t < 80; ++t) {
    std::uint32_t f, k;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999u;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1u;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDCu;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6u;
    }
    const std::uint32_t temp = RotateLeft(a, 5) + f + e + k + w[t];
    e = d;
    d = c;
    c = RotateLeft(b, 30);
    b = a;
    a = temp;
  }
  // Adds the state the block started from back in; without it the block would not chain to the
  // next one.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

Sha1Digest Sha1WithInitialWords(std::span<const std::uint8_t> message,
                                const Sha1State& initialWords) {
  Sha1State state = initialWords;
  std::size_t offset = 0;
  // offset never passes message.size(), so the subtraction cannot wrap.
  for (; message.size() - offset >= 64; offset += 64) {
    Sha1Compress(state, std::span<const std::uint8_t, 64>(message.data() + offset, 64));
  }

  // Padding: a 1 bit, zeros, then the message length in bits as a 64-bit big-endian
  // number, filling one block or, when fewer than 9 bytes remain free, two.
  std::array<std::uint8_t, 128> tail{};
  const std::size_t rest = message.size() - offset;
  std::copy(message.begin() + static_cast<std::ptrdiff_t>(offset), message.end(), tail.begin());
  tail[rest] = 0x80;
  // rest 55 needs 55 + 9 = 64 bytes and fits one block; rest 56 needs two. A 64-byte password
  // block leaves rest 0, so one tail block follows it.
  const std::size_t tailSize = rest + 9 <= 64 ? 64 : 128;
  const std::uint64_t bitLength = static_cast<std::uint64_t>(message.size()) * 8u;
  for (int i = 0; i < 8; ++i) {
    // Writes the length into the tail's last 8 bytes, lowest byte last.
    tail[tailSize - 1 - i] = static_cast<std::uint8_t>(bitLength >> (8 * i));
  }
  for (std::size_t block = 0; block < tailSize; block += 64) {
    Sha1Compress(state, std::span<const std::uint8_t, 64>(tail.data() + block, 64));
  }

  Sha1Digest digest{};
  for (int i = 0; i < 5; ++i) {
    digest[4 * i] = static_cast<std::uint8_t>(state[i] >> 24);
    digest[4 * i + 1] = static_cast<std::uint8_t>(state[i] >> 16);
    digest[4 * i + 2] = static_cast<std::uint8_t>(state[i] >> 8);
    digest[4 * i + 3] = static_cast<std::uint8_t>(state[i]);
  }
  return digest;
}

}  // namespace kelvora::security
