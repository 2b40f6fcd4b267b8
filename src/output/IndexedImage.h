#pragma once
// A picture of at most 256 colours: one palette index per pixel, rows top to bottom.
// What the bitmap and PNG writers take.
#include <cstdint>
#include <vector>

#include "output/MetafileRecorder.h"

namespace kelvora::output {

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<MetaColor> palette;      // up to 256 entries
  std::vector<std::uint8_t> pixels;    // width * height

  bool Valid() const {
    return width > 0 && height > 0 && !palette.empty() && palette.size() <= 256 &&
           pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  }
};

}  // namespace kelvora::output
