// A simulated Watlow F4 (addresses 1 and 2) on a pseudo-terminal, for watching the
// program drive a controller over a real serial line. Prints the device path to give
// as [Communication] "Comm Device", then serves until interrupted. Process values move
// towards the set points written, so a ramp can be followed.
//
//   kelvora-f4-sim [--rate DEGREES_PER_SECOND] [--seconds N]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "support/WatlowPeer.h"

namespace {

std::atomic<bool> interrupted{false};

void OnSignal(int) { interrupted = true; }

// One step of a chamber: the air follows the set point at `rate`, the product follows
// the air more slowly, the second loop follows its own set point; heat or cool output
// shows the effort.
void Step(kelvora::test::WatlowPeer& peer, int slave, double rate, double seconds) {
  const auto toward = [](int value, int target, double maxStep) {
    const int step = std::max(1, static_cast<int>(maxStep));
    if (value < target) return std::min(target, value + step);
    if (value > target) return std::max(target, value - step);
    return value;
  };
  const int sp = peer.Get(slave, 300);
  const int air = peer.Get(slave, 100);
  const int product = peer.Get(slave, 108);
  const int nextAir = toward(air, sp, rate * 10 * seconds);
  peer.Set(slave, 100, static_cast<std::int16_t>(nextAir));
  peer.Set(slave, 108, static_cast<std::int16_t>(toward(product, nextAir, rate * 5 * seconds)));
  peer.Set(slave, 104, static_cast<std::int16_t>(toward(peer.Get(slave, 104), peer.Get(slave, 316), rate * 10 * seconds)));
  const int effort = std::clamp((sp - nextAir) * 100, -10000, 10000);
  peer.Set(slave, 103, static_cast<std::int16_t>(std::max(0, effort)));
  peer.Set(slave, 107, static_cast<std::int16_t>(std::min(0, effort)));
}

}  // namespace

int main(int argc, char** argv) {
  double rate = 1.0;
  double seconds = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rate") == 0 && i + 1 < argc) {
      rate = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: kelvora-f4-sim [--rate DEGREES_PER_SECOND] [--seconds N]\n");
      return 2;
    }
  }
  kelvora::test::WatlowPeer peer({1, 2});
  if (!peer.ok()) {
    std::fprintf(stderr, "kelvora-f4-sim: %s\n", peer.error().c_str());
    return 1;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::printf("%s\n", peer.path().c_str());
  std::fflush(stdout);
  std::fprintf(stderr, "kelvora-f4-sim: Watlow F4 at addresses 1 and 2 on %s; Ctrl-C ends\n", peer.path().c_str());

  constexpr auto kTick = std::chrono::milliseconds(100);
  const auto start = std::chrono::steady_clock::now();
  while (!interrupted) {
    std::this_thread::sleep_for(kTick);
    for (int slave : {1, 2}) Step(peer, slave, rate, 0.1);
    if (seconds > 0 && std::chrono::steady_clock::now() - start > std::chrono::duration<double>(seconds)) break;
  }
  const auto writes = peer.Writes();
  std::fprintf(stderr, "kelvora-f4-sim: %zu requests, %zu register writes served\n", peer.Requests().size(),
               writes.size());
  return 0;
}
