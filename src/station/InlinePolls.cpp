/*
 * Serves the simulated controller's polls on the ticking thread, one at a time: a requested
 * exchange runs at once, and pollDone fires only once the pacing interval has passed on the clock.
 */
#include "station/InlinePolls.h"

#include "controllers/Simulated.h"

namespace kelvora::station {

using namespace std::chrono_literals;

InlinePolls::InlinePolls(controllers::CSimulated& driver, platform::Clock& clock, std::function<void()> pollDone)
    : driver_(driver), clock_(clock), pollDone_(std::move(pollDone)) {}

void InlinePolls::Start() { ExchangeIfRequested(); }

void InlinePolls::Serve() {
  if (due_ && clock_.Monotonic() >= *due_) {
    // Cleared before the callback, so this same Serve can take the next request.
    due_.reset();
    if (pollDone_) pollDone_();
  }
  ExchangeIfRequested();
}

void InlinePolls::ExchangeIfRequested() {
  if (due_ || !driver_.pollEvent.Wait(0ms)) return;
  driver_.Exchange();
  due_ = clock_.Monotonic() + std::chrono::duration_cast<platform::Clock::Duration>(controllers::CSimulated::kPollPacing);
}

}  // namespace kelvora::station
