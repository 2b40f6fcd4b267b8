#pragma once
// Two Watlow F4s with a temperature loop each: the first also for vibration, the second (address 2) also for humidity.
#include "controllers/watlow/WatlowF4Family.h"

namespace kelvora::controllers {

class CWatlowF42T final : public watlow::CWatlowF4Family {
 public:
  explicit CWatlowF42T(const ControllerContext& context);
};

}  // namespace kelvora::controllers
