#include "controllers/Simulated.h"

#include <algorithm>

namespace kelvora::controllers {

namespace {

// r x K1 spans 0..0.5 and r x K2 spans 0..0.2 for r in 0..32767: the expected step is
// a quarter of the remaining distance plus a wobble of -0.1..+0.1.
constexpr double K1 = 1.0 / 65534.0;
constexpr double K2 = 0.2 / 32767.0;
// Value shown by a temperature loop that is off.
constexpr float kTempOffValue = 25.0f;
// Pacing sleeps in slices so a stop is seen within one slice on the real clock.
constexpr std::chrono::milliseconds kPaceSlice{50};

}  // namespace

CSimulated::CSimulated(const ControllerContext& context)
    : CSimulated(context, RuntimeRandom(context.randomSeed)) {}

CSimulated::CSimulated(const ControllerContext& context, RandomSource random)
    : CSerialController(context), random_(std::move(random)) {}

CSimulated::~CSimulated() { Stop(); }

void CSimulated::Configure() {
  tempChannels = 2;
  hasHumidity = 1;
  hasVibration = 1;
  eventCount = 16;
  hasCascade = 1;
  answered = true;   // it always answers
}

void CSimulated::OpenPort() {
  SetPort(nullptr);
  alarmWord1 = 0;
  alarmWord2 = 0;
}

void CSimulated::Poll() {
  Exchange();
  Pace();
}

void CSimulated::Exchange() {
  controllerKind = kControllerKind;

  const double tempRequest = tempSPRequest.load();
  const double humidityRequest = humiditySPRequest.load();
  const double vibrationRequest = vibrationSPRequest.load();
  tempSP[0] = static_cast<float>(tempRequest);
  tempSP[1] = static_cast<float>(tempRequest);
  events = eventsRequest.load();
  controlMode = controlModeRequest.load();
  vibrationSP = static_cast<float>(vibrationRequest);
  humiditySP = static_cast<float>(humidityRequest);

  // Each r is a fresh draw, taken in the order the formulas name them.
  auto towards = [this](double target, double value, double slowdown) {
    const double r1 = random_();
    const double r2 = random_();
    return r1 * (target - value) / slowdown * K1 + r2 * K2;
  };

  const double temp0 = tempPV[0].load();
  const double step0 = towards(tempRequest, temp0, 1.0) - 0.1;
  tempPV[0] = static_cast<float>(temp0 + step0);

  const double temp1 = tempPV[1].load();
  const double step1 = towards(tempRequest, temp1, 1.0) - 0.1;
  tempPV[1] = static_cast<float>(temp1 + step1);

  // The chamber dries ten times slower than it wets, and warming the air (channel 1)
  // lowers the relative humidity by the same amount.
  const double humidity = humidityPV.load();
  const double stepH = towards(humidityRequest, humidity, humidityRequest > humidity ? 1.0 : 10.0);
  humidityPV = static_cast<float>(std::clamp(humidity + stepH - 0.1 - step1, 0.0, 100.0));

  const double vibration = vibrationPV.load();
  const double stepV = towards(vibrationRequest, vibration, 1.0) - 0.1;
  vibrationPV = static_cast<float>(vibration + stepV);

  tempOff[0] = tempOffRequest[0].load();
  tempOff[1] = tempOffRequest[1].load();
  vibrationOff = vibrationOffRequest.load();
  humidityOff = humidityOffRequest.load();

  if (tempOffRequest[0]) tempPV[0] = kTempOffValue;
  if (tempOffRequest[1]) tempPV[1] = kTempOffValue;
  if (vibrationOffRequest) vibrationPV = 0;
  if (humidityOffRequest) humidityPV = 0;
}

void CSimulated::Pace() {
  // Measured against the clock's own time, so one advance of a virtual clock past the
  // deadline ends it; the slice count bounds it on a clock that was released and no
  // longer moves.
  platform::Clock& c = clock();
  const auto deadline = c.Monotonic() + kPollPacing;
  const auto slices = kPollPacing / kPaceSlice + 1;
  for (auto slice = 0 * slices; slice < slices && !stopEvent.IsSet(); ++slice) {
    const auto now = c.Monotonic();
    if (now >= deadline) break;
    c.SleepFor(std::min(deadline - now, std::chrono::duration_cast<platform::Clock::Duration>(kPaceSlice)));
  }
}

}  // namespace kelvora::controllers
