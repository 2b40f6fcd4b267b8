#include "ui/BackgroundWork.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>
#include <thread>

namespace kelvora::ui {
namespace {

constexpr int kSteps = 1000;
constexpr int kPollMilliseconds = 50;

}  // namespace

bool WorkProgress::Report(double fraction) {
  fraction_.store(fraction);
  return !Cancelled();
}

WorkOutcome RunWithProgress(QWidget* parent, const QString& label, const BackgroundWork& work) {
  WorkProgress progress;
  WorkOutcome outcome;
  std::atomic<bool> finished{false};
  QEventLoop loop;
  QProgressDialog dialog(label, "Cancel", 0, kSteps, parent);
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setMinimumDuration(400);
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  QObject::connect(&dialog, &QProgressDialog::canceled, [&progress] { progress.Cancel(); });

  std::thread worker([&] {
    try {
      outcome = work(progress);
    } catch (const std::exception& e) {
      outcome = {WorkOutcome::Failed, e.what()};
    } catch (...) {
      outcome = {WorkOutcome::Failed, "unknown error"};
    }
    finished.store(true);
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });

  QTimer poll;
  bool writing = false;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (dialog.wasCanceled()) progress.Cancel();
    const double fraction = progress.Fraction();
    if (fraction >= 1.0 && !writing && !progress.Cancelled()) {
      // Past the point of no return: the result is being written in one piece.
      writing = true;
      dialog.setLabelText(label + "\nWriting the file...");
      dialog.setCancelButtonText(QString());
    }
    dialog.setValue(std::min(kSteps - 1, static_cast<int>(fraction * kSteps)));
  });
  poll.start(kPollMilliseconds);
  // Ends when the work does; also when the application leaves its loops, then the work is
  // told to stop and waited for.
  if (!finished.load()) loop.exec();
  poll.stop();
  if (!finished.load()) progress.Cancel();
  worker.join();
  dialog.reset();
  return outcome;
}

}  // namespace kelvora::ui
