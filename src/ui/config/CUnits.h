#pragma once
// The "Units" page: the shown unit of each of six quantities, a custom unit (name and
// size in a reference unit) for every quantity but temperature, and "Use ^2 for squared
// units". While a profile definition window is open it refuses every change.
#include <array>
#include <functional>
#include <string>

#include "config/Units.h"
#include "ui/config/ConfigPage.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;

namespace kelvora::platform { class Prompt; }

namespace kelvora::ui {

class CUnits : public ConfigPage {
  Q_OBJECT

 public:
  struct Hooks {
    std::function<bool()> defineTestOpen;
    std::function<void(const config::UnitChoices&, const config::UnitFactors&)> applied;
  };

  CUnits(std::string iniPath, platform::Prompt& prompt, config::UnitChoices current, Hooks hooks,
         QWidget* parent = nullptr);

  bool changed() const override { return changed_; }
  PageGuard guard() const override { return PageGuard::ShiftHead; }
  bool Apply() override;

  static constexpr int kQuantities = 6;   // acceleration, temperature, humidity, velocity, displacement, spectral density

 private:
  struct Group {
    config::Quantity quantity;
    QButtonGroup* buttons = nullptr;
    QLineEdit* customName = nullptr;
    QLineEdit* customConversion = nullptr;
  };
  QWidget* BuildGroup(Group& group);
  void Show(const config::UnitChoices& choices);
  // A change the operator made: refused while a definition window is open.
  void Changed();

  std::string iniPath_;
  platform::Prompt& prompt_;
  config::UnitChoices stored_;
  Hooks hooks_;
  std::array<Group, kQuantities> groups_;
  QCheckBox* plainSquares_ = nullptr;
  bool changed_ = false;
  bool refusalShown_ = false;
  bool showing_ = false;
};

}  // namespace kelvora::ui
