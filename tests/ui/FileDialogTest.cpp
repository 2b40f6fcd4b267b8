// The desktop program's file dialog offscreen: it offers the folders remembered for its
// purpose in its "Look in" box, starts in the newest when the caller names no place,
// and remembers the chosen file's folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <functional>

#include "QtTestApp.h"
#include "platform/MachineStore.h"
#include "platform/RecentFolders.h"
#include "support/TempFolder.h"
#include "ui/QtPrompt.h"

namespace kelvora::ui {
namespace {

namespace fs = std::filesystem;

// Every folder the "Look in" box lists when opened.
QStringList LookInFolders(QFileDialog& dialog) {
  auto* combo = dialog.findChild<QComboBox*>("lookInCombo");
  if (!combo) return {};
  combo->showPopup();
  QStringList folders;
  for (int i = 0; i < combo->count(); ++i) {
    const QUrl url = combo->itemData(i, Qt::UserRole + 1).toUrl();   // the box's own URL role
    if (url.isLocalFile()) folders << url.toLocalFile();
  }
  combo->hidePopup();
  return folders;
}

// Acts on the file dialog once it is up (inside its own event loop).
void WhenTheDialogOpens(std::function<void(QFileDialog&)> act) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    timer->stop();
    timer->deleteLater();
    act(*dialog);
  });
  timer->start();
}

TEST(FileDialog, OffersTheRememberedFoldersAndRemembersTheChosenOne) {
  testing::TestApplication();
  test::TempFolder folder;
  platform::MachineStore store(folder / "machine.reg");
  const fs::path older = folder / "older", newer = folder / "newer", gone = folder / "gone";
  for (const fs::path& f : {older, newer, gone}) fs::create_directories(f);
  std::ofstream(older / "run.csv") << "1";
  platform::RecentFolders data(store, "Data");
  for (const fs::path& f : {gone, older, newer}) ASSERT_TRUE(data.Remember(f.string()));
  fs::remove(gone);

  QtPrompt prompt("Kelvora", &store);
  platform::FileChoice choice;
  choice.title = "Export to text file";
  choice.filter = "Comma-separated-variables file (*.csv)|*.csv||";
  choice.recentFolders = "Data";

  QStringList offered;
  QString startedIn;
  bool nativeOff = false;
  WhenTheDialogOpens([&](QFileDialog& dialog) {
    nativeOff = dialog.testOption(QFileDialog::DontUseNativeDialog);
    startedIn = dialog.directory().absolutePath();
    offered = LookInFolders(dialog);
    dialog.selectFile(QString::fromStdString((older / "run.csv").string()));
    static_cast<QDialog&>(dialog).accept();   // the file dialog's own accept, as OK runs it
  });
  const std::optional<std::string> chosen = prompt.ChooseFile(choice);

  EXPECT_TRUE(nativeOff);
  EXPECT_EQ(startedIn.toStdString(), newer.string());
  EXPECT_TRUE(offered.contains(QString::fromStdString(newer.string()))) << offered.join(", ").toStdString();
  EXPECT_TRUE(offered.contains(QString::fromStdString(older.string()))) << offered.join(", ").toStdString();
  EXPECT_FALSE(offered.contains(QString::fromStdString(gone.string())));
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, (older / "run.csv").string());
  EXPECT_EQ(data.Stored(), (std::vector<std::string>{older.string(), newer.string(), gone.string()}));
  // Another purpose's list is not touched.
  EXPECT_EQ(platform::RecentFolders(store, "Template").Stored(), std::vector<std::string>{});

  // Cancelled: nothing remembered.
  WhenTheDialogOpens([](QFileDialog& dialog) { dialog.reject(); });
  choice.initialPath = (newer / "x.csv").string();
  EXPECT_FALSE(prompt.ChooseFile(choice));
  EXPECT_EQ(data.Stored().front(), older.string());
}

}  // namespace
}  // namespace kelvora::ui
