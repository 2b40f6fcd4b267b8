/*
 * Builds the password dialog from a PasswordRequest. It has a level list holding the three levels,
 * with their numbers as item data and hidden when the request says so, and a field that hides what
 * is typed. MakePasswordEntry wraps the dialog in a callback that runs it modally and turns OK
 * into a level and a Windows-1252 password.
 */
#include "ui/PasswordDialog.h"

#include <algorithm>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "platform/Text.h"

namespace kelvora::ui {

CPassword::CPassword(const security::PasswordRequest& request, QWidget* parent)
    : QDialog(parent),
      levels_(new QComboBox(this)),
      levelsLabel_(new QLabel(tr("&Level:"), this)),
      password_(new QLineEdit(this)) {
  // The request's caption is Windows-1252 text, converted to UTF-8 for Qt.
  setWindowTitle(QString::fromStdString(platform::Cp1252ToUtf8(request.caption)));

  for (int level : {security::kLevelOperator, security::kLevelShiftHead, security::kLevelSectionHead}) {
    levels_->addItem(QString::fromLatin1(security::SecurityLevelName(level)), level);
  }
  levels_->setObjectName("level");
  // A preset level missing from the list makes findData return -1, which falls back to the first
  // entry.
  levels_->setCurrentIndex(std::max(0, levels_->findData(request.presetLevel)));
  levelsLabel_->setBuddy(levels_);

  password_->setObjectName("password");
  password_->setEchoMode(QLineEdit::Password);

  auto* form = new QFormLayout;
  form->addRow(levelsLabel_, levels_);
  form->addRow(tr("&Password:"), password_);
  levels_->setVisible(request.showLevels);
  levelsLabel_->setVisible(request.showLevels);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  setMinimumWidth(280);
  password_->setFocus();
}

// Reads the level number from the item data, not the item's position; while the list is hidden
// this is the preset or the first level.
int CPassword::level() const { return levels_->currentData().toInt(); }

std::string CPassword::password() const {
  return platform::Utf8ToCp1252(password_->text().toStdString());
}

security::PasswordEntry MakePasswordEntry(QWidget* parent) {
  // The QPointer makes the callback open a parentless dialog if the parent was destroyed after the
  // callback was made.
  QPointer<QWidget> owner(parent);
  return [owner](const security::PasswordRequest& request) -> std::optional<security::PasswordAnswer> {
    CPassword dialog(request, owner.data());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return security::PasswordAnswer{dialog.level(), dialog.password()};
  };
}

}  // namespace kelvora::ui
