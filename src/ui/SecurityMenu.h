#pragma once
// The "Security" menu: "Operator", "Shift Head", "Section Head" (checked at the current
// level) and "Change Password". It exists only when security was on when the main
// window was built; with security off the menu bar has no trace of it.
class QMenu;
class QMenuBar;
class QWidget;

namespace kelvora::security { class Security; }

namespace kelvora::ui {

// Inserts the menu into the menu bar's second menu, after a separator, at positions
// 7 and 8 (or at its end when it is shorter), or as a menu of its own when the bar has
// fewer than two menus. Returns the menu, or nullptr when security is off.
// `security` must outlive the menu; dialogs open over `dialogParent`.
QMenu* InsertSecurityMenu(QMenuBar* menuBar, security::Security& security, QWidget* dialogParent);

}  // namespace kelvora::ui
