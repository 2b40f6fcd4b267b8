#include "analysis/RealTransform.h"

#include <fftw3.h>

#include <map>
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

// One plan per length for the life of the program, executed on each transform's own
// arrays: planning costs more than a file's whole analysis, and opening data files
// or reconfiguring would pay it every time. Arrays from fftwf_alloc share the plan's
// alignment, which executing on other arrays requires. Call with the planner locked.
fftwf_plan SharedPlan(int length) {
  static std::map<int, fftwf_plan> plans;
  if (const auto found = plans.find(length); found != plans.end()) return found->second;
  float* in = fftwf_alloc_real(static_cast<size_t>(length));
  fftwf_complex* out = fftwf_alloc_complex(static_cast<size_t>(length / 2 + 1));
  fftwf_plan plan = nullptr;
  if (in != nullptr && out != nullptr) {
    // For long blocks, measuring (a fraction of a second, once per length) buys a plan
    // some 15% faster for every block that follows. Short transforms cost microseconds
    // either way, so they are not worth it.
    const unsigned rigour = length >= kMeasuredLength ? FFTW_MEASURE : FFTW_ESTIMATE;
    plan = fftwf_plan_dft_r2c_1d(length, in, out, rigour | FFTW_DESTROY_INPUT);
  }
  if (plan == nullptr) {
    fftwf_free(in);
    fftwf_free(out);
    return nullptr;
  }
  plans.emplace(length, plan);   // its arrays stay with it
  return plan;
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
  plan_ = SharedPlan(length_);
  if (plan_ == nullptr) {
    fftwf_free(input_);
    fftwf_free(output_);
    throw std::bad_alloc();
  }
}

RealTransform::~RealTransform() {
  std::lock_guard lock(PlannerMutex());
  fftwf_free(input_);
  fftwf_free(output_);
}

void RealTransform::Execute() {
  fftwf_execute_dft_r2c(static_cast<fftwf_plan>(plan_), input_, reinterpret_cast<fftwf_complex*>(output_));
}

}  // namespace kelvora::analysis
