/*
 * Starts and stops the application. Arguments are parsed into StartOptions. InitInstance then does
 * one of three things: runs an unattended print job and returns false; hands the command line to
 * an already running instance; or loads settings, builds the prompt, dispatcher, security and main
 * frame, and shows the frame. An injected clock, prompt, power bus or report launcher replaces the
 * built-in one, and owned replacements live in unique_ptr members. A screenshot option drives the
 * window into a fixed layout, starts a run, and later saves a picture and exits.
 */
#include "ui/ControlApp.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <filesystem>

#include "chamber/ChamberDoc.h"
#include "chamber/RunEngine.h"
#include "config/WindowPlacement.h"
#include "output/CreateReport.h"
#include "output/ReportLauncher.h"
#include "output/ShippedTemplates.h"
#include "platform/Log.h"
#include "platform/MachineStore.h"
#include "platform/Prompt.h"
#include "platform/ScaledClock.h"
#include "platform/StandardFolders.h"
#include "platform/Text.h"
#include "security/Security.h"
#include "station/CommandLine.h"
#include "station/StarterProfile.h"
#include "station/StartupChecks.h"
#include "ui/FrameWindows.h"
#include "ui/MainFrame.h"
#include "ui/PasswordDialog.h"
#include "ui/PowerEvents.h"
#include "ui/QtDispatcher.h"
#include "ui/QtPrompt.h"
#include "ui/SingleInstance.h"
#include "ui/Splash.h"
#include "ui/report/QtReportGraphs.h"

namespace kelvora::ui {
namespace {

constexpr int kPrintWaitSeconds = 60;   // the spooler is asked once a second this long

}  // namespace

// A known option that takes a value uses the next argument only if one exists; otherwise it is
// kept, like any unknown argument, for the command line. Arguments containing a space are
// re-quoted so the rejoined string keeps each as one word. For example, --no-splash and "My
// Test.qcp" give splash false and a command line of the quoted file name.
StartOptions ParseArguments(const QStringList& arguments) {
  StartOptions options;
  QStringList rest;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& a = arguments[i];
    const bool hasValue = i + 1 < arguments.size();
    if (a == "--data-path" && hasValue) {
      options.dataPath = QFile::encodeName(arguments[++i]).toStdString();
    } else if (a == "--time-scale" && hasValue) {
      // Non-numeric text reads as 0, so zero, negative or unreadable scales all become 0.001.
      options.timeScale = std::max(0.001, arguments[++i].toDouble());
    } else if (a == "--screenshot" && hasValue) {
      options.screenshot = arguments[++i];
    } else if (a == "--screenshot-delay" && hasValue) {
      // Non-numeric text gives 0; a negative delay is clamped to 0 when the screenshot timer is
      // set.
      options.screenshotDelayMs = arguments[++i].toInt();
    } else if (a == "--instance-name" && hasValue) {
      options.instanceName = arguments[++i];
    } else if (a == "--new-instance") {
      options.singleInstance = false;
    } else if (a == "--no-splash") {
      options.splash = false;
    } else {
      rest << (a.contains(' ') ? '"' + a + '"' : a);
    }
  }
  options.commandLine = QFile::encodeName(rest.join(' ')).toStdString();
  return options;
}

CControlApp::CControlApp(StartOptions options, AppServices services)
    : options_(std::move(options)), services_(services) {}

// The frame is destroyed before the security object whose pointer it was given through the frame
// context.
CControlApp::~CControlApp() {
  frame_.reset();
  security_.reset();
}

// Must run before anything reads loaded_ or clock_. A failure to create the data folder is
// swallowed through ec.
void CControlApp::LoadSettings() {
  machine_ = std::make_unique<platform::MachineStore>(platform::MachineStore::DefaultFile());
  loaded_ = config::LoadGlobalSettings(*machine_, platform::StateFolder(), options_.dataPath);
  std::error_code ec;
  std::filesystem::create_directories(loaded_.folders.data, ec);
  output::InstallReportTemplates(loaded_.folders.data);
  if (services_.clock) {
    clock_ = services_.clock;
  } else {
    // The owned clock runs at the --time-scale factor; an injected clock ignores that option.
    ownClock_ = std::make_unique<platform::ScaledClock>(options_.timeScale);
    clock_ = ownClock_.get();
  }
}

bool CControlApp::InitInstance() {
  const std::string& commandLine = options_.commandLine;
  const QString appName = "Kelvora";
  // Print mode runs before the single-instance check and returns false so no window or event loop
  // follows; the exit code reflects whether the report succeeded.
  if (station::IsPrintModeCommandLine(commandLine)) {
    LoadSettings();
    exitCode_ = RunPrintMode() ? 0 : 1;
    return false;
  }
  if (options_.singleInstance) {
    const QString name = options_.instanceName.isEmpty() ? SingleInstance::DefaultName() : options_.instanceName;
    // If a running instance accepts the handed-over command line, this start ends with code 0 and
    // opens no window.
    if (SingleInstance::HandOver(name, QFile::decodeName(QByteArray::fromStdString(commandLine)))) {
      exitCode_ = 0;   // the running instance took over
      return false;
    }
    instance_ = std::make_unique<SingleInstance>();
    // A failed listen is only logged, and the start continues as a normal instance.
    if (!instance_->Listen(name)) platform::LogWarning("no other start can reach this instance");
  }
  LoadSettings();
  const platform::IniFile ini = config::ChamberIni(loaded_.folders);
  station::ApplyFreshMachineDefaults(loaded_.folders);

  if (services_.prompt) {
    prompt_ = services_.prompt;
  } else {
    // qtPrompt_ keeps a typed pointer to the owned prompt so its parent can be set once the frame
    // exists; with an injected prompt it stays null.
    auto qt = std::make_unique<QtPrompt>(QString::fromStdString(loaded_.settings.applicationName), machine_.get());
    qtPrompt_ = qt.get();
    ownPrompt_ = std::move(qt);
    prompt_ = ownPrompt_.get();
  }
  // Startup problems are reported before the frame exists, so a Qt prompt has no parent window
  // yet.
  station::ReportStartupProblems(loaded_, machine_->file(), *prompt_);
  dispatcher_ = std::make_unique<QtDispatcher>();
  security_ = std::make_unique<security::Security>(ini, *prompt_);

  FrameContext context;
  context.folders = loaded_.folders;
  context.settings = loaded_.settings;
  context.machine = machine_.get();
  context.prompt = prompt_;
  context.clock = clock_;
  context.dispatcher = dispatcher_.get();
  context.security = security_.get();
  context.userSettingsFile = QFile::decodeName(
      (machine_->file().parent_path() / "kelvora-ui.ini").string().c_str());
  context.randomSeed = services_.randomSeed;
  context.reportLauncher = services_.reportLauncher;
  // The frame is built after the dispatcher and security, because the context hands it pointers to
  // both.
  frame_ = std::make_unique<CMainFrame>(context, StandardFrameWindows(context));
  if (qtPrompt_) qtPrompt_->SetParent(frame_.get());
  // Security gets its password entry only now, since the entry is made for the frame window.
  security_->SetPasswordEntry(MakePasswordEntry(frame_.get()));
  if (instance_) {
    // A raise request from a second start restores a minimized window and brings it to the front.
    connect(instance_.get(), &SingleInstance::raiseRequested, frame_.get(), [this] {
      if (frame_->isMinimized()) frame_->showNormal();
      frame_->raise();
      frame_->activateWindow();
    });
    connect(instance_.get(), &SingleInstance::commandLineReceived, frame_.get(), &CMainFrame::HandOverReceived);
  }

  power_ = std::make_unique<PowerEvents>(services_.powerBus ? *services_.powerBus : PowerEvents::SystemBus(),
                                         QString::fromStdString(loaded_.settings.applicationName));
  connect(power_.get(), &PowerEvents::suspending, frame_.get(), &CMainFrame::OnSystemSuspend);
  connect(power_.get(), &PowerEvents::resumed, frame_.get(), &CMainFrame::OnSystemResume);

  // Saved placement bytes that fail to parse leave the frame at whatever size it already has; the
  // first-start size applies only when the value is missing.
  if (const auto bytes = machine_->GetBinary("", "WindowPlacement")) {
    if (const auto placement = config::ParseWindowPlacement(*bytes)) frame_->ApplyPlacement(*placement);
  } else {
    // First start: a comfortable size, but never larger than the screen (a laptop at
    // 1.5 times scaling has little more than 1200 by 700 to give).
    QSize size(1200, 800);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      // For example, an available area of 1280 by 720 scaled by 0.95 is 1216 by 684, so the window
      // becomes 1200 by 684.
      size = size.boundedTo(screen->availableGeometry().size() * 0.95);
    }
    frame_->resize(size);
  }
  frame_->show();

  std::string saved;
  // A file to open is kept in saved until the main timer runs. A chamber test argument is stored
  // under "Last Chamber Test", and an invalid profile is ignored with a notice.
  switch (station::ClassifyStartupCommandLine(commandLine)) {
    case station::StartupCommandLine::None: break;
    case station::StartupCommandLine::OpenAfterStartup: saved = commandLine; break;
    case station::StartupCommandLine::LastChamberTest:
      ini.WriteString("System Startup", "Last Chamber Test", commandLine);
      break;
    case station::StartupCommandLine::InvalidProfile:
      prompt_->Show("Invalid command line parameter was ignored", "Notice", platform::Buttons::Ok,
                    platform::Icon::None, true);
      break;
  }

  const int lastTest = ini.GetInt("System Startup", "Last Test", CMainFrame::kTestKindChamber);
  // Falls back to the chamber test when the last test kind cannot be selected. If that fails too,
  // the frame is destroyed and the start fails with code 1.
  if (!frame_->SelectTest(lastTest, {}) && !frame_->SelectTest(CMainFrame::kTestKindChamber, {})) {
    frame_.reset();
    exitCode_ = 1;
    return false;
  }
  // No splash while taking a screenshot. Closing the splash repaints the frame.
  if (options_.splash && options_.screenshot.isEmpty()) {
    if (CSplashWnd* splash = CSplashWnd::ShowSplash(QString::fromStdString(loaded_.folders.program))) {
      connect(splash, &CSplashWnd::closed, frame_.get(), qOverload<>(&QWidget::update));
    }
  }
  frame_->StartMainTimer();
  if (!saved.empty()) frame_->OpenCommandLineFiles(saved);
  if (!options_.screenshot.isEmpty()) {
    // The layout steps run 500 ms after start, and the screenshot follows screenshotDelayMs later.
    QTimer::singleShot(500, frame_.get(), [this] {
      // A fresh data folder opens temperature and humidity graphs by itself.
      while (frame_->mdiArea()->subWindowList().size() < 2) frame_->command(Command::NewGraph)->trigger();
      // Measurement bars shown float over the graphs: docked beside them in a window as
      // large as the screen, they take the big display's place in the picture.
      bool bars = false;
      // Checks the frame's first five extra bars and docks each one that is showing.
      for (int i = 0; i < 5; ++i) {
        if (QDockWidget* bar = frame_->extraBar(i); bar->isVisible()) {
          bar->setFloating(false);
          bars = true;
        }
      }
      if (bars && QGuiApplication::primaryScreen()) {
        frame_->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        QCoreApplication::processEvents();   // the graph area takes its new size first
      }
      frame_->StackGraphWindows();   // graphs read best wide
      // The big display opens only when no bar was docked and it is not already open.
      if (!bars && !frame_->bigDisplay()) frame_->command(Command::BigDisplay)->trigger();
      frame_->command(Command::RunTest)->trigger();
    });
    QTimer::singleShot(500 + std::max(0, options_.screenshotDelayMs), this, &CControlApp::TakeScreenshot);
  }
  return true;
}

// Grabs the whole screen, or the frame's own rendering on the offscreen platform or when the grab
// is empty. A failed save logs and sets exit code 1. The test is then stopped and the application
// exits with exitCode_.
void CControlApp::TakeScreenshot() {
  QPixmap picture;
  if (QScreen* screen = QGuiApplication::primaryScreen(); screen && QGuiApplication::platformName() != "offscreen") {
    picture = screen->grabWindow(0);
  }
  if (picture.isNull()) picture = frame_->grab();
  if (!picture.save(options_.screenshot, "PNG")) {
    platform::LogError("could not save the screenshot to " + options_.screenshot.toStdString());
    exitCode_ = 1;
  }
  frame_->command(Command::StopTest)->trigger();
  frame_->close();
  QCoreApplication::exit(exitCode_);
}

void CControlApp::ExitInstance() {
  // Placement is saved while the frame still exists, then the power events go before the frame and
  // the single-instance listener.
  if (frame_) frame_->SaveWindowPlacement();
  power_.reset();   // the sleep locks go with the window
  frame_.reset();
  instance_.reset();
}

// Unattended printing: it picks a prompt (the injected one, standard error on the offscreen
// platform, otherwise a Qt prompt), opens the file named on the command line, and fills a template
// chosen by the file's extension.
bool CControlApp::RunPrintMode() {
  // Unattended: with no display the messages go to the error output.
  platform::StderrPrompt stderrPrompt;
  // Both fallback prompts are locals declared before any use, so they outlive every call made
  // through prompt.
  std::unique_ptr<QtPrompt> qt;
  platform::Prompt* prompt = services_.prompt;
  if (!prompt) {
    if (QGuiApplication::platformName() == "offscreen") {
      prompt = &stderrPrompt;
    } else {
      qt = std::make_unique<QtPrompt>(QString::fromStdString(loaded_.settings.applicationName), machine_.get());
      prompt = qt.get();
    }
  }
  const station::PrintRequest request = station::ParsePrintCommandLine(options_.commandLine);
  if (station::IsUnsupportedProfileKind(request.file)) {
    prompt->Show("Unrecognized file type.  Aborting...", loaded_.settings.applicationName, platform::Buttons::Ok,
                 platform::Icon::None, true);
    return false;
  }
  chamber::ChamberDocContext context;
  context.prompt = prompt;
  context.folders = loaded_.folders;
  context.units = loaded_.settings.units;
  auto doc = chamber::CreateChamberDoc(context);
  if (!doc || !doc->OpenFile(request.file, false)) {
    prompt->Notice("Unable to open the specified file.\n" + request.file);
    return false;
  }
  // A .qcp file, compared without case, uses the test specification template; any other file uses
  // the test report template.
  const bool profile = platform::EqualsNoCase(std::filesystem::path(request.file).extension().string(), ".qcp");
  const std::string templ = output::ChamberTemplateFolder(loaded_.folders.data) +
                            (profile ? "Test Specification.rtf" : "Test Report.rtf");

  output::SystemReportLauncher systemLauncher;
  output::ReportLauncher* launcher = services_.reportLauncher ? services_.reportLauncher : &systemLauncher;
  QtReportGraphs graphs(*doc, GraphEnvironmentFrom(loaded_.settings));
  output::ReportEnvironment env;
  env.prompt = prompt;
  env.launcher = launcher;
  env.graphs = &graphs;
  env.dataFolder = loaded_.folders.data;
  // Mode 1 prints; any other mode creates the report and opens it.
  const output::ReportMode mode = request.mode == 1 ? output::ReportMode::Print : output::ReportMode::CreateAndOpen;
  const output::ReportOutcome outcome =
      output::CreateReport(output::MakeReportSource(*doc, request.file, loaded_.settings.vendor), {}, templ, mode, env);
  if (!outcome.written || !outcome.launched) return false;
  // A spooler that is still busy after the wait only logs a warning, and the run still counts as a
  // success.
  if (mode == output::ReportMode::Print && !launcher->WaitForPrinting(kPrintWaitSeconds)) {
    platform::LogWarning("print mode: the printer still had the report after " + std::to_string(kPrintWaitSeconds) +
                         " s; it stays queued");
  }
  return true;
}

}  // namespace kelvora::ui
