/*
 * Collects the bytes of a binary file in one vector. Callers append fixed-width integers, floats,
 * text and padding, and can reserve a field with a placeholder; they note its offset from size()
 * and overwrite it later through the patch methods.
 */
#pragma once
// Little-endian bytes for the binary files the output writes (metafiles, bitmaps, MAT
// files), appended to a growing buffer or patched in place once a size is known.
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace kelvora::output {

class ByteWriter {
 public:
  void U8(std::uint8_t v) { bytes_.push_back(v); }
  void U16(std::uint16_t v) { Put(v, 2); }
  void I16(std::int16_t v) { Put(static_cast<std::uint16_t>(v), 2); }
  void U32(std::uint32_t v) { Put(v, 4); }
  void I32(std::int32_t v) { Put(static_cast<std::uint32_t>(v), 4); }
  // Stores the IEEE bit pattern, so 1.0f appends 00 00 80 3F.
  void F32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(bits);
  }
  void F64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    Put(bits, 8);
  }
  void Bytes(std::span<const std::uint8_t> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
  void Text(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
  void Zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  // The multiple must be above zero.
  void PadTo(std::size_t multiple) {
    while (bytes_.size() % multiple != 0) bytes_.push_back(0);
  }

  void PatchU16(std::size_t at, std::uint16_t v) { Patch(at, v, 2); }
  void PatchU32(std::size_t at, std::uint32_t v) { Patch(at, v, 4); }

  std::size_t size() const { return bytes_.size(); }
  std::vector<std::uint8_t>& bytes() { return bytes_; }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  // Writes the lowest byte first, so U32(0x12345678) appends 78 56 34 12; the signed writers cast
  // to unsigned first, so I16(-2) appends FE FF.
  void Put(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // Overwrites bytes already appended, so at + n must not pass size().
  void Patch(std::size_t at, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) bytes_[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  }

  std::vector<std::uint8_t> bytes_;
};

}  // namespace kelvora::output
