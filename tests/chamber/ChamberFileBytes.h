/*
 * Splits a chamber file's bytes into a 10-byte header (magic, type, version) and a list of
 * sections, each a 12-byte header of tag, length and checksum followed by its data, and joins such
 * a list back into bytes. Split keeps only each section's tag and data; Join writes the data size
 * as the length and file::Checksum of the data as the checksum. An unchanged file therefore comes
 * back with correct checksums, and only checksumDelta or lengthOverride make Join write a wrong
 * one. Between the two calls, tests drop, move, copy or insert sections, rewrite header fields, or
 * Poke values into a section's data.
 */
#pragma once
// Taking chamber files apart into sections and putting them back together, so tests can
// build older, damaged or oddly ordered files from ones the writer made.
#include <cstdint>
#include <cstring>
#include <vector>

#include "chamber/ChamberFileFormat.h"

namespace kelvora::chamber::testing {

// Split leaves checksumDelta, lengthOverride and lengthSet at their defaults, so only a test's own
// edits make Join write a bad checksum or length.
struct RawSection {
  std::int32_t tag = 0;
  std::vector<std::uint8_t> data;
  std::int32_t checksumDelta = 0;     // added to the correct checksum
  std::int32_t lengthOverride = 0;    // used when lengthSet
  bool lengthSet = false;
};

struct RawFile {
  std::int32_t magic = file::kMagic;
  std::int32_t type = file::kTypeProfile;
  std::uint16_t version = file::kVersion;
  std::vector<RawSection> sections;   // the end marker included

  // Returns the first section with this tag, or nullptr. The pointer goes stale once sections is
  // inserted into or erased from.
  RawSection* Find(std::int32_t tag) {
    for (auto& s : sections) {
      if (s.tag == tag) return &s;
    }
    return nullptr;
  }
  // Erases every section with this tag, not just the first.
  void Remove(std::int32_t tag) {
    std::erase_if(sections, [&](const RawSection& s) { return s.tag == tag; });
  }
};

// Needs at least the 10 header bytes. Sections are taken while a full 12-byte section header
// remains, so a shorter tail is dropped. Each stored checksum is skipped, and each stored length
// is trusted to lie within bytes.
inline RawFile Split(const std::vector<std::uint8_t>& bytes) {
  RawFile f;
  std::memcpy(&f.magic, bytes.data(), 4);
  std::memcpy(&f.type, bytes.data() + 4, 4);
  std::memcpy(&f.version, bytes.data() + 8, 2);
  std::size_t pos = 10;
  while (pos + 12 <= bytes.size()) {
    RawSection s;
    std::int32_t length = 0;
    std::memcpy(&s.tag, bytes.data() + pos, 4);
    std::memcpy(&length, bytes.data() + pos + 4, 4);
    pos += 12;
    s.data.assign(bytes.begin() + static_cast<long>(pos), bytes.begin() + static_cast<long>(pos + length));
    pos += static_cast<std::size_t>(length);
    f.sections.push_back(std::move(s));
  }
  return f;
}

inline std::vector<std::uint8_t> Join(const RawFile& f) {
  std::vector<std::uint8_t> out;
  file::ByteWriter w(out);
  w.Put(f.magic);
  w.Put(f.type);
  w.Put(f.version);
  for (const RawSection& s : f.sections) {
    w.Put(s.tag);
    w.Put<std::int32_t>(s.lengthSet ? s.lengthOverride : static_cast<std::int32_t>(s.data.size()));
    // The delta goes on top of the checksum of the data as it is now, so edits to data never need
    // a checksum written by hand.
    w.Put<std::int32_t>(file::Checksum(s.data) + s.checksumDelta);
    w.PutBytes(s.data.data(), s.data.size());
  }
  return out;
}

// Copies value's bytes in the machine's order at offset; offset plus sizeof value must lie within
// data.
template <typename T>
void Poke(std::vector<std::uint8_t>& data, std::size_t offset, T value) {
  std::memcpy(data.data() + offset, &value, sizeof value);
}

}  // namespace kelvora::chamber::testing
