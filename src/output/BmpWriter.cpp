#include "output/BmpWriter.h"

#include <algorithm>
#include <cmath>

#include "output/ByteWriter.h"

namespace kelvora::output {
namespace {

constexpr std::uint32_t kFileHeaderBytes = 14;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kCompressionRle8 = 1;
constexpr int kMaxRun = 255;

// One row: runs of equal pixels as (count, index); stretches without runs in absolute
// mode (0, count, indexes, padded to a 16-bit boundary) when they are 3 or longer, which
// the format requires of absolute mode; then the end-of-line mark.
void EncodeRow(const std::uint8_t* row, int width, ByteWriter& out) {
  int i = 0;
  while (i < width) {
    int run = 1;
    while (i + run < width && run < kMaxRun && row[i + run] == row[i]) ++run;
    if (run >= 2) {
      out.U8(static_cast<std::uint8_t>(run));
      out.U8(row[i]);
      i += run;
      continue;
    }
    // A literal stretch ends where two equal pixels begin.
    int length = 1;
    while (i + length < width && length < kMaxRun &&
           !(i + length + 1 < width && row[i + length] == row[i + length + 1])) {
      ++length;
    }
    if (length < 3) {
      for (int k = 0; k < length; ++k) {
        out.U8(1);
        out.U8(row[i + k]);
      }
    } else {
      out.U8(0);
      out.U8(static_cast<std::uint8_t>(length));
      for (int k = 0; k < length; ++k) out.U8(row[i + k]);
      if (length % 2) out.U8(0);
    }
    i += length;
  }
}

}  // namespace

std::vector<std::uint8_t> EncodeBmpRle8(const IndexedImage& image, double dotsPerInch) {
  if (!image.Valid()) return {};
  ByteWriter pixels;
  // Rows bottom to top, as the format stores them; the last row ends the bitmap instead.
  for (int y = image.height - 1; y >= 0; --y) {
    EncodeRow(image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width), image.width,
              pixels);
    pixels.U8(0);
    pixels.U8(y == 0 ? 1 : 0);
  }
  const std::uint32_t tableBytes = 256 * 4;
  const std::uint32_t offset = kFileHeaderBytes + kInfoHeaderBytes + tableBytes;
  const auto perMetre = static_cast<std::int32_t>(std::lround(dotsPerInch / 0.0254));

  ByteWriter out;
  out.Text("BM");
  out.U32(offset + static_cast<std::uint32_t>(pixels.size()));
  out.U16(0);
  out.U16(0);
  out.U32(offset);
  out.U32(kInfoHeaderBytes);
  out.I32(image.width);
  out.I32(image.height);   // positive: bottom-up rows
  out.U16(1);
  out.U16(8);
  out.U32(kCompressionRle8);
  out.U32(static_cast<std::uint32_t>(pixels.size()));
  out.I32(perMetre);
  out.I32(perMetre);
  out.U32(256);
  out.U32(0);
  for (std::size_t i = 0; i < 256; ++i) {
    const MetaColor c = i < image.palette.size() ? image.palette[i] : MetaColor{};
    out.U8(c.b);
    out.U8(c.g);
    out.U8(c.r);
    out.U8(0);
  }
  out.Bytes(pixels.bytes());
  return out.Take();
}

}  // namespace kelvora::output
