#include "analysis/RealTransform.h"

#include <fftw3.h>

#include <map>
#include <mutex>
#include <new>
#include <utility>

namespace kelvora::analysis {
namespace {

// The FFTW planner is not thread-safe; executing a finished plan is.
constexpr int kMeasuredLength = 16384;

enum class Direction { Forward, Inverse };

std::mutex& PlannerMutex() {
  static std::mutex mutex;
  return mutex;
}

// One plan per length and direction for the life of the program, executed on each
// transform's own arrays: planning costs more than a file's whole analysis, and opening
// data files or reconfiguring would pay it every time. Arrays from fftwf_alloc share
// the plan's alignment, which executing on other arrays requires. Call with the planner
// locked.
fftwf_plan SharedPlan(int length, Direction direction) {
  static std::map<std::pair<int, Direction>, fftwf_plan> plans;
  if (const auto found = plans.find({length, direction}); found != plans.end()) return found->second;
  float* real = fftwf_alloc_real(static_cast<size_t>(length));
  fftwf_complex* lines = fftwf_alloc_complex(static_cast<size_t>(length / 2 + 1));
  fftwf_plan plan = nullptr;
  if (real != nullptr && lines != nullptr) {
    // For long blocks, measuring (a fraction of a second, once per length) buys a plan
    // some 15% faster for every block that follows. Short transforms cost microseconds
    // either way, so they are not worth it.
    const unsigned rigour = (length >= kMeasuredLength ? FFTW_MEASURE : FFTW_ESTIMATE) | FFTW_DESTROY_INPUT;
    plan = direction == Direction::Forward ? fftwf_plan_dft_r2c_1d(length, real, lines, rigour)
                                           : fftwf_plan_dft_c2r_1d(length, lines, real, rigour);
  }
  if (plan == nullptr) {
    fftwf_free(real);
    fftwf_free(lines);
    return nullptr;
  }
  plans.emplace(std::make_pair(length, direction), plan);   // its arrays stay with it
  return plan;
}

// A transform's own arrays and the shared plan; throws std::bad_alloc when any is missing.
void Allocate(int length, Direction direction, float*& real, std::complex<float>*& lines, void*& plan) {
  std::lock_guard lock(PlannerMutex());
  real = fftwf_alloc_real(static_cast<size_t>(length));
  lines = reinterpret_cast<std::complex<float>*>(fftwf_alloc_complex(static_cast<size_t>(length / 2 + 1)));
  plan = (real != nullptr && lines != nullptr) ? SharedPlan(length, direction) : nullptr;
  if (plan == nullptr) {
    fftwf_free(real);
    fftwf_free(lines);
    throw std::bad_alloc();
  }
}

void Release(float* real, std::complex<float>* lines) {
  std::lock_guard lock(PlannerMutex());
  fftwf_free(real);
  fftwf_free(lines);
}

}  // namespace

RealTransform::RealTransform(int length) : length_(length < 2 ? 2 : length) {
  Allocate(length_, Direction::Forward, input_, output_, plan_);
}

RealTransform::~RealTransform() { Release(input_, output_); }

void RealTransform::Execute() {
  fftwf_execute_dft_r2c(static_cast<fftwf_plan>(plan_), input_, reinterpret_cast<fftwf_complex*>(output_));
}

InverseRealTransform::InverseRealTransform(int length) : length_(length < 2 ? 2 : length) {
  Allocate(length_, Direction::Inverse, output_, input_, plan_);
}

InverseRealTransform::~InverseRealTransform() { Release(output_, input_); }

void InverseRealTransform::Execute() {
  fftwf_execute_dft_c2r(static_cast<fftwf_plan>(plan_), reinterpret_cast<fftwf_complex*>(input_), output_);
}

}  // namespace kelvora::analysis
