#pragma once
// The test-schedule window: edits the list of [Test Schedule], saves and loads ".qtl"
// files and starts the schedule. The list and its rules are the core's ScheduleList;
// the window shows them and asks the questions.
#include <QDialog>
#include <QTimer>

#include "automation/ScheduleList.h"

class QLabel;
class QListWidget;
class QSpinBox;

namespace kelvora::security { class Security; }
namespace kelvora::platform { class Prompt; struct FileChoice; }
namespace kelvora::station { class ChamberStation; }

namespace kelvora::ui {

// "Schedule Loop": the loop's count and target row.
class CScheduleLoop : public QDialog {
  Q_OBJECT

 public:
  CScheduleLoop(int count, int target, QWidget* parent = nullptr);
  int count() const;
  int target() const;

 private:
  QSpinBox* count_;
  QSpinBox* target_;
};

class CShakerTestSchedule : public QDialog {
  Q_OBJECT

 public:
  CShakerTestSchedule(station::ChamberStation& station, platform::Prompt& prompt, security::Security* security,
                      QWidget* parent = nullptr);

  QListWidget* list() const { return list_; }
  QString statusText() const;
  // The buttons' commands (public so a test can press them).
  void AddProgram();
  void AddLoop();
  void DeleteProgram();
  void DeleteAll();
  void MoveUp();
  void MoveDown();
  void RunSchedule();
  void SaveAs();
  void Load();
  void CloseStoring();

 private:
  bool Allowed();
  int Selected() const;
  void Show(int select);
  void RefreshStatus();
  bool Store();
  platform::FileChoice ScheduleFileChoice(bool save, const char* title) const;

  station::ChamberStation& station_;
  platform::Prompt& prompt_;
  security::Security* security_;
  automation::ScheduleList rows_;
  std::string lastFolder_;
  QListWidget* list_;
  QLabel* status_;
  QTimer statusTimer_;
};

}  // namespace kelvora::ui
