#pragma once
// The password windows' entry fields: hidden text, read as Windows-1252 bytes as the
// password records are made from.
#include <string>

class QLineEdit;
class QWidget;

namespace kelvora::ui {

QLineEdit* PasswordField(QWidget* parent, const char* objectName);
std::string PasswordText(const QLineEdit* field);

}  // namespace kelvora::ui
