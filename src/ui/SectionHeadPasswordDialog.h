#pragma once
// "Section Head Password": a new Section Head password and its confirmation, stored
// without the old one once the caller's check (Security::MaySetSectionHeadPassword)
// has passed. It is how security is switched on from the program.
#include <QDialog>

#include "security/Security.h"

class QLineEdit;

namespace kelvora::ui {

class CSectionHeadPassword : public QDialog {
  Q_OBJECT

 public:
  explicit CSectionHeadPassword(security::Security& security, QWidget* parent = nullptr);

  void accept() override;

  // The check, then the window; true when a password was stored.
  static bool Run(security::Security& security, QWidget* parent);

 private:
  security::Security& security_;
  QLineEdit* newPassword_;
  QLineEdit* confirm_;
};

}  // namespace kelvora::ui
