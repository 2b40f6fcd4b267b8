#pragma once
// Transforms of one block of real samples in single precision, forward and back. The
// plan is made once for a length and reused for every block and channel; Execute never
// allocates.
#include <complex>
#include <memory>
#include <span>

namespace kelvora::analysis {

class RealTransform {
 public:
  explicit RealTransform(int length);
  ~RealTransform();
  RealTransform(const RealTransform&) = delete;
  RealTransform& operator=(const RealTransform&) = delete;

  int Length() const { return length_; }
  // Fill this with the (windowed) block, then Execute.
  std::span<float> Input() { return {input_, static_cast<size_t>(length_)}; }
  // Unnormalised lines X[k] = sum x[n] e^(-2 pi i k n / N), k = 0..N/2.
  void Execute();
  std::span<const std::complex<float>> Output() const {
    return {output_, static_cast<size_t>(length_ / 2 + 1)};
  }

 private:
  int length_;
  float* input_ = nullptr;
  std::complex<float>* output_ = nullptr;
  void* plan_ = nullptr;
};

// Real samples from lines 0..N/2, unnormalised: x[n] = sum over all N lines of
// X[k] e^(2 pi i k n / N), the lines above N/2 being the conjugates of those below.
class InverseRealTransform {
 public:
  explicit InverseRealTransform(int length);
  ~InverseRealTransform();
  InverseRealTransform(const InverseRealTransform&) = delete;
  InverseRealTransform& operator=(const InverseRealTransform&) = delete;

  int Length() const { return length_; }
  // Fill this with the lines, then Execute (which overwrites them).
  std::span<std::complex<float>> Input() { return {input_, static_cast<size_t>(length_ / 2 + 1)}; }
  void Execute();
  std::span<const float> Output() const { return {output_, static_cast<size_t>(length_)}; }

 private:
  int length_;
  std::complex<float>* input_ = nullptr;
  float* output_ = nullptr;
  void* plan_ = nullptr;
};

}  // namespace kelvora::analysis
