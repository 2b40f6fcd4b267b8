#pragma once
// A PNG file of the palette kind (colour type 3, 8 bits, not interlaced) with a
// 256-entry palette, rows top to bottom without row filters, deflated at level 9 with
// memory level 8, the default strategy, a 15-bit window and an 8192-byte buffer.
#include <cstdint>
#include <string>
#include <vector>

#include "output/IndexedImage.h"

namespace kelvora::output {

// Empty (and a reason in `error`) when the image is not valid or libpng fails.
std::vector<std::uint8_t> EncodePng8(const IndexedImage& image, std::string* error = nullptr);

}  // namespace kelvora::output
