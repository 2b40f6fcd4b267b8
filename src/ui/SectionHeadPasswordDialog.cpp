#include "ui/SectionHeadPasswordDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/Text.h"

namespace kelvora::ui {
namespace {

QLineEdit* PasswordField(QWidget* parent, const char* name) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(name);
  field->setEchoMode(QLineEdit::Password);
  return field;
}

}  // namespace

CSectionHeadPassword::CSectionHeadPassword(app::Security& security, QWidget* parent)
    : QDialog(parent),
      security_(security),
      newPassword_(PasswordField(this, "newPassword")),
      confirm_(PasswordField(this, "confirm")) {
  setWindowTitle("Section Head Password");
  auto* note = new QLabel(security.IsOn() ? "The new password replaces the stored one."
                                          : "Storing a password switches security on from the next start.",
                          this);
  note->setWordWrap(true);
  auto* form = new QFormLayout;
  form->addRow(tr("&New Password:"), newPassword_);
  form->addRow(tr("&Confirm:"), confirm_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CSectionHeadPassword::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(note);
  layout->addLayout(form);
  layout->addWidget(buttons);
  setMinimumWidth(320);
}

void CSectionHeadPassword::accept() {
  const auto text = [](const QLineEdit* field) { return platform::Utf8ToCp1252(field->text().toStdString()); };
  switch (security_.SetSectionHeadPassword(text(newPassword_), text(confirm_))) {
    case app::ChangePasswordResult::Changed:
      QDialog::accept();
      return;
    case app::ChangePasswordResult::ConfirmMismatch:
      confirm_->selectAll();
      confirm_->setFocus();
      return;
    default:
      newPassword_->setFocus();
      return;
  }
}

bool CSectionHeadPassword::Run(app::Security& security, QWidget* parent) {
  if (!security.MaySetSectionHeadPassword()) return false;
  return CSectionHeadPassword(security, parent).exec() == QDialog::Accepted;
}

}  // namespace kelvora::ui
