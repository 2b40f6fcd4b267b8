// Converting every value the document holds when the operator changes the units, and
// between a file's units and the current ones while reading.
#include <algorithm>
#include <span>

#include "chamber/ChamberDoc.h"

namespace kelvora::chamber {

namespace {

double Ratio(double oldFactor, double newFactor) {
  return (oldFactor > 0.0 && newFactor > 0.0 && oldFactor != newFactor) ? oldFactor / newFactor
                                                                         : 1.0;
}

// Set points and readings at or below the off marker mean "not controlled" / "no value"
// in every unit, so they stay the off marker instead of becoming a real value.
struct Scale {
  double ratio = 1.0;
  double shift = 0.0;
  float operator()(float v) const {
    if (IsOff(v)) return kOffMarker;
    return static_cast<float>(ratio * v - shift);
  }
  float Plain(float v) const { return static_cast<float>(ratio * v - shift); }
};

template <typename Range>
void Apply(Range&& values, const Scale& scale) {
  for (auto& v : values) v = scale(v);
}

template <typename Range>
void ApplyPlain(Range&& values, double ratio) {
  for (auto& v : values) v = static_cast<float>(ratio * v);
}

}  // namespace

void CChamberDoc::ConvertUnits(const config::UnitFactors& oldUnits,
                               const config::UnitFactors& newUnits) {
  if (config::SameFactors(oldUnits, newUnits)) return;
  const double rA = Ratio(oldUnits.acceleration, newUnits.acceleration);
  const double rT = Ratio(oldUnits.temperature, newUnits.temperature);
  const double rH = Ratio(oldUnits.humidity, newUnits.humidity);
  const double rV = Ratio(oldUnits.velocity, newUnits.velocity);
  const double rD = Ratio(oldUnits.displacement, newUnits.displacement);
  const double rS = Ratio(oldUnits.spectralDensity, newUnits.spectralDensity);
  const double d = oldUnits.temperatureOffset - newUnits.temperatureOffset;
  const double g = rT > 1.0 ? d * rT : d;

  const Scale temp{rT, g};
  const Scale hum{rH, 0.0};
  const Scale acc{rA, 0.0};
  const int D = std::clamp(demand.count, 0, kMaxSamples);
  // Only the used part of the large arrays holds data; the rest is filled before use.
  const int R = std::clamp(recordCapacity, 0, kMaxSamples);
  const int B = std::clamp(blockLength, 0, kMaxBlockLength);
  auto used = [](auto& a, int n) { return std::span(a.data(), static_cast<std::size_t>(n)); };

  // Temperatures.
  Apply(lastTemp, temp);
  tempLowLimit = temp.Plain(tempLowLimit);
  tempHighLimit = temp.Plain(tempHighLimit);
  Apply(temperature, temp);
  for (auto& a : recordTemp) Apply(used(a, R), temp);
  Apply(used(demand.temperature, D), temp);
  ApplyPlain(deviation, rT);

  // Humidities.
  Apply(lastHumidity, hum);
  // The limits are checked against readings in the shown unit, so they move with them.
  humidityHighLimit = hum.Plain(humidityHighLimit);
  Apply(humidity, hum);
  for (auto& a : recordHumidity) Apply(used(a, R), hum);
  Apply(used(demand.humidity, D), hum);

  // Accelerations.
  Apply(lastVibRms, acc);
  vibHighLimit = acc.Plain(vibHighLimit);
  lastVibController = acc(lastVibController);
  Apply(vibration, acc);
  for (auto& a : recordVibRms) ApplyPlain(used(a, R), rA);
  Apply(used(demand.vibration, D), acc);
  for (auto& a : vibBlock) ApplyPlain(used(a, B), rA);
  // The averaged spectrum is a spectral density, so it takes that unit's ratio, as the
  // analysis does; the next blocks refresh it.
  for (auto& a : spectrum) ApplyPlain(used(a, B / 2), rS);

  ApplyPlain(lastVelocity, rV);
  ApplyPlain(lastDisplacement, rD);

  context_.units = newUnits;
}

}  // namespace kelvora::chamber
