// The profile editor "Chamber Define" offscreen: the segment table as a spreadsheet,
// the demand curve beside it, the close question and the pages' entry rules.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "OscivaneStandIn.h"
#include "PrivateBus.h"
#include "QtTestApp.h"
#include "UiWait.h"
#include "automation/OscivaneLink.h"
#include "automation/OscivaneTestFile.h"
#include "chamber/ChamberDoc.h"
#include "chamber/ProfileEditing.h"
#include "platform/MachineStore.h"
#include "platform/Prompt.h"
#include "support/TempFolder.h"
#include "ui/chart/Chart.h"
#include "ui/define/CChamberDefineTable.h"
#include "ui/define/CChamberPropertySheet.h"
#include "ui/define/DefinePages.h"
#include "ui/define/DemandPreview.h"
#include "ui/define/SegmentTableModel.h"
#include "ui/OscivaneBus.h"

namespace kelvora::ui {
namespace {

namespace fs = std::filesystem;
using chamber::SegmentColumn;
using platform::Answer;

// Tab indices of the sheet in order, kSegments 0 to kPid 7, matching the eight tabs the first test
// checks.
enum Page { kSegments, kAccels, kTemps, kData, kLimits, kOutputs, kParameters, kPid };

// Each test gets a property sheet already open on a fresh test profile. The hooks record what the
// sheet hands back on close in kept, keptPoints and keptNew, and answer the program-password
// question from passwordOk.
class ProfileEditor : public ::testing::Test {
 protected:
  ProfileEditor() {
    kelvora::testing::TestApplication();
    Open();
  }
  // The fixture owns the raw sheet pointer, and Open deletes the previous sheet before making a
  // new one.
  ~ProfileEditor() override { delete sheet; }

  // The vendor goes to the sheet: tests pass 3 to get the vibration columns and 0 to leave them
  // out. Data and program folders both point at the temp folder, so paths such as
  // Profiles/Default.qsp and Data/ resolve under it.
  void Open(int vendor = 0) {
    delete sheet;
    chamber::ChamberDocContext context;
    context.prompt = &prompt;
    context.folders.data = folder.WithSlash();
    context.folders.program = folder.WithSlash();
    auto doc = std::make_unique<chamber::CChamberDoc>(context);
    doc->documentMode = 1;
    chamber::StartNewTestProfile(*doc);
    ProfileEditorHooks hooks;
    // Counts each handover and keeps the point count and the new-test flag the sheet passes, so
    // tests can check what TryClose delivered.
    hooks.keep = [this](const chamber::CChamberDoc& edited, bool newTest) {
      ++kept;
      keptPoints = edited.pointCount;
      keptNew = newTest;
    };
    // Read when the sheet asks, not when it opens, so setting passwordOk to false just before
    // TryClose is enough to refuse.
    hooks.mayProgram = [this] { return passwordOk; };
    // machine and editVibrationTest are copied when the sheet opens. A subclass must therefore set
    // them before calling Open, as VibrationTestColumn does before its Open(3).
    hooks.machine = machine;
    hooks.editVibrationTest = editVibrationTest;
    sheet = new CChamberPropertySheet(std::move(doc), true, vendor, prompt, std::move(hooks));
    sheet->show();
  }

  chamber::CChamberDoc& doc() { return sheet->workingCopy(); }
  CChamberDefineTable& table() { return *sheet->tablePage(); }
  SegmentTableModel& model() { return *table().model(); }
  QModelIndex Cell(int row, SegmentColumn column) { return model().index(row, model().sectionOf(column)); }

  void Key(QWidget* to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(to, &press);
    // Lets queued reactions run before the caller checks anything, such as the editor's commit and
    // the model and chart updates.
    QCoreApplication::processEvents();
  }

  // Types into the current cell as an operator does: the text, then Enter.
  void Type(const QString& text) {
    QTableView* view = table().view();
    view->edit(view->currentIndex());
    QLineEdit* editor = nullptr;
    // Keeps the last visible editor found, so a hidden one left from an earlier edit is never
    // typed into.
    for (QLineEdit* e : view->viewport()->findChildren<QLineEdit*>()) {
      if (e->isVisible()) editor = e;   // closed editors linger hidden until deleted
    }
    // A fatal assertion in a helper only returns from Type; the calling test goes on.
    ASSERT_NE(editor, nullptr);
    editor->setText(text);
    Key(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
  }

  // A four-segment profile typed row by row.
  void TypeFourSegments() {
    QTableView* view = table().view();
    // Each row holds time, temperature and humidity. The total is 0+30+60+30+45 = 165 minutes,
    // which is why the first test expects 2:45:00.
    const float rows[][3] = {{0, 23, 50}, {30, 85, 85}, {60, 85, 85}, {30, -40, 50}, {45, 23, 50}};
    // Insert pressed on rows 0 to 3 adds four rows to the new profile's single row, giving the
    // five that the tests assert.
    for (int r = 1; r < 5; ++r) {
      view->setCurrentIndex(Cell(r - 1, SegmentColumn::Time));
      Key(view, Qt::Key_Insert);
    }
    // Time, temperature, then humidity, each committed with Enter before the next cell is chosen.
    for (int r = 0; r < 5; ++r) {
      view->setCurrentIndex(Cell(r, SegmentColumn::Time));
      Type(QString::number(rows[r][0]));
      view->setCurrentIndex(Cell(r, SegmentColumn::Temperature));
      Type(QString::number(rows[r][1]));
      view->setCurrentIndex(Cell(r, SegmentColumn::Humidity));
      Type(QString::number(rows[r][2]));
    }
  }

  test::TempFolder folder;
  platform::RecordingPrompt prompt;
  CChamberPropertySheet* sheet = nullptr;
  bool passwordOk = true;
  const platform::MachineStore* machine = nullptr;
  std::function<void(const std::string&)> editVibrationTest;
  int kept = 0;
  int keptPoints = 0;
  bool keptNew = false;
};

TEST_F(ProfileEditor, TheTableIsASpreadsheetAndTheCurveAndTotalFollowEveryEdit) {
  EXPECT_EQ(sheet->windowTitle(), "Chamber Define");
  EXPECT_EQ(sheet->tabs()->count(), 8);
  TypeFourSegments();
  ASSERT_EQ(doc().pointCount, 5);
  EXPECT_FLOAT_EQ(doc().temperature[3], -40.0f);
  EXPECT_FLOAT_EQ(doc().time[4], 45.0f);
  EXPECT_TRUE(prompt.messages.empty());
  // 165 minutes from TypeFourSegments shown as hours, minutes and seconds.
  EXPECT_EQ(table().totalTimeText(), "Total test time: 2:45:00");
  // Enter moved down a row after the last entry of row 4 (none below: it stays).
  EXPECT_EQ(table().view()->currentIndex().row(), 4);

  Chart& chart = table().preview()->chart();
  ASSERT_EQ(chart.SeriesCount(), 3);   // temperature, humidity, vibration of the defaults
  EXPECT_EQ(chart.SeriesName(0), QString::fromUtf8("Temperature (\u00B0C)"));
  // The x axis spans at least the 165-minute total.
  EXPECT_GE(chart.Axis(ChartAxis::X).maximum, 165.0);
  // The -40 of row 3 must fit on the y axis.
  EXPECT_LE(chart.Axis(ChartAxis::Y).minimum, -40.0);

  // Off for the humidity of every row: the humidity trace goes from the curve.
  for (int r = 0; r < 5; ++r) {
    table().view()->setCurrentIndex(Cell(r, SegmentColumn::Humidity));
    Type("off");
  }
  EXPECT_EQ(chart.SeriesCount(), 2);

  // Delete removes the selected row; the total follows.
  table().view()->setCurrentIndex(Cell(2, SegmentColumn::Time));
  // Row 2 held 60 minutes, so 165 - 60 = 105 minutes, shown as 1:45:00.
  Key(table().view(), Qt::Key_Delete);
  EXPECT_EQ(doc().pointCount, 4);
  EXPECT_EQ(table().totalTimeText(), "Total test time: 1:45:00");
  EXPECT_TRUE(doc().IsModified());
}

TEST_F(ProfileEditor, AnInvalidEntryIsRefusedWithItsRowAndColumnAndTheCellKeepsItsValue) {
  TypeFourSegments();
  table().view()->setCurrentIndex(Cell(2, SegmentColumn::Humidity));
  // 150 is above the humidity range. Row 2 already held 85, and the check below shows the refused
  // entry left it unchanged.
  Type("150");
  // The error reaches the prompt through the event loop, so the test pumps events until a message
  // appears.
  ASSERT_TRUE(kelvora::testing::RunEventsUntil([&] { return !prompt.messages.empty(); }));
  // rfind with position 0 checks that the text starts with this prefix; the rest of the message is
  // left free.
  EXPECT_EQ(prompt.messages[0].text.rfind("Row 2, Humidity:", 0), 0u) << prompt.messages[0].text;
  EXPECT_EQ(prompt.messages[0].caption, "Error");
  EXPECT_FLOAT_EQ(doc().humidity[2], 85.0f);
  EXPECT_TRUE(sheet->isVisible());
}

TEST_F(ProfileEditor, RowsPastedFromASpreadsheetFillTheTable) {
  table().view()->setCurrentIndex(Cell(0, SegmentColumn::Time));
  // Each line carries time, temperature, humidity and vibration. Row 1's temperature rate is (60 -
  // 25) / 20 = 1.75 per minute, and the total is 0+20+30+20 = 70 minutes, or 1:10:00.
  table().PasteRows("0\t25\t50\t0\n20\t60\t80\t2\n30\t60\t80\t2\n20\t25\t50\t0\n");
  ASSERT_EQ(doc().pointCount, 4);
  EXPECT_FLOAT_EQ(doc().vibration[1], 2.0f);
  EXPECT_EQ(model().data(Cell(1, SegmentColumn::TempRate), Qt::DisplayRole).toString(), " 1.75");
  EXPECT_EQ(table().totalTimeText(), "Total test time: 1:10:00");
  // A bad line pastes nothing and says where.
  table().view()->setCurrentIndex(Cell(0, SegmentColumn::Time));
  table().PasteRows("5\t30\n5\tx\n");
  ASSERT_TRUE(kelvora::testing::RunEventsUntil([&] { return !prompt.messages.empty(); }));
  EXPECT_EQ(prompt.messages[0].text.rfind("Pasted line 2: Row 1, Temperature:", 0), 0u);
  EXPECT_FLOAT_EQ(doc().time[0], 0.0f);
}

TEST_F(ProfileEditor, TheCloseQuestionsThreeAnswers) {
  TypeFourSegments();
  // Cancel: back to the sheet, nothing handed over.
  prompt.answers = {Answer::Cancel};
  EXPECT_FALSE(sheet->TryClose());
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(kept, 0);
  // The question names no file because the profile has not been saved yet.
  EXPECT_EQ(prompt.messages.back().text, chamber::SaveChangesQuestion(""));

  // Yes with a save that fails: "File save failed", the sheet and every entry stay.
  prompt.answers = {Answer::Yes};
  // The chosen file lies in a folder that does not exist, so the save fails.
  prompt.files = {folder.WithSlash() + "missing/x.qcp"};
  EXPECT_FALSE(sheet->TryClose());
  EXPECT_EQ(prompt.messages.back().text, "File save failed");
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(doc().pointCount, 5);

  // Yes: saved under a chosen name, handed to the test, closed.
  const std::string path = folder.WithSlash() + "Humid Heat.qcp";
  prompt.answers = {Answer::Yes};
  prompt.files = {path};
  // The same five rows are still there after the failed save. This time the save succeeds and the
  // sheet hands the profile over as a new test.
  EXPECT_TRUE(sheet->TryClose());
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(keptPoints, 5);
  EXPECT_TRUE(keptNew);

  // No: kept for the session without a file.
  Open();
  TypeFourSegments();
  prompt.answers = {Answer::No};
  prompt.files.clear();
  EXPECT_TRUE(sheet->TryClose());
  EXPECT_EQ(kept, 2);
  // Answering No asks for no file, so only the two earlier Save As choices are recorded.
  EXPECT_TRUE(prompt.fileChoices.size() == 2u);   // only the failed and the good Save As asked

  // A refused program password keeps the sheet open.
  Open();
  TypeFourSegments();
  passwordOk = false;
  prompt.answers = {Answer::No};
  // The sheet stays open and kept stays at 2 because mayProgram returned false.
  EXPECT_FALSE(sheet->TryClose());
  EXPECT_EQ(kept, 2);
}

TEST_F(ProfileEditor, SaveAsUnderTheNewTestDefaultsNameKeepsTheProfileUnnamedAndStillAsks) {
  TypeFourSegments();
  // Saving under the new-test defaults file writes that file but leaves profilePath empty, so the
  // profile keeps counting as changed.
  prompt.files = {chamber::NewTestSettingsPath(doc())};
  ASSERT_TRUE(sheet->SaveAs());
  EXPECT_TRUE(fs::exists(chamber::NewTestSettingsPath(doc())));
  EXPECT_TRUE(doc().profilePath.empty());
  prompt.answers = {Answer::Cancel};
  EXPECT_FALSE(sheet->TryClose());   // still changed: the question comes
  EXPECT_EQ(prompt.messages.back().caption, "Save the changes?");
}

TEST_F(ProfileEditor, PagesRefuseOutOfRangeEntriesAndStayInFront) {
  auto* parameters = static_cast<CChamberDefineParameters*>(sheet->page(kParameters));
  auto* limits = static_cast<CChamberDefineLimits*>(sheet->page(kLimits));
  // field is the line edit on that page, text is the bad entry, and message is the exact refusal
  // expected.
  struct Case { Page page; QLineEdit* field; const char* text; const char* message; };
  const Case cases[] = {
      {kParameters, parameters->repeat(), "100", "Times to repeat the sequence: enter a whole number from 1 to 99"},
      {kParameters, parameters->repeat(), "2.5", "Times to repeat the sequence: enter a whole number from 1 to 99"},
      {kParameters, parameters->soakMinus(), "150", "Guar Soak -Window: enter a number from 0 to 100"},
      {kLimits, limits->field(1), "10000", "Maximum Temperature: enter a number from -9999.9 to 9999.9"},
      {kLimits, limits->field(3), "lots", "Maximum Humidity: enter a number from -9999.9 to 9999.9"},
  };
  // For each case the bad text blocks leaving the page with exactly one message. Putting back the
  // good text lets the switch through. All fields are restored, so the document stays unmodified.
  for (const Case& c : cases) {
    sheet->tabs()->setCurrentIndex(c.page);
    const QString good = c.field->text();
    c.field->setText(c.text);
    // Cleared so that only the message from this switch is counted.
    prompt.messages.clear();
    sheet->tabs()->setCurrentIndex(kSegments);
    EXPECT_EQ(sheet->tabs()->currentIndex(), c.page) << c.text;
    ASSERT_EQ(prompt.messages.size(), 1u) << c.text;
    EXPECT_EQ(prompt.messages[0].text, c.message);
    c.field->setText(good);
    sheet->tabs()->setCurrentIndex(kSegments);
    EXPECT_EQ(sheet->tabs()->currentIndex(), kSegments);
  }
  EXPECT_FALSE(doc().IsModified());

  // Accepted: stored, and the repeat count doubles the total.
  sheet->tabs()->setCurrentIndex(kParameters);
  parameters->repeat()->setText("2");
  // Larger than any allowed band, so the page stores half the sample rate instead.
  parameters->bandHigh()->setText("99999");   // clamped to half the sample rate
  sheet->tabs()->setCurrentIndex(kSegments);
  EXPECT_EQ(doc().repeatCount, 2);
  // The profile has no typed segments, so the total is zero and the text only notes the repeat.
  EXPECT_EQ(table().totalTimeText(), "Total test time: 0:00:00 (sequence run 2 times)");
  EXPECT_FLOAT_EQ(doc().bandHigh, doc().sampleRate / 2);
  EXPECT_TRUE(doc().IsModified());
}

TEST_F(ProfileEditor, AStoredSampleCountTheListLacksShowsAs4096) {
  // 1024 is not one of the sample-count choices, and the page shows 4096 for it.
  doc().blockLength = 1024;
  sheet->tabs()->setCurrentIndex(kParameters);
  auto* parameters = static_cast<CChamberDefineParameters*>(sheet->page(kParameters));
  EXPECT_EQ(parameters->samples()->currentText(), "4096");
  QStringList rates;
  for (int i = 0; i < 10; ++i) rates << parameters->sampleFrequency()->itemText(i);
  EXPECT_EQ(rates.join(" "), "5120 5689 6400 7314 8533 10240 12800 17067 25600 51200");
}

TEST_F(ProfileEditor, DataStorageAsksToCreateAMissingFolderAndKeepsTheNameOnNo) {
  auto* data = static_cast<CChamberDefineData*>(sheet->page(kData));
  sheet->tabs()->setCurrentIndex(kData);
  const std::string missing = folder.WithSlash() + "runs/oven 3";
  data->folder()->setText(QString::fromStdString(missing));
  // No leaves the folder missing but still stores the typed name.
  prompt.answers = {Answer::No};
  sheet->tabs()->setCurrentIndex(kSegments);
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].text, "Data output directory (" + missing + ") does not exist!\nShould I create it?");
  EXPECT_EQ(prompt.messages[0].caption, "Notice");
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_EQ(doc().dataFolder, missing);

  sheet->tabs()->setCurrentIndex(kData);
  // 15 minutes is stored as 15 × 60 = 900 seconds.
  data->minutes()->setText("15");
  prompt.answers = {Answer::Yes};
  sheet->tabs()->setCurrentIndex(kSegments);
  EXPECT_TRUE(fs::is_directory(missing));
  EXPECT_EQ(doc().saveIntervalSeconds, 900);

  // "Copy from test name": the data folder's Data/ and the profile's name.
  doc().profilePath = "/somewhere/Salt Fog.qcp";
  sheet->tabs()->setCurrentIndex(kData);
  data->CopyFromTestName();
  EXPECT_EQ(data->folder()->text().toStdString(), folder.WithSlash() + "Data/Salt Fog");
}

TEST_F(ProfileEditor, DiscreteOutputsAndPidStepsFollowTheTable) {
  TypeFourSegments();
  sheet->tabs()->setCurrentIndex(kOutputs);
  auto* outs = static_cast<CChamberDefineOuts*>(sheet->page(kOutputs));
  ASSERT_EQ(outs->table()->rowCount(), 5);
  // One leading column, then one column per event output.
  ASSERT_EQ(outs->table()->columnCount(), 1 + doc().eventCount);
  // Column 3 is the third output, so row 2 gets bit 2 (0x4) set in events[2].
  outs->table()->item(2, 3)->setCheckState(Qt::Checked);   // output 3 in segment 2
  sheet->tabs()->setCurrentIndex(kPid);
  EXPECT_EQ(doc().events[2] & 0x4, 0x4);
  auto* pid = static_cast<CChamberDefinePid*>(sheet->page(kPid));
  ASSERT_EQ(pid->steps()->rowCount(), 5);
  // Choice 2 in row 3's combo is stored as pidSet 2 and shown as 3 in the segment table.
  static_cast<QComboBox*>(pid->steps()->cellWidget(3, 1))->setCurrentIndex(2);
  sheet->tabs()->setCurrentIndex(kSegments);
  EXPECT_EQ(doc().pidSet[3], 2);
  EXPECT_EQ(model().data(Cell(3, SegmentColumn::PidSet), Qt::DisplayRole).toString(), "3");
}

TEST_F(ProfileEditor, TheLinkEditionsTableOffersVibrationKindsAndTheTestColumn) {
  Open(3);
  EXPECT_GE(model().sectionOf(SegmentColumn::VibTest), 0);
  EXPECT_GE(model().testButtonsSection(), 0);
  // Vendor 3 adds the vibration-test column, the test buttons and seven kind choices. Vendor 0 has
  // none of these, and every column of its table is shown.
  EXPECT_EQ(model().table().kindChoices().size(), 7u);
  Open(0);
  EXPECT_EQ(model().sectionOf(SegmentColumn::VibTest), -1);
  EXPECT_EQ(model().testButtonsSection(), -1);
  EXPECT_EQ(model().columnCount(), static_cast<int>(model().table().columns().size()));
}

// The vibration-test column against the stand-in application on a bus of its own: the
// file dialog fills the cell, Edit reaches the application.
class VibrationTestColumn : public ProfileEditor {
 protected:
  // The references are bound to members of linked, which is declared before them and so already
  // built. The base constructor already opened a sheet without the store; the Open(3) below
  // replaces it with one that has the store and the edit hook.
  VibrationTestColumn() : linked(prompt), bus(linked.bus), observer(linked.observer), link(linked.link) {
    machine = &store;
    // The link is used when Edit is clicked, not when the sheet opens.
    editVibrationTest = [this](const std::string& name) { link->EditTest(name); };
    fs::create_directories(folder / "tests");
    Open(3);
    TypeFourSegments();
    // Only rows of kind START VIB get the browse and edit buttons, so row 2 is the only such row.
    model().setData(Cell(2, SegmentColumn::Kind), "START VIB", Qt::EditRole);
  }

  // The row's button in its cell; cells of a reset table linger hidden until deleted.
  QToolButton* Button(const char* name, int row) {
    // Buttons are found by object name, for example browseTest2 for row 2.
    const QString wanted = QString("%1%2").arg(name).arg(row);
    for (auto* b : table().view()->viewport()->findChildren<QToolButton*>(wanted)) {
      if (!b->parentWidget()->isHidden()) return b;
    }
    return nullptr;
  }
  std::string TestFile(const std::string& name) {
    const fs::path path = folder / "tests" / name;
    // Writes some content so the chosen file exists on disk.
    std::ofstream(path) << "test";
    return path.string();
  }

  testing::OscivaneLinkOnPrivateBus linked;
  testing::PrivateBus& bus;
  std::unique_ptr<QDBusConnection>& observer;
  std::unique_ptr<automation::OscivaneLink>& link;
  platform::MachineStore store{folder / "machine.reg"};
};

TEST_F(VibrationTestColumn, ChoosingAFileFillsTheCellAndEditReachesTheApplication) {
  ASSERT_TRUE(bus.error().isEmpty()) << bus.error().toStdString();
  testing::OscivaneStandIn standIn(bus, *observer, {});
  ASSERT_TRUE(standIn.Serving());
  link->Connect();
  ASSERT_TRUE(prompt.messages.empty());

  // Only the START VIB row has the buttons; Edit waits for a test.
  EXPECT_EQ(Button("browseTest", 1), nullptr);
  QToolButton* browse = Button("browseTest", 2);
  ASSERT_NE(browse, nullptr);
  EXPECT_TRUE(Button("editTest", 2)->isHidden());

  const std::string random = TestFile("random.qrp");
  // Cleared so the check below shows that the file choice itself marks the profile changed.
  doc().SetModified(false);
  prompt.files = {random};
  browse->click();
  ASSERT_EQ(prompt.fileChoices.size(), 1u);
  const platform::FileChoice& asked = prompt.fileChoices[0];
  EXPECT_EQ(asked.title, "Select Remote Test Step #2");
  EXPECT_EQ(asked.recentFolders, "Oscivane");
  EXPECT_EQ(asked.filter, automation::kOscivaneTestFilter);
  // Nothing named or remembered, no last test type: the default sine test.
  EXPECT_EQ(asked.initialPath, folder.WithSlash() + "Profiles/Default.qsp");
  EXPECT_EQ(asked.filterIndex, 1);
  EXPECT_EQ(model().data(Cell(2, SegmentColumn::VibTest), Qt::DisplayRole).toString().toStdString(), random);
  EXPECT_TRUE(doc().IsModified());
  // The chosen test is remembered in the machine store for the next empty row.
  EXPECT_EQ(store.GetString("Oscivane", "Test"), random);

  QToolButton* edit = Button("editTest", 2);
  ASSERT_NE(edit, nullptr);
  EXPECT_FALSE(edit->isHidden());
  edit->click();
  // One EditTest command carrying the full path, with the per-tick polls filtered out.
  EXPECT_EQ(standIn.Commands(), QStringList{"EditTest " + QString::fromStdString(random)});

  // The next choice starts from the row's test, in its kind.
  prompt.files = {TestFile("plan.qtl")};
  Button("browseTest", 2)->click();
  // Starts from the row's .qrp test with filter 2. The newly chosen file is a .qtl schedule, which
  // hides the Edit button.
  EXPECT_EQ(prompt.fileChoices[1].initialPath, random);
  EXPECT_EQ(prompt.fileChoices[1].filterIndex, 2);
  // A schedule cannot be edited in the application.
  EXPECT_TRUE(Button("editTest", 2)->isHidden());

  // A name longer than the profile holds is refused and the cell keeps its test.
  const std::string longName = TestFile(std::string(90, 'x') + ".qsp");
  prompt.files = {longName};
  Button("browseTest", 2)->click();
  QCoreApplication::processEvents();
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_NE(prompt.messages[0].text.find("Row 2, Vibration Test"), std::string::npos);
  EXPECT_EQ(chamber::FixedText(doc().vibTestName[2]), folder.path().string() + "/tests/plan.qtl");
  EXPECT_EQ(standIn.Commands().size(), 1);
}

TEST_F(VibrationTestColumn, TheRememberedTestStartsAnEmptyRowsChoice) {
  // Stored before Open(3) so the new sheet finds it as the remembered test.
  ASSERT_TRUE(store.SetString("Oscivane", "Test", folder.path().string() + "/tests/shock.qkp"));
  Open(3);
  TypeFourSegments();
  model().setData(Cell(4, SegmentColumn::Kind), "START VIB", Qt::EditRole);
  // A nullopt answer stands for a cancelled dialog, so the cell stays empty.
  prompt.files = {std::nullopt};   // cancelled
  Button("browseTest", 4)->click();
  ASSERT_EQ(prompt.fileChoices.size(), 1u);
  EXPECT_EQ(prompt.fileChoices[0].initialPath, folder.path().string() + "/tests/shock.qkp");
  // The remembered .qkp test opens the dialog on filter 3.
  EXPECT_EQ(prompt.fileChoices[0].filterIndex, 3);
  EXPECT_EQ(prompt.fileChoices[0].title, "Select Remote Test Step #4");
  EXPECT_EQ(model().data(Cell(4, SegmentColumn::VibTest), Qt::DisplayRole).toString(), "");
}

}  // namespace
}  // namespace kelvora::ui
