#pragma once
// A chamber without hardware: each poll takes the run engine's requests as the values
// the controller holds and moves every process value a random step towards its set
// point, so the whole program can run a test on a bench.
#include <chrono>
#include <cstdint>
#include <functional>

#include "controllers/SerialController.h"

namespace kelvora::controllers {

// Integers 0..32767, one per call.
using RandomSource = std::function<int()>;

// The C runtime's generator the simulated chamber was always driven by (the Windows
// runtime's rand: seed 1 when never seeded), so a seed gives the same run every time.
class RuntimeRandom {
 public:
  explicit RuntimeRandom(std::uint32_t seed = 1) : state_(seed) {}
  int operator()() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFFu);
  }

 private:
  std::uint32_t state_;
};

class CSimulated : public CSerialController {
 public:
  static constexpr int kControllerKind = 3;
  // About two polls a second, as a real controller answers. On a virtual clock the
  // pacing waits for the clock: keep it moving, or Release it, before stopping.
  static constexpr std::chrono::milliseconds kPollPacing{500};

  // Draws from RuntimeRandom seeded with the context's seed.
  explicit CSimulated(const ControllerContext& context);
  CSimulated(const ControllerContext& context, RandomSource random);
  ~CSimulated() override;

  // One exchange, then the pacing.
  void Poll() override;
  // The exchange alone: takes the requests and moves the process values one step. A
  // station that serves the polls itself (dry runs) calls this with no worker running.
  void Exchange();
  void OpenPort() override;
  void Configure() override;

 private:
  // Sleeps the pacing on the context's clock, ending early when a stop is requested.
  void Pace();
  RandomSource random_;
};

}  // namespace kelvora::controllers
