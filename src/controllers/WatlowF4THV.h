#pragma once
// Two Watlow F4s: the first for temperature and humidity, the second (address 2) for vibration.
#include "controllers/watlow/WatlowF4Family.h"

namespace kelvora::controllers {

class CWatlowF4THV final : public watlow::CWatlowF4Family {
 public:
  explicit CWatlowF4THV(const ControllerContext& context);
};

}  // namespace kelvora::controllers
