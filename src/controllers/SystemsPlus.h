#pragma once
// SystemsPlus chamber controller: product and air temperature and humidity, six event
// outputs plus lights and circulators, spoken to in English phrases ending with CR and
// answered with "ok" or "Error". Instead of a PID table it keeps fuzzy-control
// parameters, which ReadPid fetches.
#include <array>
#include <atomic>
#include <string>
#include <string_view>

#include "controllers/LineController.h"

namespace kelvora::controllers {

class CSystemsPlus final : public CLineController {
 public:
  static constexpr int kFuzzySets = 3;
  static constexpr int kFuzzyParameters = 11;

  explicit CSystemsPlus(const ControllerContext& context) : CLineController(context) {}
  // Stops the worker while this driver's own state still exists.
  ~CSystemsPlus() override { Stop(); }

  void Poll() override;
  void OpenPort() override { OpenFlowControlledPort(); }
  void Configure() override { ConfigureTemperaturesAndHumidity(kKind); }
  // Reads the three fuzzy-parameter sets (heat and cool cycle time, sensitivity, max
  // power, min time, stage delay, then the dead band).
  void ReadPid() override;

  // Set 0..2, parameter 0..10, as last read (zero until then).
  float fuzzy(int set, int parameter) const {
    return fuzzy_[static_cast<std::size_t>(set)][static_cast<std::size_t>(parameter)];
  }

 private:
  static constexpr int kKind = 5;
  std::string ReadLine();
  // A command whose reply line must hold "ok".
  bool Command(const std::string& command);
  bool ReadValueInto(std::string_view command, SharedFloat& into);
  void WriteTemperature();
  void WriteHumidity();
  void WriteEvents();
  void ReadEvents();

  std::array<std::array<std::atomic<float>, kFuzzyParameters>, kFuzzySets> fuzzy_{};
  EventSync eventSync_{0xFF};
};

}  // namespace kelvora::controllers
