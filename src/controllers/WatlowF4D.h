#pragma once
// Two Watlow F4s: the first for temperature and vibration, the second (address 2) for humidity.
#include "controllers/watlow/WatlowF4Family.h"

namespace kelvora::controllers {

class CWatlowF4D final : public watlow::CWatlowF4Family {
 public:
  explicit CWatlowF4D(const ControllerContext& context);
};

}  // namespace kelvora::controllers
