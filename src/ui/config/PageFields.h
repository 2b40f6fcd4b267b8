#pragma once
// Small pieces every configuration page uses: text at the Windows-1252 edge, number
// fields checked when the page is accepted, and the message when chamber.ini refused a
// write.
#include <QString>
#include <optional>
#include <string>

#include "daq/CalibrationPages.h"

class QLineEdit;
class QWidget;

namespace kelvora::platform { class Prompt; }

namespace kelvora::ui {

QString FromCp1252(const std::string& text);
std::string ToCp1252(const QString& text);

// A line edit for a number, named for the tests and sized for "%8.6f".
QLineEdit* NumberField(const QString& objectName, QWidget* parent);

// The field's number when it is one (inside `range` when given); otherwise the message
// is shown, the field takes the focus and nothing comes back.
std::optional<double> ReadNumber(QLineEdit* field, platform::Prompt& prompt,
                                 const std::optional<daq::Range>& range = std::nullopt);

// "The settings could not be written to chamber.ini", as an error box.
void ShowNotWritten(platform::Prompt& prompt);

}  // namespace kelvora::ui
