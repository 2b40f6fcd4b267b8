#include "controllers/WatlowF4D.h"

namespace kelvora::controllers {

namespace {
// Neither limit is known before the first poll has read them from the controllers.
constexpr watlow::Variant kVariant{
    .controllerKind = 8, .tempChannels = 2, .eventCount = 16, .cascadeCapable = true,
    .forcedPoll = false, .loop2 = watlow::Loop::Vibration, .second = watlow::SecondController::OneLoop,
    .secondLoop = watlow::Loop::Humidity, .pidAttempts = modbus::Attempts::UpToThree,
    .initialMin = -1, .initialMax = 1000};
}  // namespace

CWatlowF4D::CWatlowF4D(const ControllerContext& context) : CWatlowF4Family(context, kVariant) {}

}  // namespace kelvora::controllers
