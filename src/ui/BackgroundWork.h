#pragma once
// Slow work (a data export, a picture file) on a worker thread behind a progress window:
// the program goes on drawing, ticking and running the test meanwhile, and the operator
// may cancel. The work must not touch widgets or the live document: give it copies.
#include <QString>
#include <atomic>
#include <functional>
#include <string>

class QWidget;

namespace kelvora::ui {

// What the work and the window share; every field is atomic.
class WorkProgress {
 public:
  // How far the work has come (0 to 1); false once the operator has cancelled. At 1 the
  // window stops offering Cancel: the work is writing its result.
  bool Report(double fraction);
  bool Cancelled() const { return cancelled_.load(); }
  void Cancel() { cancelled_.store(true); }
  double Fraction() const { return fraction_.load(); }

 private:
  std::atomic<double> fraction_{0.0};
  std::atomic<bool> cancelled_{false};
};

struct WorkOutcome {
  enum Status { Done, Cancelled, Failed } status = Done;
  std::string error;   // why it failed
};

using BackgroundWork = std::function<WorkOutcome(WorkProgress&)>;

// Runs `work` on a new thread and shows `label` with its progress in a window modal to
// `parent` until it ends; events go on being served. An exception the work throws comes
// back as a failure with its text.
WorkOutcome RunWithProgress(QWidget* parent, const QString& label, const BackgroundWork& work);

}  // namespace kelvora::ui
