/*
 * Creates line edits that hide what is typed and carry a given object name, and reads their text
 * back converted from UTF-8 to Windows-1252 bytes.
 */
#include "ui/PasswordFields.h"

#include <QLineEdit>

#include "platform/Text.h"

namespace kelvora::ui {

QLineEdit* PasswordField(QWidget* parent, const char* objectName) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(objectName);
  field->setEchoMode(QLineEdit::Password);
  return field;
}

std::string PasswordText(const QLineEdit* field) { return platform::Utf8ToCp1252(field->text().toStdString()); }

}  // namespace kelvora::ui
