// One CWatlowF4 poll against the libmodbus F4 peer on a pseudo-terminal (which has no
// baud timing), beside the 20 ms pause the protocol asks before every send: what is
// left is this program's own cost per poll (target: under 10 ms). The counters also
// give the bytes one poll exchanges and the poll time a real 9600-baud line needs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "controllers/WatlowF4.h"
#include "controllers/modbus/ModbusClient.h"
#include "platform/Clock.h"
#include "support/InstantClock.h"
#include "support/TempFolder.h"
#include "support/WatlowPeer.h"

namespace {

using namespace kelvora;
using test::WatlowPeer;

constexpr double kBaud = 9600;
constexpr double kBitsPerByte = 10;     // start, 8 data, stop
constexpr double kFrameGapChars = 3.5;  // the silence that ends an RTU frame

struct Traffic {
  int frames = 0;  // requests and replies
  int bytes = 0;
  int sends = 0;
};

Traffic TrafficOf(const std::vector<WatlowPeer::Request>& requests) {
  Traffic t;
  for (const auto& r : requests) {
    const int request = r.function == 16 ? 9 + 2 * r.count : 8;
    const int reply = r.function == 3 ? 2 * r.count + 5 : 8;
    t.bytes += request + reply;
    t.frames += 2;
    t.sends += 1;
  }
  return t;
}

void PollAgainstPeer(benchmark::State& state, platform::Clock& clock) {
  WatlowPeer peer({1});
  test::TempFolder folder;
  test::WriteBytes(folder / "chamber.ini", "[Communication]\r\nComm Device=" + peer.path() + "\r\n");
  controllers::ControllerContext context;
  context.iniFile = folder / "chamber.ini";
  context.clock = &clock;
  controllers::CWatlowF4 driver(context, controllers::watlow::Loop::Vibration);
  driver.useDeviationCascade = 1;
  driver.Configure();
  driver.OpenPort();
  driver.Poll();  // the first poll reads the limits; the steady poll is measured
  peer.ClearLog();
  for (auto _ : state) driver.Poll();

  const Traffic t = TrafficOf(peer.Requests());
  const double polls = static_cast<double>(state.iterations());
  const double sendsPerPoll = t.sends / polls;
  const double bytesPerPoll = t.bytes / polls;
  const double waitsMs = sendsPerPoll * controllers::modbus::kPreSendDelay.count();
  const double lineMs = bytesPerPoll * kBitsPerByte / kBaud * 1000.0 +
                        (t.frames / polls) * kFrameGapChars * kBitsPerByte / kBaud * 1000.0;
  state.counters["exchanges"] = sendsPerPoll;
  state.counters["bytes"] = bytesPerPoll;
  state.counters["waits_ms"] = waitsMs;
  state.counters["line9600_ms"] = lineMs;
  state.counters["poll9600_ms"] = lineMs + waitsMs;
  state.counters["errors"] = driver.errorCount.load();
}

// The real pacing: poll time minus waits_ms is the software's own cost.
void BM_WatlowF4Poll(benchmark::State& state) {
  platform::RealClock clock;
  PollAgainstPeer(state, clock);
}
BENCHMARK(BM_WatlowF4Poll)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

// The same poll with the pauses skipped: the software's and the pseudo-terminal's cost alone.
void BM_WatlowF4PollWithoutPauses(benchmark::State& state) {
  test::InstantClock clock;
  PollAgainstPeer(state, clock);
}
BENCHMARK(BM_WatlowF4PollWithoutPauses)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
