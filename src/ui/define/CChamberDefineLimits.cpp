// The Limits page.
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include "chamber/ChamberDoc.h"
#include "platform/Text.h"
#include "ui/define/DefinePages.h"

namespace kelvora::ui {
namespace {

// Every limit, the minimum temperature included, is accepted between -9999.9 and 9999.9.
constexpr double kLimit = 9999.9;
const char* const kNames[] = {"Maximum Vibration", "Maximum Temperature", "Minimum Temperature", "Maximum Humidity"};

// Pointers into the document in the same order as kNames and the unit texts, so index i means the
// same limit in all three; Load and Accept read and write through them.
std::array<float*, 4> LimitFields(chamber::CChamberDoc& doc) {
  return {&doc.vibHighLimit, &doc.tempHighLimit, &doc.tempLowLimit, &doc.humidityHighLimit};
}

}  // namespace

CChamberDefineLimits::CChamberDefineLimits(chamber::CChamberDoc& doc, platform::Prompt& prompt, QWidget* parent)
    : DefinePage(doc, prompt, parent) {
  const config::UnitFactors& u = doc.context().units;
  // Acceleration gets " rms" appended, and both temperature rows share the temperature unit name.
  const std::string units[] = {u.Name(config::Quantity::Acceleration) + " rms", u.Name(config::Quantity::Temperature),
                               u.Name(config::Quantity::Temperature), u.Name(config::Quantity::Humidity)};
  auto* group = new QGroupBox("Program Values:", this);
  auto* form = new QFormLayout(group);
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    fields_[i] = new QLineEdit(group);
    fields_[i]->setMaximumWidth(120);
    form->addRow(QString("%1 (%2)").arg(kNames[i], FromCoreText(units[i])), fields_[i]);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addStretch();
  Load();
}

void CChamberDefineLimits::Load() {
  const auto values = LimitFields(doc_);
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    // Shown with one decimal place; Accept compares at that same precision.
    fields_[i]->setText(QString::fromStdString(platform::FormatC("%.1f", static_cast<double>(*values[i]))));
  }
}

bool CChamberDefineLimits::Accept() {
  // All four fields are checked before anything is written, so one refused field leaves the
  // document untouched.
  std::array<float, 4> typed{};
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const auto value = NumberIn(fields_[i], kNames[i], -kLimit, kLimit);
    if (!value) return false;
    typed[i] = static_cast<float>(*value);
  }
  bool changed = false;
  const auto values = LimitFields(doc_);
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    // Text round trips of an unchanged field must not count as a change.
    const bool same = platform::FormatC("%.1f", static_cast<double>(*values[i])) ==
                      platform::FormatC("%.1f", static_cast<double>(typed[i]));
    // Example: a stored 12.34 shows as "12.3", and accepting that text keeps 12.34; typing 12.4
    // stores 12.4.
    if (!same) {
      *values[i] = typed[i];
      changed = true;
    }
  }
  if (changed) doc_.SetModified();
  return true;
}

}  // namespace kelvora::ui
