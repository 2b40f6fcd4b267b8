#pragma once
// Navigator ("NavigatorPlus") chamber controller: product and air temperature and
// humidity, eight event outputs, fixed four-letter commands ending with CR, values in
// tenths behind a sign character.
#include <optional>
#include <string>
#include <string_view>

#include "controllers/LineController.h"

namespace kelvora::controllers {

class CNavigator final : public CLineController {
 public:
  explicit CNavigator(const ControllerContext& context) : CLineController(context) {}
  // Stops the worker while this driver's own state still exists.
  ~CNavigator() override { Stop(); }

  void Poll() override;
  void OpenPort() override { OpenFlowControlledPort(); }
  void Configure() override { ConfigureTemperaturesAndHumidity(kKind); }

 private:
  static constexpr int kKind = 9;
  std::string ReadLine();
  // One value in tenths; nothing when the reply failed.
  std::optional<float> ReadNumber();
  bool ReadNumberInto(std::string_view command, SharedFloat& into);
  // Writes a set point, then reads back what the controller holds (failure counted).
  void WriteSetPoint(std::string_view write, std::string_view readBack, float value,
                     SharedFloat& held);
  void WriteTemperature();
  void WriteHumidity();
  void ReadBack();
  // "MANREVAR": the event outputs as a decimal number; false when the reply held none.
  bool ReadEvents();
  void WriteEvents();

  EventSync eventSync_{0xFF};
};

}  // namespace kelvora::controllers
