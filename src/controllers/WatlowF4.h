#pragma once
// One Watlow F4: temperature (product and air, with cascade) and, on its second loop,
// either vibration or humidity.
#include "controllers/watlow/WatlowF4Family.h"

namespace kelvora::controllers {

class CWatlowF4 final : public watlow::CWatlowF4Family {
 public:
  // `secondLoop` is watlow::Loop::Vibration (Temp/Vibration) or Loop::Humidity.
  CWatlowF4(const ControllerContext& context, watlow::Loop secondLoop);
};

}  // namespace kelvora::controllers
