#pragma once
// The password window: the level list ("Operator", "Shift Head", "Section Head"),
// hidden when security is off, and one password field. The core asks for it through
// security::PasswordEntry; MakePasswordEntry gives the one that shows this window.
#include <QDialog>
#include <string>

#include "security/Security.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace kelvora::ui {

class CPassword : public QDialog {
  Q_OBJECT

 public:
  // Caption, preset level and whether the level list shows come from the request.
  explicit CPassword(const security::PasswordRequest& request, QWidget* parent = nullptr);

  int level() const;
  // The typed text as Windows-1252 bytes, the form the stored records were made from.
  std::string password() const;

 private:
  QComboBox* levels_;
  QLabel* levelsLabel_;
  QLineEdit* password_;
};

// Shows CPassword modally over `parent`; nullopt on Cancel.
security::PasswordEntry MakePasswordEntry(QWidget* parent);

}  // namespace kelvora::ui
