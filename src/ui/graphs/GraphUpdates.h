#pragma once
// When the graphs of a document redraw: new data only marks them stale, and one
// single-shot timer of the update period ("mS Update Time") redraws them all, so many
// records in a period cost one redraw. Pausing holds the redraws; resuming catches up.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <vector>

namespace kelvora::ui {

class CChamberGraph;

class GraphUpdates : public QObject {
  Q_OBJECT

 public:
  explicit GraphUpdates(int periodMs = 1000, QObject* parent = nullptr);

  // Periods outside 10 ms .. 1 hour are taken as 1000 ms.
  void SetPeriodMs(int periodMs);
  int periodMs() const { return periodMs_; }

  // A graph is dropped by itself when its window is destroyed.
  void Add(CChamberGraph* graph);
  void Remove(CChamberGraph* graph);
  int graphCount() const;

  // The document has new data: redraw within one period, unless paused.
  void DataChanged();
  // For a caller that already paces itself by the update period (the run engine's
  // graph refresh): redraw now, unless paused; a paused refresh is caught up on resume.
  void PacedRefresh();
  // Redraw every graph now ("Refresh Graph"), paused or not.
  void RedrawNow();

  void SetPaused(bool paused);
  void TogglePaused() { SetPaused(!paused_); }
  bool paused() const { return paused_; }
  bool pending() const { return pending_; }

 signals:
  void PausedChanged(bool paused);

 private:
  void Due();

  std::vector<QPointer<CChamberGraph>> graphs_;
  QTimer timer_;
  int periodMs_ = 1000;
  bool paused_ = false;
  bool pending_ = false;
};

}  // namespace kelvora::ui
