#pragma once
// The "Configuration" sheet: one tab per page, opened on the page the menu command
// names. OK applies every changed page in tab order after the check that guards it
// (the controller and calibration pages need the calibrate password, the others the
// shift-head level); a refused check or entry keeps the sheet open on that page.
#include <QDialog>
#include <map>
#include <string>

#include "ui/config/ConfigPage.h"
#include "ui/config/ConfigSheetLink.h"

class QTabWidget;

namespace kelvora::platform { class Prompt; }

namespace kelvora::ui {

struct ParametersHooks;

class CRemoteInput;

class CConfigurationSheet : public QDialog {
  Q_OBJECT

 public:
  CConfigurationSheet(std::string iniPath, platform::Prompt& prompt, ConfigSheetLink link,
                      const ParametersHooks& parameters, ConfigPageId start, QWidget* parent = nullptr);

  // OK: applies the changed pages; true when the sheet may close.
  bool ApplyAll();
  // The page, or null when the sheet has none (the remote inputs page is not built yet).
  ConfigPage* page(ConfigPageId id) const;
  ConfigPage* currentPage() const;
  // The controller selection changed on an applied Parameters page.
  bool driverMustBeRecreated() const { return recreateDriver_; }

 private:
  void AddPage(ConfigPageId id, ConfigPage* page, const QString& title);
  // The page on tab `index` (each tab holds its page in a scroll area).
  QWidget* PageAt(int index) const;
  void ShowPage(QWidget* page);
  bool Permitted(PageGuard guard);

  platform::Prompt& prompt_;
  ConfigSheetLink link_;
  QTabWidget* tabs_;
  std::map<ConfigPageId, ConfigPage*> pages_;
  bool recreateDriver_ = false;
  bool calibrationApplied_ = false;
  bool iepeChanged_ = false;
  // The Remote Inputs page: its own kind of page, applied with the others.
  CRemoteInput* remote_ = nullptr;
};

}  // namespace kelvora::ui
