// Slow work behind a progress window: the user-interface thread goes on serving events,
// Cancel reaches the work, and a failure comes back with its reason.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "QtTestApp.h"
#include "ui/BackgroundWork.h"

namespace kelvora::ui {
namespace {

using namespace std::chrono_literals;

class BackgroundWorkTest : public ::testing::Test {
 protected:
  BackgroundWorkTest() {
    kelvora::testing::TestApplication();
    parent = std::make_unique<QWidget>();
  }

  // Waits on the worker, up to a generous limit, for what only the UI thread can do.
  static bool WaitFor(const std::atomic<bool>& flag) {
    for (int i = 0; i < 20000 && !flag.load(); ++i) std::this_thread::sleep_for(1ms);
    return flag.load();
  }

  std::unique_ptr<QWidget> parent;
};

TEST_F(BackgroundWorkTest, TheUserInterfaceThreadServesEventsWhileTheWorkRuns) {
  // The work ends only once a timer of the UI thread has fired: work run on that thread
  // would wait in vain and fail.
  std::atomic<bool> ticked{false};
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ticked = true; });
  tick.start(10);
  std::atomic<int> workThreadIsUi{-1};
  const WorkOutcome outcome = RunWithProgress(parent.get(), "Working...", [&](WorkProgress& progress) {
    workThreadIsUi = QThread::currentThread() == qApp->thread() ? 1 : 0;
    progress.Report(0.5);
    return WaitFor(ticked) ? WorkOutcome{} : WorkOutcome{WorkOutcome::Failed, "no event served"};
  });
  EXPECT_EQ(outcome.status, WorkOutcome::Done) << outcome.error;
  EXPECT_EQ(workThreadIsUi.load(), 0);
}

TEST_F(BackgroundWorkTest, CancelInTheProgressWindowStopsTheWork) {
  // The operator presses Cancel as soon as the window is there.
  QTimer press;
  QObject::connect(&press, &QTimer::timeout, [&] {
    if (auto* dialog = parent->findChild<QProgressDialog*>()) dialog->cancel();
  });
  press.start(5);
  bool sawCancel = false;
  const WorkOutcome outcome = RunWithProgress(parent.get(), "Working...", [&](WorkProgress& progress) {
    for (int i = 0; i < 20000; ++i) {
      if (!progress.Report(0.001 * (i % 1000))) {
        sawCancel = true;
        return WorkOutcome{WorkOutcome::Cancelled, {}};
      }
      std::this_thread::sleep_for(1ms);
    }
    return WorkOutcome{};
  });
  EXPECT_TRUE(sawCancel);
  EXPECT_EQ(outcome.status, WorkOutcome::Cancelled);
}

TEST_F(BackgroundWorkTest, AnExceptionComesBackAsAFailure) {
  const WorkOutcome outcome = RunWithProgress(parent.get(), "Working...", [](WorkProgress&) -> WorkOutcome {
    throw std::runtime_error("disk on fire");
  });
  EXPECT_EQ(outcome.status, WorkOutcome::Failed);
  EXPECT_EQ(outcome.error, "disk on fire");
}

}  // namespace
}  // namespace kelvora::ui
