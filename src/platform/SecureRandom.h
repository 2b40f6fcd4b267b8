#pragma once
// Random bytes from the operating system's cryptographic source, for secrets such as
// password salts. A seeded pseudo-random generator is never a substitute here.
#include <cstdint>
#include <span>

namespace kelvora::platform {

// Fills `bytes` completely; false when the source could not deliver (the contents
// are then unspecified and must not be used).
bool FillSecureRandom(std::span<std::uint8_t> bytes);

}  // namespace kelvora::platform
