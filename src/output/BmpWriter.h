#pragma once
// A bitmap file (.bmp) of 8 bits per pixel, run-length encoded (RLE8), with a
// 256-entry colour table, after the 14-byte file header ("BM", file size, two zero
// words, offset of the pixel data).
#include <cstdint>
#include <vector>

#include "output/IndexedImage.h"

namespace kelvora::output {

// Empty when the image is not valid.
std::vector<std::uint8_t> EncodeBmpRle8(const IndexedImage& image, double dotsPerInch = 96.0);

}  // namespace kelvora::output
