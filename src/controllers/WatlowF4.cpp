/*
 * Builds the single-controller F4 driver: its variant is fixed except for the second loop, which
 * the caller picks.
 */
#include "controllers/WatlowF4.h"

namespace kelvora::controllers {

namespace {
watlow::Variant F4Variant(watlow::Loop secondLoop) {
  // There is no second controller, PID reads get one attempt, and both limits start at zero.
  return {.controllerKind = 2, .tempChannels = 2, .eventCount = 8, .cascadeCapable = true,
          .forcedPoll = true, .loop2 = secondLoop, .second = watlow::SecondController::None,
          .secondLoop = watlow::Loop::None, .pidAttempts = modbus::Attempts::One,
          .initialMin = 0, .initialMax = 0};
}
}  // namespace

CWatlowF4::CWatlowF4(const ControllerContext& context, watlow::Loop secondLoop)
    : CWatlowF4Family(context, F4Variant(secondLoop)) {}

}  // namespace kelvora::controllers
