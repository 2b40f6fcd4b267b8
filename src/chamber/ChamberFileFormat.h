#pragma once
// The bytes of the sectioned chamber file format shared by reader and writer: header,
// section tags, the section checksum and little-endian encoding helpers.
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace kelvora::chamber::file {

inline constexpr std::int32_t kMagic = 201238;             // 0x00031216
inline constexpr std::int32_t kTypeProfile = 0x436F7250;   // "ProC"
inline constexpr std::int32_t kTypeData = 0x43746144;      // "DatC"
inline constexpr std::uint16_t kVersion = 0x0300;
inline constexpr std::int32_t kEndMarker = 0x1234FDEC;
inline constexpr int kHeaderSize = 10;
inline constexpr int kSectionHeaderSize = 12;
// An unknown section longer than this ends the read.
inline constexpr std::int32_t kMaxUnknownSection = 0x100000;

// Profile section tags: the byte nn followed by "roC".
constexpr std::int32_t ProfileTag(char c) {
  return 0x436F7200 | static_cast<std::uint8_t>(c);
}
// Data section tags: nn "atC" (0x437461nn) and nn "btC" (0x437462nn).
inline constexpr std::int32_t kDataTagBase = 0x43746100;

enum Tag : std::int32_t {
  kSizes = ProfileTag('Q'),
  kSavePolicy = ProfileTag('k'),
  kFatigueOption = ProfileTag('o'),
  kControlLoop = ProfileTag('p'),
  kDataFolder = ProfileTag('h'),
  kGraphSettings = ProfileTag('d'),
  kProfileText1 = ProfileTag('e'),
  kProfileText2 = ProfileTag('f'),
  kProfileText3 = ProfileTag('g'),
  kUnitFactors = ProfileTag('i'),
  kTime = ProfileTag('R'),
  kTemperature = ProfileTag('S'),
  kHumidity = ProfileTag('T'),
  kVibration = ProfileTag('U'),
  kEvents = ProfileTag('V'),
  kKind = ProfileTag('W'),
  kLoopCount = ProfileTag('t'),
  kLoopFrom = ProfileTag('s'),
  kPidSet = ProfileTag('w'),
  kPidSets = ProfileTag('x'),
  kVibTestName = ProfileTag('}'),
  kLastVibController = ProfileTag('X'),
  kLastVibRms = ProfileTag('Y'),
  kLastVelocity = ProfileTag('n'),
  kLastDisplacement = ProfileTag('u'),
  kLastFatigueRate = ProfileTag('Z'),
  kAccumulatedFatigue = ProfileTag('l'),
  kLastTemp = ProfileTag('['),
  kLastHumidity = ProfileTag('\\'),
  kTempInUse = ProfileTag(']'),
  kHumidityInUse = ProfileTag('^'),
  kVibInUse = ProfileTag('_'),
  kVibFlags2 = ProfileTag('`'),
  kTempLabels = ProfileTag('a'),
  kVibLabels = ProfileTag('b'),
  kRepeatCount = ProfileTag('q'),
  kPsdAveraging = ProfileTag('v'),
  kEditorSelection = ProfileTag('y'),
  kSoakWindow = ProfileTag('r'),
  kSampleRate = ProfileTag('m'),
  kBandHigh = ProfileTag('|'),
  kBandLow = ProfileTag('{'),
  kPromptForDataFile = ProfileTag('~'),
  kDeviation = 0x436F727F,
  kControllerKind = 0x436F7280,
  // Older sections: read, never written.
  kOldHumidityLabels = ProfileTag('c'),
  kOldAuxLabels = ProfileTag('j'),
  kOldDeviation = ProfileTag('z'),

  kProfilePath = 0x43746145,       // "EatC"
  kStopText = 0x43746146,          // "FatC"
  kLastTickText = 0x43746147,      // "GatC"
  kDemandTemperature = 0x4374614B, // "KatC"
  kDemandHumidity = 0x4374614C,    // "LatC"
  kDemandVibration = 0x4374614D,   // "MatC"
  kDemandTime = 0x4374614E,        // "NatC"
  kRunStartTime = 0x43746190,
  kRunState = 0x43746148,          // "HatC"
  kVibRmsBase = 0x437461F8,        // + vibration channel
  kFatigueRateBase = 0x437461E4,   // + vibration channel
  kVibBlockBase = 0x437461A8,      // + vibration channel
  kSpectrumBase = 0x43746234,      // + vibration channel
  kRecordTempBase = 0x43746220,    // + temperature channel
  kRecordHumidityBase = 0x4374620C,// + humidity channel
  kRecordVibController = 0x4374614A, // "JatC"
  kRecordTime = 0x43746149,        // "IatC"
  kAuxTableSize = 0x4374618D,
  kAuxTableColumn1 = 0x4374618F,
  kAuxTableColumn2 = 0x4374618E,
  kHumidityLabels = 0x43746248,    // "HbtC"
  kAuxLabels = 0x43746249,         // "IbtC"
};

// The section checksum: the sum of the data bytes as signed 8-bit values, minus one.
// Kept as a running sum, so a section taken in pieces adds up its pieces; record
// sections are megabytes, and the sum must keep up with the disk.
class SectionSum {
 public:
  void Add(std::span<const std::uint8_t> data);
  // Copies `from` to `to` and adds it, in one pass over the bytes.
  void CopyAndAdd(std::uint8_t* to, std::span<const std::uint8_t> from);
  std::int32_t Checksum() const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(sum_) - 1u); }

 private:
  std::uint64_t sum_ = 0;
};

inline std::int32_t Checksum(std::span<const std::uint8_t> data) {
  SectionSum sum;
  sum.Add(data);
  return sum.Checksum();
}

namespace detail {
// Each way of summing this machine can run (the fastest is the one used): the sum of
// the bytes modulo 2^64, copying them to `copyTo` as well when it is not null.
using SumFunction = std::uint64_t (*)(const std::uint8_t* bytes, std::size_t count, std::uint8_t* copyTo);
std::vector<SumFunction> SumVariants();
}  // namespace detail

template <typename T>
T LoadLe(const std::uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof value);   // the build targets little-endian machines
  return value;
}

static_assert(sizeof(float) == 4 && sizeof(double) == 8);

// Appends little-endian values; sections are opened, filled and closed, which fills in
// their length and checksum.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  template <typename T>
  void Put(T value) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    out_.insert(out_.end(), p, p + sizeof value);
  }
  void PutBytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    out_.insert(out_.end(), p, p + size);
  }
  void PutText(std::string_view text) { PutBytes(text.data(), text.size()); }

  void BeginSection(std::int32_t tag) {
    Put<std::int32_t>(tag);
    sectionStart_ = out_.size();
    Put<std::int32_t>(0);
    Put<std::int32_t>(0);
  }
  void EndSection() {
    const std::size_t dataStart = sectionStart_ + 8;
    const auto length = static_cast<std::int32_t>(out_.size() - dataStart);
    const std::int32_t sum = Checksum(std::span(out_.data() + dataStart, out_.size() - dataStart));
    std::memcpy(out_.data() + sectionStart_, &length, 4);
    std::memcpy(out_.data() + sectionStart_ + 4, &sum, 4);
  }
  void Header(std::int32_t type, std::uint16_t version = kVersion) {
    Put<std::int32_t>(kMagic);
    Put<std::int32_t>(type);
    Put<std::uint16_t>(version);
  }
  void EndMarker() {
    BeginSection(kEndMarker);
    EndSection();
  }

 private:
  std::vector<std::uint8_t>& out_;
  std::size_t sectionStart_ = 0;
};

}  // namespace kelvora::chamber::file
