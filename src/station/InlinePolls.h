#pragma once
// Serves the simulated chamber's polls on the thread that ticks the main cycle, for
// headless dry runs on a virtual clock: no worker thread, no hand-off per poll. The
// order of events is the one the threaded driver gives on a clock in lock step: a poll
// exchanges at once, its notification is due one pacing period later and is handled
// after that tick's main cycle, and the next poll exchanges as soon as it is requested.
#include <functional>
#include <optional>

#include "platform/Clock.h"

namespace kelvora::controllers { class CSimulated; }

namespace kelvora::station {

class InlinePolls {
 public:
  InlinePolls(controllers::CSimulated& driver, platform::Clock& clock, std::function<void()> pollDone);

  // Runs the exchange that a new driver starts with.
  void Start();
  // After a tick of the main cycle: the poll-done notification when it is due, then the
  // next exchange when one was requested.
  void Serve();

 private:
  void ExchangeIfRequested();

  controllers::CSimulated& driver_;
  platform::Clock& clock_;
  std::function<void()> pollDone_;
  std::optional<platform::Clock::Duration> due_;
};

}  // namespace kelvora::station
