/*
 * Helpers shared by the configuration pages. They convert between Qt strings and Windows-1252
 * bytes by way of UTF-8, build a sized number field, and read a field back as a checked number or
 * else report the problem and return the user to the field. They also show the write-failure box.
 */
#include "ui/config/PageFields.h"

#include <QLineEdit>

#include "platform/Prompt.h"
#include "platform/Text.h"

namespace kelvora::ui {

QString FromCp1252(const std::string& text) { return QString::fromStdString(platform::Cp1252ToUtf8(text)); }
std::string ToCp1252(const QString& text) { return platform::Utf8ToCp1252(text.toStdString()); }

QLineEdit* NumberField(const QString& objectName, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(objectName);
  field->setMaxLength(32);
  // Width fits the widest expected text: a sign, four integer digits and six decimals, plus 16
  // pixels of margin.
  field->setMaximumWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("-0000.000000")) + 16);
  return field;
}

std::optional<double> ReadNumber(QLineEdit* field, platform::Prompt& prompt, const std::optional<daq::Range>& range) {
  const std::optional<double> value = platform::ParseFiniteNumber(field->text().toStdString());
  if (value && (!range || range->Contains(*value))) return value;
  // A parsed value only reaches here when it failed the range, so range is set; text that does not
  // parse gets the generic message.
  const std::string message = value ? daq::RangeMessage(*range) : std::string("Please enter a number.");
  prompt.Show(message, "Configuration", platform::Buttons::Ok, platform::Icon::Error, true);
  // Focus plus selection lets the user type over the refused text at once.
  field->setFocus();
  field->selectAll();
  return std::nullopt;
}

void ShowNotWritten(platform::Prompt& prompt) {
  prompt.Show("The settings could not be written to chamber.ini", "Error", platform::Buttons::Ok,
              platform::Icon::Error, true);
}

}  // namespace kelvora::ui
