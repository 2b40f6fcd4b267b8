#pragma once
// A Watlow driver under test, on a pseudo-terminal with the libmodbus F4 peer at the
// other end, its settings in a scratch chamber.ini and its pacing on an instant clock.
#include <memory>
#include <string>
#include <utility>

#include "TestFolder.h"
#include "controllers/SerialController.h"
#include "support/InstantClock.h"
#include "support/WatlowPeer.h"

namespace kelvora::test {

struct WatlowRig {
  explicit WatlowRig(const std::string& extraIni = "", std::initializer_list<int> slaves = {1, 2})
      : peer(slaves) {
    folder.WriteIni("[Communication]\nComm Device=" + peer.path() + "\n" + extraIni);
    context.iniFile = folder.ini();
    context.programFolder = folder.path();
    context.clock = &clock;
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

}  // namespace kelvora::test
