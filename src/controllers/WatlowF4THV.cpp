#include "controllers/WatlowF4THV.h"

namespace kelvora::controllers {

namespace {
// Neither limit is known before the first poll has read them from the controllers.
constexpr watlow::Variant kVariant{
    .controllerKind = 8, .tempChannels = 2, .eventCount = 16, .cascadeCapable = true,
    .forcedPoll = false, .loop2 = watlow::Loop::Humidity, .second = watlow::SecondController::OneLoop,
    .secondLoop = watlow::Loop::Vibration, .pidAttempts = modbus::Attempts::UpToThree,
    .initialMin = -1, .initialMax = 1000};
}  // namespace

CWatlowF4THV::CWatlowF4THV(const ControllerContext& context) : CWatlowF4Family(context, kVariant) {}

}  // namespace kelvora::controllers
