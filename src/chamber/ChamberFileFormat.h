#pragma once
// The bytes of the sectioned chamber file format shared by reader and writer: header,
// section tags, the section checksum and little-endian encoding helpers.
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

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

// Sum of the data bytes as signed 8-bit values, minus one.
// Record sections are megabytes, and the sum must keep up with the disk. A signed byte
// b is (b XOR 0x80) - 128 as an unsigned one, and unsigned bytes are summed sixteen at a
// time by one instruction (psadbw) where the machine has it.
inline std::int32_t Checksum(std::span<const std::uint8_t> data) {
  const std::uint8_t* p = data.data();
  const std::size_t n = data.size();
  std::uint64_t sum = 0;
  std::size_t i = 0;
#if defined(__SSE2__) && defined(__x86_64__)
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i zero = _mm_setzero_si128();
  __m128i a = zero;
  __m128i b = zero;
  auto bytes16 = [&](std::size_t at) {
    return _mm_sad_epu8(_mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)), flip), zero);
  };
  for (; i + 32 <= n; i += 32) {
    a = _mm_add_epi64(a, bytes16(i));
    b = _mm_add_epi64(b, bytes16(i + 16));
  }
  for (; i + 16 <= n; i += 16) a = _mm_add_epi64(a, bytes16(i));
  const __m128i both = _mm_add_epi64(a, b);
  sum = static_cast<std::uint64_t>(_mm_cvtsi128_si64(both)) +
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(both, both))) - 128u * i;
#else
  // Summed in blocks of a fixed length, which compilers turn into vector adds.
  constexpr std::size_t kBlock = 64;
  for (; i + kBlock <= n; i += kBlock) {
    std::int32_t block = 0;
    for (std::size_t j = 0; j < kBlock; ++j) block += static_cast<std::int8_t>(p[i + j]);
    sum += static_cast<std::uint32_t>(block);
  }
#endif
  for (; i < n; ++i) sum += static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int8_t>(p[i])));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(sum) - 1u);
}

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
