#pragma once
// The application object: decides between the interactive and the print mode, keeps
// one interactive instance per user, reads the settings, builds the main frame, opens
// the chamber test, shows the splash and starts the main timer.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>

#include "config/Settings.h"

namespace kelvora::security { class Security; }
namespace kelvora::platform { class Clock; class MachineStore; class Prompt; }

namespace kelvora::output { class ReportLauncher; }

namespace kelvora::ui {

class CMainFrame;
class PowerEvents;
class QtDispatcher;
class QtPrompt;
class SingleInstance;

struct StartOptions {
  std::string commandLine;           // the files and switches, the program's own options removed
  std::string dataPath;              // --data-path DIR
  double timeScale = 1.0;            // --time-scale N: the clock runs N times real time
  QString screenshot;                // --screenshot FILE: run the simulated test, save a picture, end
  int screenshotDelayMs = 8000;      // --screenshot-delay MS
  QString instanceName;              // the local socket; empty: per user
  bool singleInstance = true;        // --new-instance clears it
  bool splash = true;                // --no-splash clears it
};

// Splits the program's own options from the command line; everything else is joined
// with blanks (names with blanks quoted) into the command line of the file rules.
StartOptions ParseArguments(const QStringList& arguments);

// What tests and tools may hand in instead of the real ones.
struct AppServices {
  platform::Prompt* prompt = nullptr;   // null: Qt dialogs
  platform::Clock* clock = nullptr;     // null: the real clock (scaled by --time-scale)
  unsigned randomSeed = 1;
  const QDBusConnection* powerBus = nullptr;   // null: the system bus
  output::ReportLauncher* reportLauncher = nullptr;   // null: xdg-open and lp
};

class CControlApp : public QObject {
  Q_OBJECT

 public:
  explicit CControlApp(StartOptions options, AppServices services = {});
  ~CControlApp() override;

  // The start-up sequence; false ends the program with exitCode().
  bool InitInstance();
  // Writes the window placement and lets the frame go.
  void ExitInstance();
  int exitCode() const { return exitCode_; }

  CMainFrame* mainFrame() const { return frame_.get(); }
  const config::Folders& folders() const { return loaded_.folders; }
  platform::MachineStore& machine() const { return *machine_; }
  PowerEvents* powerEvents() const { return power_.get(); }

 private:
  bool RunPrintMode();
  void LoadSettings();
  void TakeScreenshot();

  StartOptions options_;
  AppServices services_;
  int exitCode_ = 0;
  std::unique_ptr<platform::MachineStore> machine_;
  config::LoadResult loaded_;
  std::unique_ptr<platform::Prompt> ownPrompt_;
  platform::Prompt* prompt_ = nullptr;
  QtPrompt* qtPrompt_ = nullptr;
  std::unique_ptr<platform::Clock> ownClock_;
  platform::Clock* clock_ = nullptr;
  std::unique_ptr<QtDispatcher> dispatcher_;
  std::unique_ptr<security::Security> security_;
  std::unique_ptr<SingleInstance> instance_;
  std::unique_ptr<CMainFrame> frame_;
  std::unique_ptr<PowerEvents> power_;
};

}  // namespace kelvora::ui
