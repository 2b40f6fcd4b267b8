#pragma once
// The manual set-point edit: new temperature, humidity and vibration targets, the rates
// to reach them and the event outputs. OK refuses a target too close to the dew point
// (in the hold and raise modes), reduces rates to their limits and remembers them in
// [Manual Edit]; the answers then go to the chamber core.
#include <QDialog>
#include <array>
#include <string>
#include <vector>

#include "ui/dialogs/ManualEditInput.h"

class QCheckBox;
class QLineEdit;

namespace kelvora::platform { class Prompt; }

namespace kelvora::ui {

class CChamberEdit : public QDialog {
  Q_OBJECT

 public:
  CChamberEdit(ManualEditState state, std::string iniPath, platform::Prompt& prompt,
               ManualEditCore& core, QWidget* parent = nullptr);

  // Valid after the dialog was accepted (the core has then been given them).
  const ManualEditAnswers& answers() const { return answers_; }

  void accept() override;

 private:
  bool DewPointRefused();
  void TakeRates();

  ManualEditState state_;
  std::string iniPath_;
  platform::Prompt& prompt_;
  ManualEditCore& core_;
  ManualEditAnswers answers_;
  std::array<QLineEdit*, 3> setPoints_{};
  std::array<QLineEdit*, 3> rates_{};
  std::vector<QCheckBox*> events_;
};

}  // namespace kelvora::ui
