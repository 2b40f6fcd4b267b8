#pragma once
// The change-password window "Change Password": level (Shift Head or Section Head),
// old password, new password and its confirmation. OK hands them to the core, which
// shows its own messages; the window closes only once the password is stored.
#include <QDialog>

#include "security/Security.h"

class QComboBox;
class QLineEdit;

namespace kelvora::ui {

class CChangePassword : public QDialog {
  Q_OBJECT

 public:
  explicit CChangePassword(security::Security& security, QWidget* parent = nullptr);

  void accept() override;

 private:
  security::Security& security_;
  QComboBox* level_;
  QLineEdit* oldPassword_;
  QLineEdit* newPassword_;
  QLineEdit* confirm_;
};

}  // namespace kelvora::ui
