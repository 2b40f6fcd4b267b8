// The section checksum, summed as fast as the machine allows: a signed byte b is
// (b XOR 0x80) - 128 as an unsigned one, and unsigned bytes are summed many at a time by
// one instruction (psadbw) where the machine has it. The copy rides along, so a section
// moved out of a read buffer is not walked twice.
#include "chamber/ChamberFileFormat.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kelvora::chamber::file {

namespace {

// The bytes from `i` on, one by one.
std::uint64_t SumRest(const std::uint8_t* p, std::size_t i, std::size_t n, std::uint8_t* copyTo) {
  std::uint64_t sum = 0;
  if (copyTo != nullptr && i < n) std::memcpy(copyTo + i, p + i, n - i);
  for (; i < n; ++i) sum += static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int8_t>(p[i])));
  return sum;
}

std::uint64_t SumBytewise(const std::uint8_t* p, std::size_t n, std::uint8_t* copyTo) {
  return SumRest(p, 0, n, copyTo);
}

#if defined(__x86_64__)

template <bool kCopy>
std::uint64_t SumSse2(const std::uint8_t* p, std::size_t n, std::uint8_t* copyTo) {
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i zero = _mm_setzero_si128();
  __m128i sums[2] = {zero, zero};
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    for (std::size_t k = 0; k < 2; ++k) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16 * k));
      if constexpr (kCopy) _mm_storeu_si128(reinterpret_cast<__m128i*>(copyTo + i + 16 * k), bytes);
      sums[k] = _mm_add_epi64(sums[k], _mm_sad_epu8(_mm_xor_si128(bytes, flip), zero));
    }
  }
  const __m128i both = _mm_add_epi64(sums[0], sums[1]);
  const std::uint64_t sum = static_cast<std::uint64_t>(_mm_cvtsi128_si64(both)) +
                            static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(both, both))) -
                            128u * i;
  return sum + SumRest(p, i, n, copyTo);
}

// Four sums side by side, so that each add does not wait on the one before: on a
// section in the cache this runs at about three times the speed of the two 16-byte sums.
template <bool kCopy>
__attribute__((target("avx2"))) std::uint64_t SumAvx2(const std::uint8_t* p, std::size_t n,
                                                      std::uint8_t* copyTo) {
  const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m256i zero = _mm256_setzero_si256();
  __m256i sums[4] = {zero, zero, zero, zero};
  std::size_t i = 0;
  for (; i + 128 <= n; i += 128) {
    for (std::size_t k = 0; k < 4; ++k) {
      const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32 * k));
      if constexpr (kCopy) _mm256_storeu_si256(reinterpret_cast<__m256i*>(copyTo + i + 32 * k), bytes);
      sums[k] = _mm256_add_epi64(sums[k], _mm256_sad_epu8(_mm256_xor_si256(bytes, flip), zero));
    }
  }
  const __m256i all = _mm256_add_epi64(_mm256_add_epi64(sums[0], sums[1]), _mm256_add_epi64(sums[2], sums[3]));
  const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(all), _mm256_extracti128_si256(all, 1));
  const std::uint64_t sum = static_cast<std::uint64_t>(_mm_cvtsi128_si64(half)) +
                            static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(half, half))) -
                            128u * i;
  return sum + SumRest(p, i, n, copyTo);
}

template <std::uint64_t (*Plain)(const std::uint8_t*, std::size_t, std::uint8_t*),
          std::uint64_t (*Copying)(const std::uint8_t*, std::size_t, std::uint8_t*)>
std::uint64_t Either(const std::uint8_t* p, std::size_t n, std::uint8_t* copyTo) {
  return copyTo != nullptr ? Copying(p, n, copyTo) : Plain(p, n, nullptr);
}

bool HasAvx2() { return __builtin_cpu_supports("avx2"); }

#endif

detail::SumFunction Fastest() {
#if defined(__x86_64__)
  if (HasAvx2()) return Either<SumAvx2<false>, SumAvx2<true>>;
  return Either<SumSse2<false>, SumSse2<true>>;
#else
  return SumBytewise;
#endif
}

std::uint64_t Sum(const std::uint8_t* p, std::size_t n, std::uint8_t* copyTo) {
  static const detail::SumFunction fastest = Fastest();
  return fastest(p, n, copyTo);
}

}  // namespace

void SectionSum::Add(std::span<const std::uint8_t> data) { sum_ += Sum(data.data(), data.size(), nullptr); }

void SectionSum::CopyAndAdd(std::uint8_t* to, std::span<const std::uint8_t> from) {
  sum_ += Sum(from.data(), from.size(), to);
}

std::vector<detail::SumFunction> detail::SumVariants() {
  std::vector<SumFunction> variants{SumBytewise};
#if defined(__x86_64__)
  variants.push_back(Either<SumSse2<false>, SumSse2<true>>);
  if (HasAvx2()) variants.push_back(Either<SumAvx2<false>, SumAvx2<true>>);
#endif
  return variants;
}

}  // namespace kelvora::chamber::file
