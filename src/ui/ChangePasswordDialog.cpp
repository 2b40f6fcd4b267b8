/*
 * Builds the change-password dialog. On OK it passes the chosen level and the three entered
 * passwords to Security::ChangePassword, and closes only when the result is Changed. On a wrong
 * old password or a mismatched confirmation, the offending field is selected and focused for
 * retyping. The remaining results leave the dialog open with its fields as they are.
 */
#include "ui/ChangePasswordDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/PasswordFields.h"

namespace kelvora::ui {

CChangePassword::CChangePassword(security::Security& security, QWidget* parent)
    : QDialog(parent),
      security_(security),
      level_(new QComboBox(this)),
      oldPassword_(PasswordField(this, "oldPassword")),
      newPassword_(PasswordField(this, "newPassword")),
      confirm_(PasswordField(this, "confirm")) {
  setWindowTitle("Change Password");
  // Only these two levels are offered. Each item carries its level number as data, which accept
  // reads back with currentData.
  for (int level : {security::kLevelShiftHead, security::kLevelSectionHead}) {
    level_->addItem(QString::fromLatin1(security::SecurityLevelName(level)), level);
  }
  level_->setObjectName("level");

  auto* form = new QFormLayout;
  form->addRow(tr("&Level:"), level_);
  form->addRow(tr("&Old Password:"), oldPassword_);
  form->addRow(tr("&New Password:"), newPassword_);
  form->addRow(tr("&Confirm:"), confirm_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // Routing OK to the overridden accept makes the password change run before the dialog can close.
  connect(buttons, &QDialogButtonBox::accepted, this, &CChangePassword::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  setMinimumWidth(300);
}

void CChangePassword::accept() {
  switch (security_.ChangePassword(level_->currentData().toInt(), PasswordText(oldPassword_),
                                   PasswordText(newPassword_), PasswordText(confirm_))) {
    case security::ChangePasswordResult::Changed:
      QDialog::accept();
      return;
    case security::ChangePasswordResult::OldPasswordIncorrect:
      oldPassword_->selectAll();
      oldPassword_->setFocus();
      return;
    case security::ChangePasswordResult::ConfirmMismatch:
      confirm_->selectAll();
      confirm_->setFocus();
      return;
    case security::ChangePasswordResult::InvalidLevel:
    // These results leave focus and text where they are; any message comes from the core's prompt.
    case security::ChangePasswordResult::NotStored:
      return;
  }
}

}  // namespace kelvora::ui
