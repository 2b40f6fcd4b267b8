#pragma once
// SHA-1 (FIPS 180) with the initial hash words as a parameter. The stored password
// records are digests that start from the program's own initial words, so the usual
// library call cannot compute them; with the standard words this is plain SHA-1,
// which is how the function is checked against the published test vectors.
#include <array>
#include <cstdint>
#include <span>

namespace kelvora::security {

using Sha1State = std::array<std::uint32_t, 5>;
using Sha1Digest = std::array<std::uint8_t, 20>;

inline constexpr Sha1State kSha1StandardInitialWords{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu,
                                                     0x10325476u, 0xC3D2E1F0u};

// One round of the compression function over a 64-byte block (words big-endian).
void Sha1Compress(Sha1State& state, std::span<const std::uint8_t, 64> block);

// The whole hash: standard padding and length, big-endian output, starting from
// `initialWords`.
Sha1Digest Sha1WithInitialWords(std::span<const std::uint8_t> message,
                                const Sha1State& initialWords);

}  // namespace kelvora::security
