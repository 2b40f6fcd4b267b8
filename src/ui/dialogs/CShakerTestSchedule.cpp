/*
 * Edits the test schedule kept in chamber.ini. rows_ holds the schedule and its rules, and the
 * list widget only shows it: Show rebuilds the widget after each change. Each editing command
 * first passes Allowed, then calls a ScheduleList method that returns the row to select, and hands
 * that row to Show. Store writes rows_ back to chamber.ini and must succeed before RunSchedule and
 * CloseStoring go on, while Cancel rejects without writing. Schedules can also be saved to and
 * loaded from .qtl files, and a timer rewrites the status label from the station's schedule flags
 * every five seconds.
 */
#include "ui/dialogs/CShakerTestSchedule.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "automation/ScheduleFile.h"
#include "automation/TestSchedule.h"
#include "config/Settings.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/Log.h"
#include "platform/Prompt.h"
#include "security/Security.h"
#include "station/ChamberStation.h"

namespace kelvora::ui {
namespace {

constexpr int kStatusRefreshMs = 5000;
constexpr const char* kScheduleFilter = "Test Schedules (*.qtl)|*.qtl||";

// The size is passed explicitly, so the whole std::string is converted in the local 8-bit encoding
// instead of stopping at a first null byte.
QString Text(const std::string& s) { return QString::fromLocal8Bit(s.data(), static_cast<int>(s.size())); }

// Keeps the trailing slash, so "C:/tests/a.qcp" gives "C:/tests/". Only '/' counts as a separator,
// and a path without one gives an empty string.
std::string FolderOf(const std::string& path) {
  const auto cut = path.find_last_of('/');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace

CScheduleLoop::CScheduleLoop(int count, int target, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Schedule Loop");
  // The range is set before the value because a new QSpinBox clamps to 0..99, which would turn a
  // count of 500 into 99. A value outside the final range is clamped into it.
  count_ = new QSpinBox(this);
  count_->setRange(1, 1000000);
  count_->setValue(count);
  target_ = new QSpinBox(this);
  target_->setRange(1, automation::kScheduleRows);
  target_->setValue(target);
  auto* form = new QFormLayout(this);
  form->addRow("Do loop:", count_);
  form->addRow("Loop from:", target_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

int CScheduleLoop::count() const { return count_->value(); }
int CScheduleLoop::target() const { return target_->value(); }

CShakerTestSchedule::CShakerTestSchedule(station::ChamberStation& station, platform::Prompt& prompt,
                                         security::Security* security, QWidget* parent)
    : QDialog(parent), station_(station), prompt_(prompt), security_(security) {
  setWindowTitle("Kelvora Test Schedule");
  const platform::IniFile ini = config::ChamberIni(station_.context().folders);
  // The window starts from the schedule stored in chamber.ini. Add Program first browses in the
  // folder of the station's last chamber test.
  rows_ = automation::ScheduleList::FromStored(ini);
  lastFolder_ = FolderOf(station_.LastChamberTest());

  list_ = new QListWidget(this);
  status_ = new QLabel(this);
  auto* buttons = new QGridLayout;
  struct Button {
    const char* text;
    void (CShakerTestSchedule::*slot)();
  } const defs[] = {
      {"Add Program", &CShakerTestSchedule::AddProgram}, {"Add Loop", &CShakerTestSchedule::AddLoop},
      {"Delete Program", &CShakerTestSchedule::DeleteProgram}, {"Delete All", &CShakerTestSchedule::DeleteAll},
      {"Move Up", &CShakerTestSchedule::MoveUp}, {"Move Down", &CShakerTestSchedule::MoveDown},
      {"Run Schedule", &CShakerTestSchedule::RunSchedule}, {"Save As...", &CShakerTestSchedule::SaveAs},
      {"Load...", &CShakerTestSchedule::Load}, {"Close", &CShakerTestSchedule::CloseStoring},
  };
  // Button i goes to grid row i / 2, column i % 2, so the ten buttons fill rows 0 to 4 and Cancel,
  // at i = 10, starts row 5. Each object name equals its caption, so a test can find the button by
  // name.
  int i = 0;
  for (const Button& b : defs) {
    auto* button = new QPushButton(b.text, this);
    button->setObjectName(b.text);
    connect(button, &QPushButton::clicked, this, b.slot);
    buttons->addWidget(button, i / 2, i % 2);
    ++i;
  }
  auto* cancel = new QPushButton("Cancel", this);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(cancel, i / 2, i % 2);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addWidget(status_);
  layout->addLayout(buttons);
  resize(560, 420);

  // No row is selected at first. The status is filled at once so the label is not empty until the
  // first five-second tick.
  Show(-1);
  RefreshStatus();
  connect(&statusTimer_, &QTimer::timeout, this, &CShakerTestSchedule::RefreshStatus);
  statusTimer_.start(kStatusRefreshMs);
}

QString CShakerTestSchedule::statusText() const { return status_->text(); }

// Without a security object every command is permitted; otherwise RequireShiftHead decides.
bool CShakerTestSchedule::Allowed() { return !security_ || security_->RequireShiftHead(); }

int CShakerTestSchedule::Selected() const { return list_->currentRow(); }

void CShakerTestSchedule::Show(int select) {
  list_->clear();
  for (const std::string& row : rows_.rows()) list_->addItem(Text(row));
  list_->setCurrentRow(select);
}

void CShakerTestSchedule::RefreshStatus() {
  status_->setText(Text(automation::ScheduleStatusText(station_.scheduleFlags())));
}

void CShakerTestSchedule::AddProgram() {
  if (!Allowed()) return;
  platform::FileChoice choice;
  choice.title = "Add Program";
  choice.filter = "Chamber Profiles (*.qcp)|*.qcp||";
  choice.defaultExtension = "qcp";
  choice.initialPath = lastFolder_;
  // The chosen file's folder becomes the start of the next browse. The insertion point comes from
  // the selection (-1 when no row is selected), and ScheduleList returns the row to select.
  const auto file = prompt_.ChooseFile(choice);
  if (!file) return;
  lastFolder_ = FolderOf(*file);
  Show(rows_.AddProgram(Selected(), *file));
}

void CShakerTestSchedule::AddLoop() {
  if (!Allowed()) return;
  // The loop dialog is pre-filled from the selected row. Cancelling it leaves the list unchanged.
  const auto [count, target] = rows_.LoopFields(Selected());
  CScheduleLoop loop(count, target, this);
  if (loop.exec() != QDialog::Accepted) return;
  Show(rows_.AddLoop(Selected(), loop.count(), loop.target()));
}

void CShakerTestSchedule::DeleteProgram() {
  if (!Allowed()) return;
  Show(rows_.Delete(Selected()));
}

void CShakerTestSchedule::DeleteAll() {
  if (!Allowed()) return;
  if (prompt_.Show("This will remove all tests from the list.  Are you sure?", "Notice", platform::Buttons::OkCancel,
                   platform::Icon::Question) != platform::Answer::Ok) {
    return;
  }
  rows_.Clear();
  Show(-1);
}

void CShakerTestSchedule::MoveUp() {
  if (!Allowed()) return;
  Show(rows_.MoveUp(Selected()));
}

void CShakerTestSchedule::MoveDown() {
  if (!Allowed()) return;
  Show(rows_.MoveDown(Selected()));
}

bool CShakerTestSchedule::Store() {
  // On failure the user is told, and the false result stops the caller from running or closing.
  if (rows_.Store(config::ChamberIni(station_.context().folders))) return true;
  prompt_.Show("The test schedule could not be saved in chamber.ini.", "Error", platform::Buttons::Ok,
               platform::Icon::Error);
  return false;
}

void CShakerTestSchedule::RunSchedule() {
  // Storing first makes the run use the list as it is shown. The selected row, or -1, goes to the
  // run.
  if (!Store()) return;
  automation::RunScheduleFromWindow(station_, prompt_, Selected());
  RefreshStatus();
}

platform::FileChoice CShakerTestSchedule::ScheduleFileChoice(bool save, const char* title) const {
  platform::FileChoice choice;
  choice.save = save;
  choice.title = title;
  choice.filter = kScheduleFilter;
  choice.defaultExtension = "qtl";
  // Both Save As and Load start in the Profiles folder under the data folder.
  choice.initialPath = station_.context().folders.data + "Profiles/";
  return choice;
}

void CShakerTestSchedule::SaveAs() {
  if (!Allowed() || rows_.empty()) return;
  const auto file = prompt_.ChooseFile(ScheduleFileChoice(true, "Save As"));
  if (!file) return;
  std::string error;
  // The .qtl text is written atomically. A failure is logged and shown; success gives no message.
  if (!platform::WriteFileAtomically(*file, automation::ScheduleFileText(rows_.rows()), &error)) {
    platform::LogError("the test schedule " + *file + " could not be saved: " + error);
    prompt_.Show("Unable to save the file " + *file + ".\n" + error, "Error", platform::Buttons::Ok,
                 platform::Icon::Error);
  }
}

void CShakerTestSchedule::Load() {
  const auto file = prompt_.ChooseFile(ScheduleFileChoice(false, "Load"));
  if (!file) return;
  const auto bytes = automation::ReadScheduleFile(*file);
  if (!bytes) {
    prompt_.Show("Unable to open the specified file.\nPlease try another file name.", "File Message",
                 platform::Buttons::Ok, platform::Icon::Error);
    return;
  }
  // The loaded rows replace the list in memory only; chamber.ini keeps the old schedule until Run
  // Schedule or Close stores it. The station's test schedule is reset before the status is read
  // again.
  rows_ = automation::ScheduleList(automation::ParseScheduleLines(*bytes, false));
  station_.testSchedule().Reset();
  Show(-1);
  RefreshStatus();
}

void CShakerTestSchedule::CloseStoring() {
  // If chamber.ini cannot be written, the window stays open with its edits. Otherwise the timer
  // stops before the dialog closes.
  if (!Store()) return;
  statusTimer_.stop();
  accept();
}

}  // namespace kelvora::ui
