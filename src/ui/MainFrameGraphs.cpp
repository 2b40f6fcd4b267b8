// The main frame's graph windows and big display: new graphs, old data shown in a
// graph of its own, and the layout of both kept per test.
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "app/GraphColorKeys.h"
#include "chamber/ChamberDoc.h"
#include "chamber/ImportOldData.h"
#include "controllers/SerialController.h"
#include "platform/Log.h"
#include "platform/MachineStore.h"
#include "ui/BigDisplay.h"
#include "ui/MainFrame.h"
#include "ui/graphs/GraphLayout.h"

namespace kelvora::ui {
namespace {

// Keeps an imported document alive exactly as long as the graph window showing it.
class DocumentHolder final : public QObject {
 public:
  DocumentHolder(std::unique_ptr<chamber::CChamberDoc> doc, QObject* parent)
      : QObject(parent), doc_(std::move(doc)) {}
  chamber::CChamberDoc* doc() const { return doc_.get(); }

 private:
  std::unique_ptr<chamber::CChamberDoc> doc_;
};

app::WindowPlacement PlacementOf(const QRect& r, std::uint32_t showState) {
  app::WindowPlacement p;
  p.showState = showState;
  p.normal = app::WindowRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  return p;
}

QRect RectOf(const app::WindowRect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// A window saved on a larger screen (or with a damaged place) could come back where no
// one can reach it: its title bar is brought back within `screen`'s size.
QRect Reachable(QRect r, QSize screen) {
  constexpr int kGrip = 50;   // this much of the title bar stays in view
  if (screen.width() < kGrip * 2 || screen.height() < kGrip * 2) return r;
  if (r.left() > screen.width() - kGrip || r.right() < kGrip) r.moveLeft(0);
  if (r.top() < 0 || r.top() > screen.height() - kGrip) r.moveTop(0);
  return r;
}

// The name a graph window's title starts with: the test's file name, or the imported file's.
constexpr const char* kGraphName = "kelvoraGraphName";

void SetGraphTitle(QMdiSubWindow* sub, int kind) {
  const char* titles[] = {"Temperature", "Humidity", "Vibration"};
  sub->setWindowTitle(QString("%1 - %2").arg(sub->property(kGraphName).toString(),
                                            titles[std::clamp(kind - kTemperatureGraph, 0, 2)]));
}

}  // namespace

void CMainFrame::OnNewGraph() {
  // Temperature first, then humidity, then vibration, then round again.
  constexpr int kKinds[] = {kTemperatureGraph, kHumidityGraph, kVibrationGraph};
  OnNewGraphOfKind(kKinds[mdi_->subWindowList().size() % 3]);
}

void CMainFrame::OnNewGraphOfKind(int kind) {
  GraphSettings settings;
  settings.kind = kind;
  if (doc_) OpenGraphWindow(*doc_, settings, filePaneText());
}

QMdiSubWindow* CMainFrame::OpenGraphWindow(chamber::CChamberDoc& doc, const GraphSettings& settings,
                                           const QString& fileText) {
  if (!windows_.newGraph) return nullptr;
  QWidget* graph = windows_.newGraph(doc, settings, graphEnvironment_, nullptr);
  if (!graph) return nullptr;
  QMdiSubWindow* sub = mdi_->addSubWindow(graph);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setProperty(kGraphName, fileText);
  SetGraphTitle(sub, settings.kind);
  sub->setWindowIcon(windowIcon());
  sub->resize(640, 420);
  sub->show();
  if (windows_.refreshGraph) windows_.refreshGraph(graph);
  return sub;
}

void CMainFrame::OpenDefaultGraphs() {
  if (!doc_) return;
  OnNewGraphOfKind(kTemperatureGraph);
  const controllers::CSerialController* drv = driver();
  if (!drv || drv->hasHumidity.load() != 0) OnNewGraphOfKind(kHumidityGraph);
  StackGraphWindows();
  // At start-up the graph area may not be laid out yet; stack again once it is.
  QTimer::singleShot(0, this, &CMainFrame::StackGraphWindows);
}

void CMainFrame::StackGraphWindows() {
  const auto windows = mdi_->subWindowList();
  if (windows.isEmpty()) return;
  const QSize area = mdi_->viewport()->size();
  // Before the frame is laid out the area has no size yet: keep the windows' own.
  if (area.width() < 200 || area.height() < 200) return;
  // Graphs read best wide.
  const int height = area.height() / static_cast<int>(windows.size());
  for (int i = 0; i < windows.size(); ++i) windows[i]->setGeometry(0, i * height, area.width(), height);
}

bool CMainFrame::ImportOldChamberData(const std::string& path) {
  chamber::ChamberDocContext context;
  context.prompt = ctx_.prompt;
  context.folders = ctx_.folders;
  context.units = ctx_.settings.units;
  auto doc = chamber::CreateChamberDoc(context);
  if (!doc) return false;
  chamber::OldDataGraphValues values;
  if (!doc->ImportOldData(path, &values)) return false;
  // The file's own time span and temperature range set the axes.
  GraphSettings settings;
  settings.kind = kTemperatureGraph;
  if (values.timeSpanMinutes > 0.0f) settings.xMaximum = values.timeSpanMinutes;
  if (!values.temperature.Empty()) {
    settings.yMinimum = values.temperature.low;
    settings.yMaximum = values.temperature.high;
  }
  const QString name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).completeBaseName();
  QMdiSubWindow* sub = OpenGraphWindow(*doc, settings, name);
  if (!sub) return false;
  // Not part of the test's layout, and left open when another test opens.
  sub->setProperty(kImportedData, true);
  // Created after the graph widget, so it is destroyed after it: the graph never
  // outlives its document.
  new DocumentHolder(std::move(doc), sub);
  return true;
}

std::vector<chamber::CChamberDoc*> CMainFrame::OpenDocuments() const {
  std::vector<chamber::CChamberDoc*> docs;
  if (doc_) docs.push_back(doc_.get());
  for (QMdiSubWindow* sub : mdi_->subWindowList()) {
    for (QObject* child : sub->children()) {
      if (const auto* holder = dynamic_cast<const DocumentHolder*>(child)) docs.push_back(holder->doc());
    }
  }
  return docs;
}

void CMainFrame::SaveGraphLayout() {
  if (!doc_) return;
  TestGraphLayout layout;
  if (windows_.graphSettings) {
    for (QMdiSubWindow* sub : mdi_->subWindowList()) {
      if (sub->property(kImportedData).toBool()) continue;
      const auto settings = windows_.graphSettings(sub->widget());
      if (!settings) continue;
      const std::uint32_t state = sub->isMaximized()   ? app::kShowMaximized
                                  : sub->isMinimized() ? app::kShowMinimized
                                                       : app::kShowNormal;
      layout.graphs.push_back(GraphWindowLayout{*settings, PlacementOf(sub->geometry(), state)});
    }
  }
  if (bigDisplay_) layout.bigDisplay = PlacementOf(bigDisplay_->geometry(), app::kShowNormal);
  SaveTestGraphLayout(*ctx_.machine, graphLayoutNumber(), layout);
}

void CMainFrame::RestoreGraphLayout() {
  if (!doc_) return;
  const auto layout = LoadTestGraphLayout(*ctx_.machine, graphLayoutNumber());
  if (!layout) {
    // Never saved for this test: the graphs a new operator wants to see first.
    OpenDefaultGraphs();
    return;
  }
  for (const GraphWindowLayout& window : layout->graphs) {
    QMdiSubWindow* sub = OpenGraphWindow(*doc_, window.settings, filePaneText());
    if (!sub) break;
    sub->setGeometry(Reachable(RectOf(window.placement.normal), screen() ? screen()->availableSize() : QSize()));
    if (window.placement.showState == app::kShowMaximized) sub->showMaximized();
    if (window.placement.showState == app::kShowMinimized) sub->showMinimized();
  }
  if (layout->bigDisplay) PlaceBigDisplay(*layout->bigDisplay);
}

void CMainFrame::OnGraphSelection() {
  QMdiSubWindow* sub = mdi_->activeSubWindow();
  if (!sub || !windows_.graphSelection || !windows_.graphSelection(sub->widget(), this)) return;
  // The kind may have changed, and the title names it.
  if (windows_.graphSettings) {
    if (const auto settings = windows_.graphSettings(sub->widget())) SetGraphTitle(sub, settings->kind);
  }
}

void CMainFrame::OnGraphColors() {
  if (!windows_.graphColors) return;
  if (const auto colors = windows_.graphColors(graphEnvironment_.colors, this)) ApplyGraphColors(*colors);
}

void CMainFrame::ApplyGraphColors(const app::GraphColors& colors) {
  if (!app::WriteGraphColors(app::ChamberIni(ctx_.folders), colors)) {
    platform::LogWarning("the graph colours could not be written to chamber.ini; they apply until the program ends");
  }
  ctx_.settings.graphColors = colors;
  graphEnvironment_.colors = colors;
  if (!windows_.setGraphEnvironment) return;
  for (QMdiSubWindow* sub : mdi_->subWindowList()) windows_.setGraphEnvironment(sub->widget(), graphEnvironment_);
}

CChamberBigDisplay* CMainFrame::bigDisplay() const { return bigDisplay_.data(); }

void CMainFrame::CloseBigDisplay() {
  if (!bigDisplay_) return;
  // Later, not now: the request may come from inside the window's own event handler.
  CChamberBigDisplay* display = bigDisplay_.data();
  bigDisplay_.clear();
  display->hide();
  display->deleteLater();
  actions_[Command::BigDisplay]->setChecked(false);
}

void CMainFrame::OpenBigDisplay() {
  if (bigDisplay_) return;
  bigDisplay_ = new CChamberBigDisplay(*ctx_.machine, this);
  connect(bigDisplay_, &CChamberBigDisplay::hideRequested, this, &CMainFrame::ToggleBigDisplay);
  if (doc_) bigDisplay_->Refresh(*doc_, engine_.get(), ctx_.settings.units);
  actions_[Command::BigDisplay]->setChecked(true);
}

void CMainFrame::PlaceBigDisplay(const app::WindowPlacement& placement) {
  if (placement.showState != app::kShowNormal) {
    CloseBigDisplay();
    return;
  }
  OpenBigDisplay();
  const QRect r = RectOf(placement.normal);
  // A place on a screen that is no longer there (a second monitor unplugged) is not kept.
  if (!QGuiApplication::screenAt(r.topLeft() + QPoint(20, 10))) {
    PlaceBigDisplayFirstTime();
    return;
  }
  const QSize own = bigDisplay_->sizeHint();
  bigDisplay_->setGeometry(r.left(), r.top(), std::min(r.width(), own.width()), std::min(r.height(), own.height()));
  bigDisplay_->show();
}

void CMainFrame::PlaceBigDisplayFirstTime() {
  OpenBigDisplay();
  // Right of the main window when the screen has room, else inside its right edge, so
  // the graphs stay in view as far as possible.
  const QSize own = bigDisplay_->sizeHint();
  const QRect frame = frameGeometry();
  const QScreen* screen = this->screen();
  if (screen && frame.right() + own.width() + 8 <= screen->availableGeometry().right()) {
    bigDisplay_->move(frame.right() + 8, frame.top());
  } else {
    bigDisplay_->move(frame.right() - own.width() - 16, frame.top() + 90);
  }
  bigDisplay_->show();
}

void CMainFrame::ToggleBigDisplay() {
  if (bigDisplay_) {
    // Closed by the operator: remembered as closed, at the place it had.
    SaveBigDisplayPlacement(*ctx_.machine, graphLayoutNumber(), PlacementOf(bigDisplay_->geometry(), app::kShowHidden));
    CloseBigDisplay();
    return;
  }
  if (const auto placement = LoadBigDisplayPlacement(*ctx_.machine, graphLayoutNumber())) {
    app::WindowPlacement shown = *placement;
    shown.showState = app::kShowNormal;
    PlaceBigDisplay(shown);
    return;
  }
  PlaceBigDisplayFirstTime();
}

}  // namespace kelvora::ui
