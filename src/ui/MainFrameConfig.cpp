// The main frame's Configuration menu: the sheet on the page each command names, and
// what the pages apply: units to every open document and graph, labels to the graphs
// and the big display, calibration to the measurement code, and a new driver when the
// controller or its line changed.
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "automation/RemoteControl.h"
#include "chamber/ChamberDoc.h"
#include "controllers/CommunicationSettings.h"
#include "security/Security.h"
#include "ui/BigDisplay.h"
#include "ui/MainFrame.h"
#include "ui/SectionHeadPasswordDialog.h"
#include "ui/bars/CColdJunctionValues.h"

namespace kelvora::ui {
namespace {

struct ConfigCommand {
  Command command;
  ConfigPageId page;
  const char* text;
};

constexpr ConfigCommand kConfigCommands[] = {
    {Command::Parameters, ConfigPageId::Parameters, "&Parameters"},
    {Command::RemoteInputs, ConfigPageId::RemoteInputs, "&Remote Inputs"},
    {Command::ChannelLabels, ConfigPageId::ChannelLabels, "C&hannel Labels"},
    {Command::SystemCalibration, ConfigPageId::SystemCalibration, "System &Calibration"},
    {Command::TemperatureCalibration, ConfigPageId::TemperatureCalibration, "&Temperature Calibration"},
    {Command::AccelSensitivity, ConfigPageId::AccelSensitivity, "&Accelerometer Sensitivity"},
    {Command::Units, ConfigPageId::Units, "&Units"},
};

}  // namespace

void CMainFrame::BuildConfigurationActions() {
  for (const ConfigCommand& c : kConfigCommands) {
    auto* action = new QAction(c.text, this);
    const ConfigPageId page = c.page;
    connect(action, &QAction::triggered, this, [this, page] { OnConfiguration(page); });
    // The remote inputs page comes with remote control; its command waits for it.
    action->setEnabled(static_cast<bool>(windows_.configuration));
    actions_[c.command] = action;
  }
  auto* password = new QAction("Section Head Pass&word...", this);
  connect(password, &QAction::triggered, this, [this] {
    if (ctx_.security) CSectionHeadPassword::Run(*ctx_.security, this);
  });
  password->setEnabled(ctx_.security != nullptr);
  actions_[Command::SectionHeadPassword] = password;
}

void CMainFrame::OnConfiguration(ConfigPageId page) {
  if (!windows_.configuration) return;
  const platform::IniFile ini = config::ChamberIni(ctx_.folders);
  const platform::PortSettings lineBefore = controllers::StoredCommunication(ini);
  const bool controllerChanged = windows_.configuration(page, ConfigurationLink(), this);
  station_->remoteControl().ReloadSettings();   // the Remote Inputs page takes effect at once
  station_->ApplyMeasurementSetup();             // new devices or I/O settings, when the pages changed them
  // The driver opens its line when it is made, so a new port or line setting needs a
  // new driver as much as another controller does.
  const bool lineChanged = controllers::CommunicationSettingsChanged(lineBefore, controllers::StoredCommunication(ini));
  if (!controllerChanged && !lineChanged) return;
  station_->ControllerSelectionChanged();
  RefreshWindows();
}

ConfigSheetLink CMainFrame::ConfigurationLink() {
  ConfigSheetLink link;
  link.security = ctx_.security;
  link.unitChoices = ctx_.settings.unitChoices;
  link.calibration = ctx_.settings.calibration;
  // The profile editor holds values in the units in force.
  link.defineTestOpen = [this] { return profileEditor() != nullptr; };
  link.unitsApplied = [this](const config::UnitChoices& choices, const config::UnitFactors& factors) {
    ApplyUnitChange(choices, factors);
  };
  link.labelsApplied = [this](const chamber::ChannelLabels& labels) { ApplyChannelLabels(labels); };
  link.calibrationApplied = [this](const config::Calibration& calibration, bool iepeChanged) {
    ctx_.settings.calibration = calibration;
    station_->ChangeCalibration(calibration, iepeChanged);
    RefreshWindows();
  };
  LinkMeasurementDevice(link);
  return link;
}

void CMainFrame::ApplyUnitChange(const config::UnitChoices& choices, const config::UnitFactors& factors) {
  const config::UnitFactors old = ctx_.settings.units;
  ctx_.settings.unitChoices = choices;
  ctx_.settings.units = factors;
  station_->ChangeUnits(choices, factors);
  for (chamber::CChamberDoc* doc : DataDocuments()) doc->ConvertUnits(old, factors);
  graphEnvironment_.units = factors;
  if (windows_.setGraphEnvironment) {
    for (QMdiSubWindow* sub : mdi_->subWindowList()) windows_.setGraphEnvironment(sub->widget(), graphEnvironment_);
  }
  if (bigDisplay_) bigDisplay_->InvalidateLabels();
  if (coldJunction_) coldJunction_->SetUnits(factors);
  RefreshWindows();
  RefreshGraphs();
}

void CMainFrame::ApplyChannelLabels(const chamber::ChannelLabels& labels) {
  if (document()) chamber::CopyChannelLabels(labels, *document());
  if (bigDisplay_) bigDisplay_->InvalidateLabels();
  RefreshWindows();
  RefreshGraphs();
}

}  // namespace kelvora::ui
