/*
 * Offscreen tests for the password window, the change-password window, the Security menu placed in
 * a main window's menu bar, and the coloured level pane. Each works on a Security object read from
 * an ini file in a temporary folder. SecurityOn stores one Shift Head password, then builds a
 * fresh Security from the same file, so those tests start with security on at Operator. A Security
 * built on an untouched ini file counts as off. Passwords come either from the real dialog, driven
 * by a zero-delay timer, or from a lambda given to SetPasswordEntry.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "QtTestApp.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "security/Security.h"
#include "support/TempFolder.h"
#include "ui/ChangePasswordDialog.h"
#include "ui/PasswordDialog.h"
#include "ui/SecurityLevelPane.h"
#include "ui/SecurityMenu.h"

namespace kelvora::ui {
namespace {

class SecurityWidgets : public ::testing::Test {
 protected:
  SecurityWidgets() { kelvora::testing::TestApplication(); }

  platform::IniFile Ini() const { return platform::IniFile(iniPath); }

  // Security with one stored Shift Head password "Opal#77".
  security::Security SecurityOn() {
    // The empty old password is accepted because nothing is stored yet.
    security::Security setup(Ini(), prompt);
    EXPECT_EQ(setup.ChangePassword(security::kLevelShiftHead, "", "Opal#77", "Opal#77"),
              security::ChangePasswordResult::Changed);
    // Cleared so that tests see only messages from their own steps.
    prompt.messages.clear();
    // A second Security reads back the stored password and starts at Operator.
    return security::Security(Ini(), prompt);
  }

  // The second menu as the main window will have it: more than eight items.
  static void AddMenus(QMainWindow& window) {
    window.menuBar()->addMenu("&File")->addAction("E&xit");
    QMenu* view = window.menuBar()->addMenu("&View");
    // Nine items in View, more than eight, which decides where the Security menu goes.
    for (int i = 0; i < 9; ++i) view->addAction(QString("Item %1").arg(i));
  }

  static void SetText(QWidget* dialog, const char* name, const QString& text) {
    auto* field = dialog->findChild<QLineEdit*>(name);
    ASSERT_NE(field, nullptr) << name;
    field->setText(text);
  }

  kelvora::test::TempFolder folder;
  std::string iniPath = (folder.path() / "chamber.ini").string();
  platform::RecordingPrompt prompt;
};

TEST_F(SecurityWidgets, PasswordWindowShowsOrHidesTheLevelList) {
  CPassword withLevels({"Enter Password", security::kLevelSectionHead, true});
  withLevels.show();
  EXPECT_EQ(withLevels.windowTitle(), "Enter Password");
  auto* levels = withLevels.findChild<QComboBox*>("level");
  ASSERT_NE(levels, nullptr);
  ASSERT_EQ(levels->count(), 3);
  EXPECT_EQ(levels->itemText(0), "Operator");
  EXPECT_EQ(levels->itemText(1), "Shift Head");
  EXPECT_EQ(levels->itemText(2), "Section Head");
  EXPECT_TRUE(levels->isVisible());
  EXPECT_EQ(withLevels.level(), security::kLevelSectionHead);
  EXPECT_EQ(withLevels.findChild<QLineEdit*>("password")->echoMode(), QLineEdit::Password);

  CPassword withoutLevels({"Calibrate Password", security::kLevelOperator, false});
  withoutLevels.show();
  EXPECT_FALSE(withoutLevels.findChild<QComboBox*>("level")->isVisible());
  // Typed text reaches the core as Windows-1252 bytes.
  SetText(&withoutLevels, "password", QString::fromUtf8("K\xC3\xA9" "1"));
  EXPECT_EQ(withoutLevels.password(), "K\xE9" "1");
}

TEST_F(SecurityWidgets, RequireLevelThroughTheRealPasswordWindow) {
  security::Security security = SecurityOn();
  security.SetPasswordEntry(MakePasswordEntry(nullptr));
  // A zero-delay timer fires once the modal dialog's event loop runs. It finds the dialog, types
  // the password and accepts it. The assertion inside returns only from the lambda.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<CPassword*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>("password")->setText("Opal#77");
    dialog->accept();
  });
  EXPECT_TRUE(security.RequireShiftHead());
  EXPECT_EQ(security.Level(), security::kLevelShiftHead);
}

TEST_F(SecurityWidgets, ChangePasswordWindowStaysOpenUntilStored) {
  security::Security security = SecurityOn();
  CChangePassword dialog(security);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Change Password");
  auto* level = dialog.findChild<QComboBox*>("level");
  ASSERT_NE(level, nullptr);
  ASSERT_EQ(level->count(), 2);
  EXPECT_EQ(level->itemText(0), "Shift Head");
  EXPECT_EQ(level->itemText(1), "Section Head");

  // A wrong old password keeps the window open and gives exactly one message.
  SetText(&dialog, "oldPassword", "wrong");
  SetText(&dialog, "newPassword", "Basalt9");
  SetText(&dialog, "confirm", "Basalt9");
  dialog.accept();
  EXPECT_TRUE(dialog.isVisible());
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].text, "Old Password Incorrect");

  SetText(&dialog, "oldPassword", "Opal#77");
  // With a mismatched confirmation the window also stays open.
  SetText(&dialog, "confirm", "Basalt");
  dialog.accept();
  EXPECT_TRUE(dialog.isVisible());

  SetText(&dialog, "confirm", "Basalt9");
  dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(prompt.messages.back().text, "Password Changed");
  // Storing a new password leaves the level at Operator.
  EXPECT_EQ(security.Level(), security::kLevelOperator);
}

TEST_F(SecurityWidgets, SecurityMenuOnlyWhenSecurityIsOn) {
  {
    QMainWindow window;
    AddMenus(window);
    security::Security off(Ini(), prompt);
    EXPECT_EQ(InsertSecurityMenu(window.menuBar(), off, &window), nullptr);
    EXPECT_EQ(window.findChild<QMenu*>("securityMenu"), nullptr);
  }

  QMainWindow window;
  AddMenus(window);
  security::Security security = SecurityOn();
  QMenu* menu = InsertSecurityMenu(window.menuBar(), security, &window);
  ASSERT_NE(menu, nullptr);
  // The nine items plus a separator and Security make 11. Separator and Security sit at 7 and 8,
  // after the seventh item and before the last two.
  const QList<QAction*> hostItems = window.menuBar()->actions()[1]->menu()->actions();
  ASSERT_EQ(hostItems.size(), 11);
  EXPECT_TRUE(hostItems[7]->isSeparator());
  EXPECT_EQ(hostItems[8]->menu(), menu);
  EXPECT_EQ(hostItems[8]->text(), "Security");

  const QList<QAction*> items = menu->actions();
  ASSERT_EQ(items.size(), 4);
  QStringList texts;
  for (QAction* item : items) texts << item->text();
  EXPECT_EQ(texts, QStringList({"Operator", "Shift Head", "Section Head", "Change Password"}));
  EXPECT_TRUE(items[0]->isChecked());
  EXPECT_FALSE(items[1]->isChecked());

  // Raising through the menu asks for the password; the checks follow the level.
  int asked = 0;
  // Counts the questions and checks that each one is preset to the level being raised to.
  security.SetPasswordEntry([&](const security::PasswordRequest& request) -> std::optional<security::PasswordAnswer> {
    ++asked;
    EXPECT_EQ(request.presetLevel, security::kLevelShiftHead);
    return security::PasswordAnswer{security::kLevelShiftHead, "Opal#77"};
  });
  items[1]->trigger();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(security.Level(), security::kLevelShiftHead);
  EXPECT_TRUE(items[1]->isChecked());
  EXPECT_FALSE(items[0]->isChecked());
  items[0]->trigger();
  EXPECT_EQ(security.Level(), security::kLevelOperator);
  EXPECT_TRUE(items[0]->isChecked());
}

TEST_F(SecurityWidgets, ShortMenuBarGetsTheMenuAtTheEnd) {
  QMainWindow window;
  window.menuBar()->addMenu("&File");
  QMenu* view = window.menuBar()->addMenu("&View");
  view->addAction("Only item");
  security::Security security = SecurityOn();
  QMenu* menu = InsertSecurityMenu(window.menuBar(), security, &window);
  // With only one item the separator and Security are appended after it: 1 + 2 = 3 actions.
  ASSERT_EQ(view->actions().size(), 3);
  EXPECT_TRUE(view->actions()[1]->isSeparator());
  EXPECT_EQ(view->actions()[2]->menu(), menu);
}

TEST_F(SecurityWidgets, LevelPaneColours) {
  struct Case {
    int level;
    QColor background;
  };
  SecurityLevelPane pane;
  pane.resize(SecurityLevelPane::kWidth, 20);
  // The pane takes the width kWidth, which is 100.
  EXPECT_EQ(pane.width(), 100);
  for (const Case& c : {Case{security::kLevelOperator, QColor(0, 255, 0)},
                        Case{security::kLevelShiftHead, QColor(255, 255, 0)},
                        Case{security::kLevelSectionHead, QColor(255, 0, 0)}}) {
    pane.setLevel(c.level);
    const QImage image = pane.grab().toImage();
    // Pixel (1, 1) lies in the background, away from the text.
    EXPECT_EQ(QColor(image.pixel(1, 1)), c.background) << c.level;
    // Some text pixels in the text colour.
    const QColor text = SecurityLevelPane::ColoursFor(c.level)->text;
    bool found = false;
    // Stops at the first pixel in the text colour.
    for (int x = 0; x < image.width() && !found; ++x)
      for (int y = 0; y < image.height() && !found; ++y) found = QColor(image.pixel(x, y)) == text;
    EXPECT_TRUE(found) << c.level;
  }
  EXPECT_EQ(SecurityLevelPane::ColoursFor(security::kLevelSectionHead)->text, QColor(255, 255, 255));
  EXPECT_FALSE(SecurityLevelPane::ColoursFor(security::kSecurityOff).has_value());

  // Security off: the pane keeps the plain background.
  pane.setLevel(security::kSecurityOff);
  const QImage off = pane.grab().toImage();
  // With security off the pane has no colours of its own and shows the palette's window colour.
  EXPECT_EQ(QColor(off.pixel(1, 1)), pane.palette().color(QPalette::Window));
}

TEST_F(SecurityWidgets, PaneFollowsTheLevel) {
  security::Security security = SecurityOn();
  auto pane = std::make_unique<SecurityLevelPane>();
  FollowSecurityLevel(security, pane.get());
  EXPECT_EQ(pane->level(), security::kLevelOperator);
  security.SetPasswordEntry([](const security::PasswordRequest&) -> std::optional<security::PasswordAnswer> {
    return security::PasswordAnswer{security::kLevelShiftHead, "Opal#77"};
  });
  ASSERT_TRUE(security.RequireShiftHead());
  EXPECT_EQ(pane->level(), security::kLevelShiftHead);
  // The pane is destroyed before the next level change, and that change still goes through.
  pane.reset();
  security.SetLevel(security::kLevelOperator);  // the pane is gone; nothing to repaint
  EXPECT_EQ(security.Level(), security::kLevelOperator);
}

}  // namespace
}  // namespace kelvora::ui
