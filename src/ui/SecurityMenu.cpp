#include "ui/SecurityMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "security/Security.h"
#include "ui/ChangePasswordDialog.h"

namespace kelvora::ui {
namespace {

// The frame's menu layout puts the Security entry here; a shorter menu takes it at its end.
constexpr int kSeparatorPosition = 7;

void RefreshChecks(QMenu* menu, const security::Security& security) {
  for (QAction* action : menu->actions()) {
    if (!action->isCheckable()) continue;
    action->setEnabled(security.IsOn());
    action->setChecked(action->data().toInt() == security.Level());
  }
}

void AddLevelCommand(QMenu* menu, security::Security& security, int level) {
  QAction* action = menu->addAction(QString::fromLatin1(security::SecurityLevelName(level)));
  action->setCheckable(true);
  action->setData(level);
  // Triggering toggles the check on its own; the level decides it afterwards.
  QObject::connect(action, &QAction::triggered, menu, [menu, &security, level] {
    security.SetLevel(level);
    RefreshChecks(menu, security);
  });
}

}  // namespace

QMenu* InsertSecurityMenu(QMenuBar* menuBar, security::Security& security, QWidget* dialogParent) {
  if (menuBar == nullptr || !security.IsOn()) return nullptr;

  auto* menu = new QMenu(QObject::tr("Security"), menuBar);
  menu->setObjectName("securityMenu");
  for (int level : {security::kLevelOperator, security::kLevelShiftHead, security::kLevelSectionHead}) {
    AddLevelCommand(menu, security, level);
  }
  QAction* change = menu->addAction(QObject::tr("Change Password"));
  QObject::connect(change, &QAction::triggered, menu, [&security, dialogParent] {
    CChangePassword(security, dialogParent).exec();
  });
  // The level also changes through password windows elsewhere, so the checks follow it
  // whenever the menu opens.
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, &security] { RefreshChecks(menu, security); });
  RefreshChecks(menu, security);

  QList<QAction*> topLevel;
  for (QAction* action : menuBar->actions()) {
    if (action->menu() != nullptr) topLevel.append(action);
  }
  if (topLevel.size() < 2) {
    menuBar->addMenu(menu);
    return menu;
  }
  QMenu* host = topLevel[1]->menu();
  const QList<QAction*> items = host->actions();
  QAction* before = items.size() > kSeparatorPosition ? items[kSeparatorPosition] : nullptr;
  host->insertSeparator(before);
  host->insertMenu(before, menu);
  return menu;
}

}  // namespace kelvora::ui
