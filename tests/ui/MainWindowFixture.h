#pragma once
// The desktop program started as a whole, offscreen, on the simulated chamber and a
// virtual clock, for the tests that drive the main window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "QtTestApp.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "support/TempFolder.h"
#include "ui/ControlApp.h"
#include "ui/MainFrame.h"

namespace kelvora::ui {

class MainWindow : public ::testing::Test {
 protected:
  MainWindow() {
    kelvora::testing::TestApplication();
    std::filesystem::create_directories(temp / "home");
    std::filesystem::create_directories(temp / "config");
    std::filesystem::create_directories(temp / "data");
    setenv("HOME", (temp / "home").c_str(), 1);
    setenv("KELVORA_CONFIG_HOME", (temp / "config").c_str(), 1);
  }

  ~MainWindow() override {
    clock.Release();   // the simulated chamber paces itself on this clock
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void Start(const std::string& commandLine = {}) {
    StartOptions options;
    options.dataPath = DataFolder();
    options.singleInstance = false;
    options.splash = false;
    options.commandLine = commandLine;
    app = std::make_unique<CControlApp>(options, AppServices{&prompt, &clock, 7, powerBus, reportLauncher});
    ASSERT_TRUE(app->InitInstance());
    frame = app->mainFrame();
  }

  std::string DataFolder() const { return temp.WithSlash() + "data/"; }
  platform::IniFile Ini() const { return platform::IniFile(DataFolder() + "chamber.ini"); }

  // Main-timer ticks of 100 ms of virtual time, letting the driver's worker answer.
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(std::chrono::milliseconds(100));
      frame->OnTimer();
      QCoreApplication::processEvents();
    }
  }

  // Ticks until `done` holds; generous, so a slow machine only takes longer.
  bool TickUntil(const std::function<bool()>& done) {
    QElapsedTimer real;
    real.start();
    while (!done()) {
      if (real.elapsed() > 20000) return false;
      Ticks(1);
    }
    return true;
  }

  // Runs `action` while the virtual clock moves: a driver's worker paces itself on it,
  // so it stops only while time passes.
  void WithTimeMoving(const std::function<void()>& action) {
    std::atomic<bool> done{false};
    std::thread time([&] {
      while (!done) {
        clock.Advance(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    action();
    done = true;
    time.join();
  }

  test::TempFolder temp;
  platform::VirtualClock clock{platform::Clock::WallTime{} + std::chrono::hours(24 * 365 * 50)};
  platform::RecordingPrompt prompt;
  // No bus unless a test brings its own: the tests never take the real machine's sleep
  // locks.
  QDBusConnection noBus = QDBusConnection::connectToBus(QString("unix:path=/nonexistent/kelvora-test-bus"),
                                                        QString("kelvora-no-bus"));
  const QDBusConnection* powerBus = &noBus;
  output::ReportLauncher* reportLauncher = nullptr;   // null: the desktop's
  std::unique_ptr<CControlApp> app;
  CMainFrame* frame = nullptr;
};

}  // namespace kelvora::ui
