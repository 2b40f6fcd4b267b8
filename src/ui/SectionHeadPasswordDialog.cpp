/*
 * Lets a user store a new Section Head password. Two fields hide what is typed, and their
 * Windows-1252 text goes to Security::SetSectionHeadPassword when OK is pressed. The dialog closes
 * only on Changed: a confirmation mismatch selects the confirm field for retyping, and any other
 * result returns focus to the new-password field. Run checks MaySetSectionHeadPassword before
 * opening the dialog.
 */
#include "ui/SectionHeadPasswordDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/PasswordFields.h"

namespace kelvora::ui {

CSectionHeadPassword::CSectionHeadPassword(security::Security& security, QWidget* parent)
    : QDialog(parent),
      security_(security),
      newPassword_(PasswordField(this, "newPassword")),
      confirm_(PasswordField(this, "confirm")) {
  setWindowTitle("Section Head Password");
  // The note reflects whether security is on at the moment the dialog is built.
  auto* note = new QLabel(security.IsOn() ? "The new password replaces the stored one."
                                          : "Storing a password switches security on from the next start.",
                          this);
  note->setWordWrap(true);
  auto* form = new QFormLayout;
  form->addRow(tr("&New Password:"), newPassword_);
  form->addRow(tr("&Confirm:"), confirm_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // OK goes to the overridden accept, so the password is checked before the dialog closes.
  connect(buttons, &QDialogButtonBox::accepted, this, &CSectionHeadPassword::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(note);
  layout->addLayout(form);
  layout->addWidget(buttons);
  setMinimumWidth(320);
}

void CSectionHeadPassword::accept() {
  switch (security_.SetSectionHeadPassword(PasswordText(newPassword_), PasswordText(confirm_))) {
    case security::ChangePasswordResult::Changed:
      QDialog::accept();
      return;
    case security::ChangePasswordResult::ConfirmMismatch:
      confirm_->selectAll();
      confirm_->setFocus();
      return;
    default:
      newPassword_->setFocus();
      return;
  }
}

bool CSectionHeadPassword::Run(security::Security& security, QWidget* parent) {
  if (!security.MaySetSectionHeadPassword()) return false;
  // When the check fails, returns false without opening the window.
  return CSectionHeadPassword(security, parent).exec() == QDialog::Accepted;
}

}  // namespace kelvora::ui
