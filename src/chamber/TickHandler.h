#pragma once
// A part that runs once per tick of the 100 ms main cycle: the run engine and the
// measurement bars. The cycle measures the time since its last tick and hands it over
// limited to kMinElapsedMs..kMaxElapsedMs, so a stalled cycle does not make one tick
// account for seconds.
namespace kelvora::chamber {

inline constexpr int kMinElapsedMs = 1;
inline constexpr int kMaxElapsedMs = 400;

class TickHandler {
 public:
  virtual ~TickHandler() = default;
  virtual void OnControlTimer(int elapsedMs) = 0;
};

}  // namespace kelvora::chamber
