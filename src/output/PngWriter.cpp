/*
 * Encodes an indexed image as an 8-bit palette PNG into a byte vector, using libpng. EncodePng8
 * builds a 256-entry palette and one row pointer per image row, then hands them to libpng.
 * libpng's write callback Append grows the output vector, which is given to libpng as its I/O
 * pointer. On a libpng error, OnError stores the message in a local string and long-jumps back to
 * the setjmp in EncodePng8, which destroys the structures and returns an empty vector. Warnings
 * are dropped, and Flush does nothing because the output stays in memory.
 */
#include "output/PngWriter.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>

namespace kelvora::output {
namespace {

constexpr int kCompressionLevel = 9;
constexpr int kMemoryLevel = 8;
constexpr int kWindowBits = 15;
constexpr std::size_t kBufferBytes = 8192;

// Write callback: libpng's I/O pointer is the output vector set by png_set_write_fn, so each chunk
// of encoded bytes is appended at its end.
void Append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void Flush(png_structp) {}

// libpng reports errors by a long jump back to the setjmp below; the message is kept.
void OnError(png_structp png, png_const_charp message) {
  auto* error = static_cast<std::string*>(png_get_error_ptr(png));
  if (error) *error = message;
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

}  // namespace

std::vector<std::uint8_t> EncodePng8(const IndexedImage& image, std::string* error) {
  std::string reason;
  if (!image.Valid()) {
    if (error) *error = "empty picture";
    return {};
  }
  // The local `reason` is the error pointer OnError writes to, so libpng's message can later be
  // passed on through `error`.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &reason, OnError, OnWarning);
  if (!png) {
    if (error) *error = "out of memory";
    return {};
  }
  png_infop info = png_create_info_struct(png);
  std::vector<std::uint8_t> out;
  // Always 256 entries, matching the count declared to PNG below; entries past the image's own
  // palette stay value-initialised to zero.
  std::vector<png_color> palette(256);
  for (std::size_t i = 0; i < image.palette.size(); ++i) {
    palette[i] = png_color{image.palette[i].r, image.palette[i].g, image.palette[i].b};
  }
  // Each row pointer points into the image's pixels, `width` bytes after the one before, so no
  // pixel is copied; libpng only reads through them.
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(
        image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width));
  }
  // setjmp returns nonzero when OnError long-jumps back here, and a missing info struct takes the
  // same cleanup; an empty reason means libpng gave no message, so the failure is reported as out
  // of memory.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (error) *error = reason.empty() ? "out of memory" : reason;
    return {};
  }
  png_set_write_fn(png, &out, Append, Flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette.data(), 256);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, kCompressionLevel);
  png_set_compression_mem_level(png, kMemoryLevel);
  png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
  png_set_compression_window_bits(png, kWindowBits);
  png_set_compression_buffer_size(png, kBufferBytes);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace kelvora::output
