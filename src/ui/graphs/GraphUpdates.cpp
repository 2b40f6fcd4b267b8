/*
 * Batches graph redraws: DataChanged only marks the graphs stale and arms a single-shot timer, and
 * its timeout redraws every live graph once. Pausing stops the timer but keeps the pending mark,
 * and resuming restarts the timer if a redraw is owed. Graphs are held by QPointer, so a destroyed
 * window becomes null and is pruned by Remove and RedrawNow.
 */
#include "ui/graphs/GraphUpdates.h"

#include <algorithm>

#include "ui/graphs/ChamberGraph.h"

namespace kelvora::ui {

GraphUpdates::GraphUpdates(int periodMs, QObject* parent) : QObject(parent) {
  // Single-shot: DataChanged does not restart a timer that is already running, so a steady stream
  // of data cannot push the redraw back.
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &GraphUpdates::Due);
  SetPeriodMs(periodMs);
}

void GraphUpdates::SetPeriodMs(int periodMs) {
  periodMs_ = (periodMs >= 10 && periodMs <= 3'600'000) ? periodMs : 1000;
  timer_.setInterval(periodMs_);
}

void GraphUpdates::Add(CChamberGraph* graph) {
  if (!graph) return;
  graphs_.emplace_back(graph);
}

void GraphUpdates::Remove(CChamberGraph* graph) {
  // Also drops entries whose window is already gone.
  std::erase_if(graphs_, [graph](const QPointer<CChamberGraph>& g) { return g.isNull() || g == graph; });
}

int GraphUpdates::graphCount() const {
  return static_cast<int>(std::count_if(graphs_.begin(), graphs_.end(),
                                        [](const auto& g) { return !g.isNull(); }));
}

void GraphUpdates::DataChanged() {
  pending_ = true;
  if (!paused_ && !timer_.isActive()) timer_.start();
}

void GraphUpdates::PacedRefresh() {
  if (paused_) {
    pending_ = true;
    return;
  }
  RedrawNow();
}

void GraphUpdates::RedrawNow() {
  // Stopping the armed timer stops a second redraw from following right after a manual one.
  timer_.stop();
  pending_ = false;
  std::erase_if(graphs_, [](const QPointer<CChamberGraph>& g) { return g.isNull(); });
  // A copy: a redraw may close a window and change the list.
  const auto graphs = graphs_;
  for (const auto& graph : graphs) {
    if (graph) graph->Redraw();
  }
}

void GraphUpdates::SetPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  if (paused_) {
    timer_.stop();
  } else if (pending_) {
    timer_.start();
  }
  emit PausedChanged(paused_);
}

void GraphUpdates::Due() {
  if (paused_) return;
  RedrawNow();
}

}  // namespace kelvora::ui
