/*
 * These helpers move text between Qt strings and the core's Windows-1252 strings by way of UTF-8.
 * NumberIn and WholeNumberIn check a field against an inclusive range; on failure they show an
 * error naming the field, put the cursor in it and return nothing.
 */
#include "ui/define/DefinePage.h"

#include <QLineEdit>

#include "platform/Prompt.h"
#include "platform/Text.h"

namespace kelvora::ui {

QString FromCoreText(const std::string& text) { return QString::fromStdString(platform::Cp1252ToUtf8(text)); }

std::string ToCoreText(const QString& text) { return platform::Utf8ToCp1252(text.toStdString()); }

namespace {

void Refuse(platform::Prompt& prompt, QLineEdit* field, const std::string& text) {
  prompt.Show(text, "Error", platform::Buttons::Ok, platform::Icon::Error, true);
  field->setFocus();
  // With the field focused and its text selected, the user's next keystrokes replace the rejected
  // entry.
  field->selectAll();
}

}  // namespace

std::optional<double> DefinePage::NumberIn(QLineEdit* field, const QString& name, double low, double high) {
  const auto value = platform::ParseFiniteNumber(field->text().toStdString());
  if (value && *value >= low && *value <= high) return value;
  // The message reads, for example, "PID #1 Proportional: enter a number from 0 to 9999.9".
  Refuse(prompt_, field, ToCoreText(name) + platform::FormatC(": enter a number from %g to %g", low, high));
  return std::nullopt;
}

std::optional<int> DefinePage::WholeNumberIn(QLineEdit* field, const QString& name, int low, int high) {
  const auto value = platform::ParseFiniteNumber(field->text().toStdString());
  // The range check comes before the cast, and the equality rejects fractions such as 2.5.
  if (value && *value >= low && *value <= high && *value == static_cast<int>(*value)) {
    return static_cast<int>(*value);
  }
  Refuse(prompt_, field, ToCoreText(name) + platform::FormatC(": enter a whole number from %d to %d", low, high));
  return std::nullopt;
}

}  // namespace kelvora::ui
