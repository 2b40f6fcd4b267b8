#pragma once
// "Section Head Password": a new Section Head password and its confirmation, stored
// without the old one once the caller's check (Security::MaySetSectionHeadPassword)
// has passed. It is how security is switched on from the program.
#include <QDialog>

#include "app/Security.h"

class QLineEdit;

namespace kelvora::ui {

class CSectionHeadPassword : public QDialog {
  Q_OBJECT

 public:
  explicit CSectionHeadPassword(app::Security& security, QWidget* parent = nullptr);

  void accept() override;

  // The check, then the window; true when a password was stored.
  static bool Run(app::Security& security, QWidget* parent);

 private:
  app::Security& security_;
  QLineEdit* newPassword_;
  QLineEdit* confirm_;
};

}  // namespace kelvora::ui
