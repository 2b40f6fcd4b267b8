#include "analysis/RealTransform.h"

#include <fftw3.h>

#include <mutex>
#include <new>

namespace kelvora::analysis {
namespace {

// The FFTW planner is not thread-safe; executing a finished plan is.
constexpr int kMeasuredLength = 16384;

std::mutex& PlannerMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

RealTransform::RealTransform(int length) : length_(length < 2 ? 2 : length) {
  std::lock_guard lock(PlannerMutex());
  input_ = fftwf_alloc_real(static_cast<size_t>(length_));
  output_ = reinterpret_cast<std::complex<float>*>(fftwf_alloc_complex(static_cast<size_t>(length_ / 2 + 1)));
  if (input_ == nullptr || output_ == nullptr) {
    fftwf_free(input_);
    fftwf_free(output_);
    throw std::bad_alloc();
  }
  // For long blocks, measuring (a fraction of a second, once per length; FFTW keeps
  // what it learnt for later plans) buys a plan some 15% faster for every block that
  // follows. Short transforms cost microseconds either way, so they are not worth it.
  const unsigned rigour = length_ >= kMeasuredLength ? FFTW_MEASURE : FFTW_ESTIMATE;
  plan_ = fftwf_plan_dft_r2c_1d(length_, input_, reinterpret_cast<fftwf_complex*>(output_),
                                rigour | FFTW_DESTROY_INPUT);
  if (plan_ == nullptr) {
    fftwf_free(input_);
    fftwf_free(output_);
    throw std::bad_alloc();
  }
}

RealTransform::~RealTransform() {
  std::lock_guard lock(PlannerMutex());
  fftwf_destroy_plan(static_cast<fftwf_plan>(plan_));
  fftwf_free(input_);
  fftwf_free(output_);
}

void RealTransform::Execute() { fftwf_execute(static_cast<fftwf_plan>(plan_)); }

}  // namespace kelvora::analysis
