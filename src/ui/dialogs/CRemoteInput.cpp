/*
 * Edits the remote start/stop switch, the remote test-selection switch and the path of each remote
 * test, all read from the ini file once when the widget is built. Any user edit or browsed file
 * sets changed_. Apply writes the switches and every path back and reports a failed write. The I/O
 * Check button stays disabled until SetIoCheck supplies a window opener.
 */
#include "ui/dialogs/CRemoteInput.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "platform/Text.h"

namespace kelvora::ui {
namespace {

QComboBox* Switch(bool on, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->addItems({"Disabled", "Enabled"});
  // Index 1 is Enabled; Apply reads each switch back by that index.
  box->setCurrentIndex(on ? 1 : 0);
  return box;
}

// Paths use the local 8-bit encoding, and Browse and Apply convert back with toLocal8Bit.
QString Text(const std::string& s) { return QString::fromLocal8Bit(s.data(), static_cast<int>(s.size())); }

}  // namespace

CRemoteInput::CRemoteInput(std::string iniPath, platform::Prompt& prompt, std::function<std::string()> startPath,
                           QWidget* parent)
    : QWidget(parent), iniPath_(std::move(iniPath)), prompt_(prompt), startPath_(std::move(startPath)) {
  const platform::IniFile ini(iniPath_);
  const automation::RemoteSettings settings = automation::ReadRemoteSettings(ini);
  startStop_ = Switch(settings.remoteInput, this);
  selection_ = Switch(settings.remoteTestSelection, this);
  auto* form = new QFormLayout;
  form->addRow("Remote Start/Stop", startStop_);
  form->addRow("Remote Selection", selection_);
  const auto mark = [this] { changed_ = true; };
  connect(startStop_, &QComboBox::currentIndexChanged, this, mark);
  connect(selection_, &QComboBox::currentIndexChanged, this, mark);

  auto* grid = new QGridLayout;
  for (int n = 0; n < automation::kRemoteTestCount; ++n) {
    paths_[n] = new QLineEdit(Text(automation::RemoteTestPath(ini, n)), this);
    connect(paths_[n], &QLineEdit::textEdited, this, mark);
    auto* browse = new QPushButton("Browse", this);
    connect(browse, &QPushButton::clicked, this, [this, n] { Browse(n); });
    // Rows are labelled from 0, matching the index passed to RemoteTestPath and Browse.
    grid->addWidget(new QLabel(QString::number(n), this), n, 0);
    grid->addWidget(paths_[n], n, 1);
    grid->addWidget(browse, n, 2);
  }
  // The inputs' wiring is checked in the measurement device's I/O check window.
  ioCheck_ = new QPushButton("I/O Check", this);
  ioCheck_->setObjectName("ioCheck");
  ioCheck_->setEnabled(false);
  connect(ioCheck_, &QPushButton::clicked, this, [this] {
    if (ioCheckWindow_) ioCheckWindow_(this);
  });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(grid);
  layout->addWidget(ioCheck_, 0, Qt::AlignLeft);
}

void CRemoteInput::SetIoCheck(std::function<void(QWidget*)> openWindow) {
  ioCheckWindow_ = std::move(openWindow);
  // An empty function disables the button again.
  ioCheck_->setEnabled(static_cast<bool>(ioCheckWindow_));
}

void CRemoteInput::Browse(int number) {
  platform::FileChoice choice;
  choice.title = platform::FormatC("Select Remote Test #%d", number);
  choice.filter = "Chamber Profiles (*.qcp)|*.qcp||";
  choice.defaultExtension = "qcp";
  const std::string field = paths_[number]->text().toLocal8Bit().toStdString();
  // A field longer than four characters is used as the start: "a.qcp" is used, while ".qcp" falls
  // back to startPath_, or to an empty path when no hook was given.
  choice.initialPath = field.size() > 4 ? field : (startPath_ ? startPath_() : std::string());
  // When no file is chosen, the field and changed_ are left untouched.
  if (const auto file = prompt_.ChooseFile(choice)) {
    paths_[number]->setText(Text(*file));
    changed_ = true;
  }
}

bool CRemoteInput::Apply() {
  if (!changed_) return false;
  const platform::IniFile ini(iniPath_);
  automation::RemoteSettings settings;
  settings.remoteInput = startStop_->currentIndex() == 1;
  settings.remoteTestSelection = selection_->currentIndex() == 1;
  bool written = automation::WriteRemoteSwitches(ini, settings);
  for (int n = 0; n < automation::kRemoteTestCount; ++n) {
    // The write comes before "&& written", so every path is attempted even after an earlier
    // failure.
    written = automation::WriteRemoteTestPath(ini, n, paths_[n]->text().toLocal8Bit().toStdString()) && written;
  }
  if (!written) {
    prompt_.Show("The remote settings could not be saved in " + iniPath_ + ".", "Error", platform::Buttons::Ok,
                 platform::Icon::Error);
    // changed_ stays set on failure, so a later Apply tries again.
    return false;
  }
  changed_ = false;
  return true;
}

}  // namespace kelvora::ui
