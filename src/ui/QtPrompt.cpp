/*
 * Implements the core's Prompt with Qt. Message boxes map the core's button sets, icons and
 * answers onto QMessageBox; notices open a CNoticeMessage and return at once; file choices go
 * through Qt's own QFileDialog. Core text arrives as Windows-1252 and is converted to UTF-8, while
 * paths travel as file-system bytes through QFile's name encoding. When a machine store and a
 * recent-folders key are given, the file dialog starts in and lists the remembered folders, and
 * afterwards saves the folder of the chosen file.
 */
#include "ui/QtPrompt.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <vector>

#include "platform/Log.h"
#include "platform/RecentFolders.h"
#include "platform/Text.h"
#include "ui/NoticeMessage.h"

namespace kelvora::ui {
namespace {

QString FromCore(std::string_view text) {
  return QString::fromStdString(platform::Cp1252ToUtf8(text));
}

// Paths are file-system bytes, not Windows-1252, so QFile decodes them instead of FromCore.
QString FromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

QMessageBox::StandardButtons ButtonsFor(platform::Buttons buttons) {
  using B = platform::Buttons;
  switch (buttons) {
    case B::Ok: return QMessageBox::Ok;
    case B::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case B::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case B::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case B::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    case B::AbortRetryIgnore: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
  }
  // A value outside the listed cases gets a lone OK button.
  return QMessageBox::Ok;
}

QMessageBox::Icon IconFor(platform::Icon icon) {
  switch (icon) {
    case platform::Icon::None: return QMessageBox::NoIcon;
    case platform::Icon::Information: return QMessageBox::Information;
    case platform::Icon::Warning: return QMessageBox::Warning;
    case platform::Icon::Error: return QMessageBox::Critical;
    case platform::Icon::Question: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

platform::Answer AnswerFor(int button, platform::Buttons buttons) {
  switch (button) {
    case QMessageBox::Ok: return platform::Answer::Ok;
    case QMessageBox::Cancel: return platform::Answer::Cancel;
    case QMessageBox::Yes: return platform::Answer::Yes;
    case QMessageBox::No: return platform::Answer::No;
    case QMessageBox::Retry: return platform::Answer::Retry;
    case QMessageBox::Abort: return platform::Answer::Abort;
    case QMessageBox::Ignore: return platform::Answer::Ignore;
    // Any other result is mapped to the SafeDefault answer of the button set that was shown.
    default: return platform::SafeDefault(buttons);   // closed by the window manager
  }
}

}  // namespace

// Reads description and pattern pairs and stops at the first empty field or an unpaired leftover.
// For example, "Text (*.txt)|*.txt;*.log||" gives "Text (*.txt *.log)", and the trailing empty
// pair ends the loop.
QString QtFileFilter(std::string_view filter) {
  const QStringList parts = FromCore(filter).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    const QString patterns = parts[i + 1].trimmed();
    if (description.isEmpty() || patterns.isEmpty()) break;
    // Qt reads the patterns from the parentheses; drop any the description carries.
    const qsizetype open = description.indexOf('(');
    // Only a parenthesis after the first character is cut, so a description that starts with "("
    // keeps it.
    if (open > 0) description = description.left(open).trimmed();
    filters << description + " (" + QString(patterns).replace(';', ' ') + ")";
  }
  return filters.join(";;");
}

QtPrompt::QtPrompt(QString applicationName, const platform::MachineStore* machine, QWidget* parent)
    : applicationName_(std::move(applicationName)), machine_(machine), parent_(parent) {}

platform::Answer QtPrompt::Ask(const platform::Message& message) {
  QMessageBox box(IconFor(message.icon),
                  message.caption.empty() ? applicationName_ : FromCore(message.caption),
                  FromCore(message.text), ButtonsFor(message.buttons), parent_.data());
  // The topmost flag is the only window flag the message can change.
  if (message.topmost) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  return AnswerFor(box.exec(), message.buttons);
}

void QtPrompt::Notice(const std::string& text) {
  // The notice deletes itself when closed, so it is neither kept nor deleted here.
  auto* notice = new CNoticeMessage(FromCore(text), applicationName_, parent_.data());
  notice->show();
}

std::optional<std::string> QtPrompt::ChooseFile(const platform::FileChoice& choice) {
  std::optional<platform::ChosenFile> chosen = ChooseFileAndFilter(choice);
  if (!chosen) return std::nullopt;
  return chosen->path;
}

std::optional<platform::ChosenFile> QtPrompt::ChooseFileAndFilter(const platform::FileChoice& choice) {
  std::optional<platform::RecentFolders> recent;
  // Recent folders are used only when both a machine store and a key are given; otherwise the
  // folder list stays empty.
  if (machine_ && !choice.recentFolders.empty()) recent.emplace(*machine_, choice.recentFolders);
  const std::vector<std::string> folders = recent ? recent->Offered() : std::vector<std::string>();
  // Without a starting point the dialog opens where this purpose's last file was.
  std::string start = choice.initialPath;
  // An explicit initial path takes precedence over the remembered folder.
  if (start.empty() && !folders.empty()) start = folders.front();

  QFileDialog dialog(parent_.data(), FromCore(choice.title), FromPath(start), QtFileFilter(choice.filter));
  // Qt's own dialog on every desktop: the platform's may not show the recent folders.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(choice.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(choice.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!choice.defaultExtension.empty()) dialog.setDefaultSuffix(FromCore(choice.defaultExtension));
  // The "Look in" box lists its history under "Recent Places", the last entry first.
  QStringList history;
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) history << FromPath(*it);
  dialog.setHistory(history);
  const QStringList filters = dialog.nameFilters();
  // filterIndex is 1-based; 0 or a value past the list leaves the dialog's default filter
  // selected.
  if (choice.filterIndex >= 1 && choice.filterIndex <= filters.size()) {
    dialog.selectNameFilter(filters.at(choice.filterIndex - 1));
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // Paths go to the core as the file system's own bytes.
  const std::string path = QFile::encodeName(dialog.selectedFiles().front()).toStdString();
  // A failed save of the folder is only logged, and the chosen file is still returned.
  if (recent && !recent->RememberFolderOf(path)) {
    platform::LogWarning("the recent folders of \"" + choice.recentFolders + "\" could not be saved");
  }
  // The filter index is returned 1-based as well; a selected filter not found in the list gives
  // indexOf -1, which becomes 0.
  return platform::ChosenFile{path, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1};
}

}  // namespace kelvora::ui
