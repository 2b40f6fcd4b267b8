#pragma once
// A Watlow driver under test, on a pseudo-terminal with the libmodbus F4 peer at the
// other end, its settings in a scratch chamber.ini, its pacing on an instant clock and
// its line read at the peer's pace.
#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TestFolder.h"
#include "controllers/SerialController.h"
#include "platform/SerialPortSetup.h"
#include "support/InstantClock.h"
#include "support/PacedLine.h"
#include "support/WatlowPeer.h"

namespace kelvora::test {

struct WatlowRig {
  explicit WatlowRig(const std::string& extraIni = "", std::initializer_list<int> slaves = {1, 2})
      : peer(slaves) {
    folder.WriteIni("[Communication]\nComm Device=" + peer.path() + "\n" + extraIni);
    context.iniFile = folder.ini();
    context.programFolder = folder.path();
    context.clock = &clock;
    // Reads at the peer's pace: a silent controller costs no time-out, and a busy
    // machine cannot make an answered read time out.
    context.openLine = [this](const platform::PortSettings& settings) {
      return std::make_unique<PacedLine>(platform::OpenConfiguredPort(settings), peer.pace());
    };
  }

  // Configured and with its port open, as the worker leaves it before the first poll.
  template <class Driver, class... Args>
  std::unique_ptr<Driver> Make(int useDeviationCascade, Args&&... args) {
    auto driver = std::make_unique<Driver>(context, std::forward<Args>(args)...);
    driver->useDeviationCascade = static_cast<std::uint8_t>(useDeviationCascade);
    driver->Configure();
    driver->OpenPort();
    return driver;
  }

  WatlowPeer peer;
  TestFolder folder;
  InstantClock clock;
  controllers::ControllerContext context;
};

// The writes to one register (any address), in order.
inline std::vector<WatlowPeer::Write> WritesTo(const std::vector<WatlowPeer::Write>& writes, int reg) {
  std::vector<WatlowPeer::Write> out;
  std::copy_if(writes.begin(), writes.end(), std::back_inserter(out),
               [&](const WatlowPeer::Write& w) { return w.reg == reg; });
  return out;
}

}  // namespace kelvora::test
