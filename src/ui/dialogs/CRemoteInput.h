#pragma once
// The "Remote" page of the configuration sheet: whether the digital inputs start and
// stop tests and pick the test, and the test file of each of the sixteen test numbers.
#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "automation/RemoteSettings.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace kelvora::platform { class Prompt; }

namespace kelvora::ui {

class CRemoteInput : public QWidget {
  Q_OBJECT

 public:
  // `startPath` gives the path a Browse starts from when its field holds none (the
  // open test's, else the last chamber test).
  CRemoteInput(std::string iniPath, platform::Prompt& prompt, std::function<std::string()> startPath,
               QWidget* parent = nullptr);

  // Writes the switches ("%i") and the sixteen paths when something changed; false
  // when nothing changed, or, with a message, when chamber.ini could not be written.
  bool Apply();
  bool changed() const { return changed_; }
  void Browse(int number);
  // What the "I/O Check" button opens (handed this page as the parent); none: disabled.
  void SetIoCheck(std::function<void(QWidget* parent)> openWindow);
  QPushButton* ioCheckButton() const { return ioCheck_; }

  QComboBox* remoteStartStop() const { return startStop_; }
  QComboBox* remoteSelection() const { return selection_; }
  QLineEdit* testPath(int number) const { return paths_[number]; }

 private:
  std::string iniPath_;
  platform::Prompt& prompt_;
  std::function<std::string()> startPath_;
  bool changed_ = false;
  QComboBox* startStop_;
  QComboBox* selection_;
  std::array<QLineEdit*, automation::kRemoteTestCount> paths_{};
  QPushButton* ioCheck_;
  std::function<void(QWidget*)> ioCheckWindow_;
};

}  // namespace kelvora::ui
