#include "ui/QtPrompt.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

#include "platform/Text.h"
#include "ui/NoticeMessage.h"

namespace kelvora::ui {
namespace {

QString FromCore(std::string_view text) {
  return QString::fromStdString(platform::Cp1252ToUtf8(text));
}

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
    default: return platform::SafeDefault(buttons);   // closed by the window manager
  }
}

}  // namespace

QString QtFileFilter(std::string_view filter) {
  const QStringList parts = FromCore(filter).split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    const QString patterns = parts[i + 1].trimmed();
    if (description.isEmpty() || patterns.isEmpty()) break;
    // Qt reads the patterns from the parentheses; drop any the description carries.
    const qsizetype open = description.indexOf('(');
    if (open > 0) description = description.left(open).trimmed();
    filters << description + " (" + QString(patterns).replace(';', ' ') + ")";
  }
  return filters.join(";;");
}

QtPrompt::QtPrompt(QString applicationName, QWidget* parent)
    : applicationName_(std::move(applicationName)), parent_(parent) {}

platform::Answer QtPrompt::Ask(const platform::Message& message) {
  QMessageBox box(IconFor(message.icon),
                  message.caption.empty() ? applicationName_ : FromCore(message.caption),
                  FromCore(message.text), ButtonsFor(message.buttons), parent_.data());
  if (message.topmost) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  return AnswerFor(box.exec(), message.buttons);
}

void QtPrompt::Notice(const std::string& text) {
  auto* notice = new CNoticeMessage(FromCore(text), applicationName_, parent_.data());
  notice->show();
}

std::optional<std::string> QtPrompt::ChooseFile(const platform::FileChoice& choice) {
  QFileDialog dialog(parent_.data(), FromCore(choice.title),
                     QFile::decodeName(QByteArray::fromStdString(choice.initialPath)),
                     QtFileFilter(choice.filter));
  dialog.setAcceptMode(choice.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(choice.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!choice.defaultExtension.empty()) dialog.setDefaultSuffix(FromCore(choice.defaultExtension));
  if (const QStringList filters = dialog.nameFilters(); choice.filterIndex > 1 && choice.filterIndex <= filters.size()) {
    dialog.selectNameFilter(filters[choice.filterIndex - 1]);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // Paths go to the core as the file system's own bytes.
  return QFile::encodeName(dialog.selectedFiles().front()).toStdString();
}

}  // namespace kelvora::ui
