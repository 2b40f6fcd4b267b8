// The Data Storage page.
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <climits>

#include "chamber/ChamberDoc.h"
#include "chamber/LiveTest.h"
#include "platform/Prompt.h"
#include "ui/define/DefinePages.h"

namespace kelvora::ui {
namespace {

// Paths move through Qt's local file-name encoding, not through FromCoreText/ToCoreText as the
// note lines do.
QString FromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string ToPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Assigns the value and records whether it differed. changed stays true once set, so a run of
// Stores reports any change among them; T only needs operator==.
template <typename T>
void Store(T& field, T value, bool& changed) {
  changed = changed || !(field == value);
  field = value;
}

}  // namespace

CChamberDefineData::CChamberDefineData(chamber::CChamberDoc& doc, platform::Prompt& prompt, QWidget* parent)
    : DefinePage(doc, prompt, parent) {
  folder_ = new QLineEdit(this);
  folder_->setObjectName("dataFolder");
  auto* browse = new QPushButton("&Browse...", this);
  auto* copy = new QPushButton("Copy from test name", this);
  connect(browse, &QPushButton::clicked, this, &CChamberDefineData::Browse);
  connect(copy, &QPushButton::clicked, this, &CChamberDefineData::CopyFromTestName);
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(folder_, 1);
  folderRow->addWidget(browse);
  folderRow->addWidget(copy);

  auto* save = new QGroupBox("Save data to disk", this);
  every_ = new QCheckBox("every", save);
  minutes_ = new QLineEdit(save);
  minutes_->setMaximumWidth(80);
  afterSegment_ = new QCheckBox("at end of each segment", save);
  afterTest_ = new QCheckBox("at end of test", save);
  afterCompression_ = new QCheckBox("each time data is compressed", save);
  overwrite_ = new QCheckBox("Overwrite Old Data", save);
  auto* everyRow = new QHBoxLayout;
  everyRow->addWidget(every_);
  everyRow->addWidget(minutes_);
  everyRow->addWidget(new QLabel("minutes", save));
  everyRow->addStretch();
  auto* saveLayout = new QVBoxLayout(save);
  saveLayout->addLayout(everyRow);
  for (QCheckBox* box : {afterSegment_, afterTest_, afterCompression_, overwrite_}) saveLayout->addWidget(box);
  // Parented to the page rather than the save group, so it sits outside the box in the layout.
  promptFolder_ = new QCheckBox("Prompt for Data storage directory each time test is run", this);

  auto* notes = new QGroupBox("Graph annotation lines", this);
  auto* notesLayout = new QVBoxLayout(notes);
  // Load and Accept pair notes_ with profileText1..3 by index, so notes_ must not hold more than
  // three edits.
  for (auto& line : notes_) {
    line = new QLineEdit(notes);
    notesLayout->addWidget(line);
  }

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Data storage directory", this));
  layout->addLayout(folderRow);
  layout->addWidget(save);
  layout->addWidget(promptFolder_);
  layout->addWidget(notes);
  layout->addStretch();
  Load();
}

void CChamberDefineData::Load() {
  folder_->setText(FromPath(doc_.dataFolder));
  // The every box follows the flag alone. The minutes field shows whole minutes, so a stored 150
  // seconds shows as 2 and is stored back as 120 on accept.
  every_->setChecked(doc_.saveEveryInterval != 0);
  minutes_->setText(QString::number(doc_.saveIntervalSeconds / 60));
  afterSegment_->setChecked(doc_.saveAfterSegment != 0);
  afterTest_->setChecked(doc_.saveAfterTest != 0);
  afterCompression_->setChecked(doc_.saveAfterCompression != 0);
  overwrite_->setChecked(doc_.overwriteEverySave != 0);
  promptFolder_->setChecked(doc_.promptForDataFile != 0);
  const std::string* texts[] = {&doc_.profileText1, &doc_.profileText2, &doc_.profileText3};
  for (std::size_t i = 0; i < notes_.size(); ++i) notes_[i]->setText(FromCoreText(*texts[i]));
}

bool CChamberDefineData::Accept() {
  // The upper bound INT_MAX/60 keeps minutes*60 inside int. The field is checked even when the
  // every box is cleared.
  const auto minutes = NumberIn(minutes_, "Save data to disk every N minutes", 1, INT_MAX / 60);
  if (!minutes) return false;
  const std::string folder = ToPath(folder_->text().trimmed());
  // Answering No keeps the name: the folder may be on a drive that is not there yet.
  chamber::OfferToCreateDataFolder(folder, prompt_);
  bool changed = false;
  // The document keeps seconds, not minutes.
  Store(doc_.saveIntervalSeconds, static_cast<int>(*minutes) * 60, changed);
  Store(doc_.saveEveryInterval, every_->isChecked() ? 1 : 0, changed);
  Store(doc_.saveAfterSegment, afterSegment_->isChecked() ? 1 : 0, changed);
  Store(doc_.saveAfterTest, afterTest_->isChecked() ? 1 : 0, changed);
  Store(doc_.saveAfterCompression, afterCompression_->isChecked() ? 1 : 0, changed);
  Store(doc_.overwriteEverySave, overwrite_->isChecked() ? 1 : 0, changed);
  Store(doc_.promptForDataFile, promptFolder_->isChecked() ? 1 : 0, changed);
  Store(doc_.dataFolder, folder, changed);
  std::string* texts[] = {&doc_.profileText1, &doc_.profileText2, &doc_.profileText3};
  // Each note line is converted by ToCoreText before it is compared and stored.
  for (std::size_t i = 0; i < notes_.size(); ++i) Store(*texts[i], ToCoreText(notes_[i]->text()), changed);
  if (changed) doc_.SetModified();
  return true;
}

// Uses a file dialog to choose a folder: the user picks or names a file, and only its directory is
// kept.
void CChamberDefineData::Browse() {
  platform::FileChoice choice;
  // A save-style choice: the folder may not hold a data file yet.
  choice.save = true;
  choice.title = "Select directory for data logging";
  choice.filter = "Chamber Data Files (*.qcd)|*.qcd||";
  choice.defaultExtension = "qcd";
  choice.recentFolders = "Data";
  const QString folder = folder_->text().trimmed();
  // Starts in the typed folder with a placeholder file name, e.g. "runs/a" becomes
  // "runs/a/default.qcd"; an empty field gives just "default.qcd".
  choice.initialPath = ToPath(folder.isEmpty() ? QString("default.qcd") : folder + "/default.qcd");
  const auto file = prompt_.ChooseFile(choice);
  // A cancelled dialog leaves the field unchanged.
  if (!file) return;
  folder_->setText(QFileInfo(FromPath(*file)).absolutePath());
}

void CChamberDefineData::CopyFromTestName() {
  // A profile with no path has no name to copy, so the field is left alone.
  if (doc_.profilePath.empty()) return;
  // completeBaseName drops only the last suffix: "a.b.c" gives "a.b".
  const QString name = QFileInfo(FromPath(doc_.profilePath)).completeBaseName();
  // folders.data is joined without adding a separator, so that folder text must already end in
  // one.
  folder_->setText(FromPath(doc_.context().folders.data) + "Data/" + name);
}

}  // namespace kelvora::ui
