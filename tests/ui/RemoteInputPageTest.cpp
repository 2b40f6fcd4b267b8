/*
 * Tests the remote-input page against an ini file in a temporary folder. It loads the remote
 * switches and the numbered test table, browses paths through the recording prompt, and writes
 * only when Apply finds a change. An empty path field starts its file dialog from the last-test
 * callback; a filled one starts from its own path.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <string>

#include "QtTestApp.h"
#include "automation/RemoteSettings.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "support/TempFolder.h"
#include "ui/dialogs/CRemoteInput.h"

namespace kelvora::ui {
namespace {

TEST(RemoteInputPage, BrowsesAndWritesTheSwitchesAndTheTestTable) {
  testing::TestApplication();
  test::TempFolder root;
  const std::string ini = (root.path() / "chamber.ini").string();
  platform::IniFile(ini).WriteString("Remote Tests", "3", "/p/three.qcp");
  platform::RecordingPrompt prompt;
  // The callback supplies the last test, used as the starting path for empty fields.
  CRemoteInput page(ini, prompt, [] { return std::string("/p/last.qcp"); });
  EXPECT_EQ(page.remoteStartStop()->currentText(), "Disabled");
  EXPECT_EQ(page.testPath(3)->text(), "/p/three.qcp");
  // With nothing changed Apply returns false and writes nothing.
  EXPECT_FALSE(page.Apply());   // nothing changed, nothing written

  // Answers are used in order: the first by Browse(5), the second by Browse(3).
  prompt.files = {std::string("/p/five.qcp"), std::string("/p/new3.qcp")};
  page.Browse(5);
  page.Browse(3);
  ASSERT_EQ(prompt.fileChoices.size(), 2u);
  EXPECT_EQ(prompt.fileChoices[0].title, "Select Remote Test #5");
  EXPECT_EQ(prompt.fileChoices[0].initialPath, "/p/last.qcp");    // an empty field starts from the last test
  EXPECT_EQ(prompt.fileChoices[1].initialPath, "/p/three.qcp");   // a filled one from its own path
  page.remoteStartStop()->setCurrentIndex(1);
  ASSERT_TRUE(page.Apply());

  const platform::IniFile file(ini);
  const automation::RemoteSettings s = automation::ReadRemoteSettings(file);
  EXPECT_TRUE(s.remoteInput);
  EXPECT_FALSE(s.remoteTestSelection);
  // Apply writes the start/stop switch as 1 under System Parameters.
  EXPECT_EQ(file.GetString("System Parameters", "Remote Input", ""), "1");
  EXPECT_EQ(automation::RemoteTestPath(file, 5), "/p/five.qcp");
  EXPECT_EQ(automation::RemoteTestPath(file, 3), "/p/new3.qcp");
}

}  // namespace
}  // namespace kelvora::ui
