/*
 * Builds the Configuration dialog. Each page sits in a scroll area on its own tab, and every page
 * except Remote Inputs is also recorded by id in pages_. The calibration pages all edit
 * link_.calibration. Their callbacks only set the sheet's flags (recreateDriver_,
 * calibrationApplied_, iepeChanged_) rather than acting at once. OK runs ApplyAll, which applies
 * the changed pages in tab order behind their guards, reports the calibration once through
 * link_.calibrationApplied, and clears the calibration flags.
 */
#include "ui/config/CConfigurationSheet.h"

#include <QDialogButtonBox>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/IniFile.h"
#include "security/Security.h"
#include "ui/WindowFit.h"
#include "ui/config/CAccelSensitivity.h"
#include "ui/config/CChannelLabels.h"
#include "ui/config/CSystemCalibration.h"
#include "ui/config/CTemperatureCalibration.h"
#include "ui/config/CUnits.h"
#include "ui/dialogs/CParameters.h"
#include "ui/dialogs/CRemoteInput.h"

namespace kelvora::ui {

CConfigurationSheet::CConfigurationSheet(std::string iniPath, platform::Prompt& prompt, ConfigSheetLink link,
                                         const ParametersHooks& parameters, ConfigPageId start, QWidget* parent)
    : QDialog(parent), prompt_(prompt), link_(std::move(link)), tabs_(new QTabWidget(this)) {
  setWindowTitle("Configuration");
  tabs_->setObjectName("configurationPages");

  ParametersHooks parameterHooks = parameters;
  // Once any applied Parameters page asks for the driver to be recreated, the flag stays set; the
  // caller's own hook still runs on every apply.
  parameterHooks.applied = [this, outer = parameters.applied](bool recreate) {
    recreateDriver_ = recreateDriver_ || recreate;
    if (outer) outer(recreate);
  };
  AddPage(ConfigPageId::Parameters, new CParameters(iniPath, prompt, parameterHooks), "Parameters");

  // Added without AddPage, so page(ConfigPageId::RemoteInputs) returns null and the start page is
  // chosen for it separately below.
  remote_ = new CRemoteInput(iniPath, prompt, [iniPath] {
    // A Browse with an empty field starts from the last chamber test.
    return platform::IniFile(iniPath).GetString("System Startup", "Last Chamber Test", "");
  });
  if (link_.ioCheck) remote_->SetIoCheck(link_.ioCheck);
  tabs_->addTab(ScrollablePage(remote_), "Remote Inputs");

  AddPage(ConfigPageId::ChannelLabels, new CChannelLabels(iniPath, prompt, link_.labelsApplied), "Channel Labels");

  // Both calibration pages share this callback, which only records that something was applied.
  auto calibrationApplied = [this] { calibrationApplied_ = true; };
  AddPage(ConfigPageId::SystemCalibration,
          new CSystemCalibration(iniPath, prompt, link_.calibration,
                                 InputCalibrationHooks{link_.vibrationRms, link_.vibrationChannelEnabled},
                                 calibrationApplied),
          "System Calibration");
  AddPage(ConfigPageId::TemperatureCalibration,
          new CTemperatureCalibration(iniPath, prompt, link_.calibration, calibrationApplied),
          "Temperature Calibration");
  AddPage(ConfigPageId::AccelSensitivity,
          new CAccelSensitivity(iniPath, prompt, link_.calibration,
                                [this](bool iepe) {
                                  calibrationApplied_ = true;
                                  // ORed so that a later apply without an IEPE change does not
                                  // hide an earlier one.
                                  iepeChanged_ = iepeChanged_ || iepe;
                                }),
          "Accelerometer Sensitivity");
  AddPage(ConfigPageId::Units,
          new CUnits(iniPath, prompt, link_.unitChoices, CUnits::Hooks{link_.defineTestOpen, link_.unitsApplied}),
          "Units");

  // For a start id that has no page, the first tab stays current.
  if (start == ConfigPageId::RemoteInputs) {
    ShowPage(remote_);
  } else if (ConfigPage* first = page(start)) {
    ShowPage(first);
  }

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // Cancel rejects without applying anything. OK closes only when every changed page was permitted
  // and applied.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (ApplyAll()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addWidget(buttons);
  // The pages scroll on a screen smaller than they are.
  FitToScreen(*this, parent);
}

void CConfigurationSheet::AddPage(ConfigPageId id, ConfigPage* page, const QString& title) {
  pages_[id] = page;
  tabs_->addTab(ScrollablePage(page), title);
}

QWidget* CConfigurationSheet::PageAt(int index) const {
  const auto* area = qobject_cast<QScrollArea*>(tabs_->widget(index));
  // Null when the tab holds no scroll area or the index is -1.
  return area ? area->widget() : nullptr;
}

void CConfigurationSheet::ShowPage(QWidget* page) {
  for (int i = 0; i < tabs_->count(); ++i) {
    if (PageAt(i) == page) tabs_->setCurrentIndex(i);
  }
}

ConfigPage* CConfigurationSheet::page(ConfigPageId id) const {
  const auto it = pages_.find(id);
  return it == pages_.end() ? nullptr : it->second;
}

ConfigPage* CConfigurationSheet::currentPage() const { return qobject_cast<ConfigPage*>(PageAt(tabs_->currentIndex())); }

bool CConfigurationSheet::Permitted(PageGuard guard) {
  // With no security object, every guard passes.
  if (link_.security == nullptr) return true;
  return guard == PageGuard::Calibrate ? link_.security->CheckCalibratePassword()
                                       : link_.security->RequireShiftHead();
}

bool CConfigurationSheet::ApplyAll() {
  bool ok = true;
  // Applied first, without a guard check; its result does not affect the return value.
  if (remote_ && remote_->changed()) remote_->Apply();
  // The loop stops at the first refusal. That tab is made current, and the later changed pages
  // stay unapplied and still changed.
  for (int i = 0; i < tabs_->count() && ok; ++i) {
    auto* page = qobject_cast<ConfigPage*>(PageAt(i));
    if (page == nullptr || !page->changed()) continue;
    if (!Permitted(page->guard()) || !page->Apply()) {
      tabs_->setCurrentIndex(i);
      ok = false;
    }
  }
  // What was applied is in force even when a later page refused: it is published now.
  if (calibrationApplied_ && link_.calibrationApplied) link_.calibrationApplied(link_.calibration, iepeChanged_);
  // Cleared so that the next OK reports only what it applies itself.
  calibrationApplied_ = false;
  iepeChanged_ = false;
  return ok;
}

}  // namespace kelvora::ui
