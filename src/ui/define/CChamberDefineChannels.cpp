// The Accels and Temps pages: per-channel flags.
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "chamber/ChamberDoc.h"
#include "platform/IniFile.h"
#include "ui/define/ChannelFlags.h"
#include "ui/define/DefinePages.h"

namespace kelvora::ui {
namespace {

// Numbers each channel from 1, so the label at index 0 appears as "1: name".
template <std::size_t N>
QStringList LabelsOf(const std::array<chamber::Label, N>& labels) {
  QStringList texts;
  for (std::size_t c = 0; c < N; ++c) {
    const std::string label = chamber::FixedText(labels[c]);
    texts << QString("%1: %2").arg(c + 1).arg(FromCoreText(label));
  }
  return texts;
}

// Thermocouple types by the measurement device's selection index.
constexpr std::pair<int, const char*> kThermocoupleTypes[] = {{0, "E"}, {1, "J"}, {2, "K"}, {3, "R"},
                                                               {4, "S"}, {5, "T"}, {6, "N"}, {7, "B"}};
// Key in the System Parameters section of chamber.ini; Load and Accept both use it, so they read
// and write the same entry.
constexpr const char* kThermocoupleKey = "Thermocouple Type";

}  // namespace

CChamberDefineChannels::CChamberDefineChannels(chamber::CChamberDoc& doc, platform::Prompt& prompt, QWidget* parent)
    : DefinePage(doc, prompt, parent) {
  // Both columns list the vibration labels. One is stored in vibInUse, the other in vibFlags2.
  enabled_ = new ChannelFlags("Vibration Channels", LabelsOf(doc.vibLabels), this);
  control_ = new ChannelFlags("Control From Vibration Channels", LabelsOf(doc.vibLabels), this);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(enabled_);
  layout->addWidget(control_);
  layout->addStretch();
  // Load runs once at construction, so the flags show the document's state before the page
  // appears.
  Load();
}

void CChamberDefineChannels::Load() {
  enabled_->Show(doc_.vibInUse);
  control_->Show(doc_.vibFlags2);
}

bool CChamberDefineChannels::Accept() {
  // Both Stores run before the test so short-circuiting cannot skip the second; either one
  // reporting a change marks the document modified.
  const bool a = enabled_->Store(doc_.vibInUse);
  const bool b = control_->Store(doc_.vibFlags2);
  if (a || b) doc_.SetModified();
  return true;
}

CChamberDefineTempChannels::CChamberDefineTempChannels(chamber::CChamberDoc& doc, platform::Prompt& prompt,
                                                       QWidget* parent)
    : DefinePage(doc, prompt, parent) {
  enabled_ = new ChannelFlags("Temperature Channels", LabelsOf(doc.tempLabels), this);
  type_ = new QComboBox(this);
  // Each item carries its device selection index as data, so the combo is driven by value through
  // findData and currentData, not by position.
  for (const auto& [index, name] : kThermocoupleTypes) type_->addItem(name, index);
  auto* form = new QFormLayout;
  form->addRow("Thermocouple Type", type_);
  auto* side = new QVBoxLayout;
  side->addLayout(form);
  side->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(enabled_);
  layout->addLayout(side);
  layout->addStretch();
  Load();
}

void CChamberDefineTempChannels::Load() {
  enabled_->Show(doc_.tempInUse);
  // The type belongs to the machine's inputs, not to one profile: kept in chamber.ini.
  const int stored = config::ChamberIni(doc_.context().folders).GetInt("System Parameters", kThermocoupleKey, 5);
  // findData gives -1 for a stored value the list lacks, for example 9, which then falls back to
  // the item whose data is 5.
  const int item = type_->findData(stored);
  type_->setCurrentIndex(item >= 0 ? item : type_->findData(5));   // any other value is type T
}

bool CChamberDefineTempChannels::Accept() {
  // Channel flags go to the document and mark it modified. The thermocouple type goes straight to
  // chamber.ini and leaves the document unmarked.
  if (enabled_->Store(doc_.tempInUse)) doc_.SetModified();
  const platform::IniFile ini = config::ChamberIni(doc_.context().folders);
  const int chosen = type_->currentData().toInt();
  // Writes only when the choice differs from the stored value, with 5 read for an absent key.
  // Accepting the default T with no key present therefore writes nothing.
  if (ini.GetInt("System Parameters", kThermocoupleKey, 5) != chosen) {
    ini.WriteInt("System Parameters", kThermocoupleKey, chosen);
  }
  return true;
}

}  // namespace kelvora::ui
