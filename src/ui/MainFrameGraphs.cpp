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

#include "chamber/ChamberDoc.h"
#include "chamber/ImportOldData.h"
#include "config/GraphColorKeys.h"
#include "controllers/SerialController.h"
#include "platform/Log.h"
#include "platform/MachineStore.h"
#include "platform/Prompt.h"
#include "ui/BigDisplay.h"
#include "ui/MainFrame.h"
#include "ui/graphs/GraphLayout.h"
#include "ui/graphs/GraphSettingsRecord.h"

namespace kelvora::ui {
namespace {

// Keeps a document of its own (an archived or imported file) alive as long as any graph
// window shows it. Created after the graph widget, so it is destroyed after it: the
// graph never outlives its document.
class DocumentHolder final : public QObject {
 public:
  DocumentHolder(std::shared_ptr<chamber::CChamberDoc> doc, QObject* parent)
      : QObject(parent), doc_(std::move(doc)) {
    setObjectName(kName);
  }
  static constexpr const char* kName = "kelvoraDocumentHolder";
  const std::shared_ptr<chamber::CChamberDoc>& document() const { return doc_; }

 private:
  std::shared_ptr<chamber::CChamberDoc> doc_;
};

// By name: the holder has no meta-object of its own for findChild to tell it by.
DocumentHolder* HolderOf(QMdiSubWindow* sub) {
  return sub ? dynamic_cast<DocumentHolder*>(sub->findChild<QObject*>(DocumentHolder::kName, Qt::FindDirectChildrenOnly))
             : nullptr;
}

config::WindowPlacement PlacementOf(const QRect& r, std::uint32_t showState) {
  config::WindowPlacement p;
  p.showState = showState;
  p.normal = config::WindowRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  return p;
}

QRect RectOf(const config::WindowRect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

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
  const char* titles[] = {"Temperature", "Humidity", "Vibration", "Accumulated Fatigue", "Sigma Profile",
                          "Spectral Density", "Vibration Waveform", "Velocity Waveform", "Displacement Waveform"};
  QString title = QString("%1 - %2").arg(sub->property(kGraphName).toString(),
                                         titles[std::clamp(kind - kTemperatureGraph, 0, 8)]);
  if (sub->property(CMainFrame::kImportedData).toBool()) title += " (archived data)";
  sub->setWindowTitle(title);
}

}  // namespace

void CMainFrame::OnNewGraph() {
  // Temperature first, then humidity, then vibration, then round again; on the document
  // of the window in front, so an archived file gets its new graph too.
  constexpr int kKinds[] = {kTemperatureGraph, kHumidityGraph, kVibrationGraph};
  GraphSettings settings;
  settings.kind = kKinds[mdi_->subWindowList().size() % 3];
  QMdiSubWindow* front = mdi_->currentSubWindow();
  if (front && front->property(kImportedData).toBool()) {
    OpenGraphWindowLike(front, settings);
    return;
  }
  OnNewGraphOfKind(settings.kind);
}

QMdiSubWindow* CMainFrame::OpenGraphWindowLike(QMdiSubWindow* like, const GraphSettings& settings) {
  DocumentHolder* holder = HolderOf(like);
  if (!holder) {
    return document() ? OpenGraphWindow(*document(), settings, filePaneText()) : nullptr;
  }
  QMdiSubWindow* sub = OpenGraphWindow(*holder->document(), settings, like->property(kGraphName).toString());
  if (!sub) return nullptr;
  sub->setProperty(kImportedData, true);
  new DocumentHolder(holder->document(), sub);
  SetGraphTitle(sub, settings.kind);
  return sub;
}

QRect CMainFrame::NewGraphGeometry() const {
  // As wide as the graph area (graphs read best wide), a little less high, stepped down
  // per window so each title bar shows.
  const QSize area = mdi_->viewport()->size();
  if (area.width() < 200 || area.height() < 200) return QRect(0, 0, 760, 480);
  const int n = static_cast<int>(mdi_->subWindowList().size());
  const int height = std::max(300, area.height() * 2 / 3);
  const int step = 28 * (n % 5);
  return QRect(step, step, std::max(400, area.width() - step), std::min(height, area.height() - step));
}

void CMainFrame::OnNewGraphOfKind(int kind) {
  GraphSettings settings;
  settings.kind = kind;
  if (document()) OpenGraphWindow(*document(), settings, filePaneText());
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
  sub->setGeometry(NewGraphGeometry());
  AddGraphContextMenu(graph);
  sub->show();
  if (windows_.refreshGraph) windows_.refreshGraph(graph);
  return sub;
}

void CMainFrame::OpenDefaultGraphs() {
  if (!document()) return;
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
  stacked_.clear();
  for (int i = 0; i < windows.size(); ++i) {
    if (windows[i]->isMinimized() || windows[i]->isMaximized()) windows[i]->showNormal();
    windows[i]->setGeometry(0, i * height, area.width(), height);
    stacked_.emplace_back(windows[i], windows[i]->geometry());
  }
}

bool CMainFrame::StackedAsLeft() const {
  const auto windows = mdi_->subWindowList();
  if (stacked_.empty() || static_cast<qsizetype>(stacked_.size()) != windows.size()) return false;
  for (const auto& [window, geometry] : stacked_) {
    if (!window || !windows.contains(window.data()) || window->geometry() != geometry || !window->isVisible()) return false;
  }
  return true;
}

void CMainFrame::TileGraphWindows() {
  const auto windows = mdi_->subWindowList();
  const QSize area = mdi_->viewport()->size();
  // Up to three graphs stay full width, one above the other; more go two (or three)
  // abreast, so none gets too flat to read.
  if (windows.size() <= 3 || area.width() < 200 || area.height() < 200) {
    StackGraphWindows();
    return;
  }
  const int columns = windows.size() <= 8 ? 2 : 3;
  const int rows = static_cast<int>((windows.size() + columns - 1) / columns);
  const int w = area.width() / columns, h = area.height() / rows;
  for (int i = 0; i < windows.size(); ++i) {
    if (windows[i]->isMinimized() || windows[i]->isMaximized()) windows[i]->showNormal();
    windows[i]->setGeometry((i % columns) * w, (i / columns) * h, w, h);
  }
}

void CMainFrame::CascadeGraphWindows() {
  const auto windows = mdi_->subWindowList();
  const QSize area = mdi_->viewport()->size();
  if (windows.isEmpty() || area.width() < 200 || area.height() < 200) return;
  // Each window keeps most of the area; the steps show every title bar.
  constexpr int kStep = 28;
  const int shift = kStep * static_cast<int>(std::min<qsizetype>(windows.size() - 1, 8));
  const QSize size(std::max(400, area.width() - shift), std::max(300, area.height() - shift));
  for (int i = 0; i < windows.size(); ++i) {
    if (windows[i]->isMinimized() || windows[i]->isMaximized()) windows[i]->showNormal();
    const int at = kStep * (i % 9);
    windows[i]->setGeometry(at, at, size.width(), size.height());
    windows[i]->raise();
  }
}

bool CMainFrame::OpenDataDocument(const std::string& path, bool quiet) {
  chamber::ChamberDocContext context;
  context.prompt = ctx_.prompt;
  context.folders = ctx_.folders;
  context.units = ctx_.settings.units;
  std::shared_ptr<chamber::CChamberDoc> doc = chamber::CreateChamberDoc(context);
  // Read only to look at: it never becomes the "Last Chamber Test".
  if (!doc || !doc->OpenFile(path, false)) {
    if (!quiet) {
      ctx_.prompt->Show("Unable to open the specified file.\nPlease try another file name.", "File Message",
                        platform::Buttons::Ok, platform::Icon::Error, true);
    }
    return false;
  }
  // The graph the file was saved with, else temperature and, with data, humidity.
  std::vector<GraphSettings> graphs;
  const auto recordSize = static_cast<std::size_t>(std::clamp<int>(doc->graphSettingsSize, 0, static_cast<int>(doc->graphSettings.size())));
  if (const auto saved = DecodeGraphSettings(std::span<const std::uint8_t>(doc->graphSettings.data(), recordSize))) {
    graphs.push_back(*saved);
  }
  if (graphs.empty()) {
    GraphSettings temperature;
    graphs.push_back(temperature);
    if (doc->humidityInUse[0]) {
      GraphSettings humidity;
      humidity.kind = kHumidityGraph;
      graphs.push_back(humidity);
    }
  }
  const QString name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).fileName();
  for (const GraphSettings& settings : graphs) {
    QMdiSubWindow* sub = OpenGraphWindow(*doc, settings, name);
    if (!sub) return false;
    sub->setProperty(kImportedData, true);
    new DocumentHolder(doc, sub);
    SetGraphTitle(sub, settings.kind);
  }
  return true;
}

bool CMainFrame::ImportOldChamberData(const std::string& path) {
  chamber::ChamberDocContext context;
  context.prompt = ctx_.prompt;
  context.folders = ctx_.folders;
  context.units = ctx_.settings.units;
  std::shared_ptr<chamber::CChamberDoc> doc = chamber::CreateChamberDoc(context);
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
  new DocumentHolder(std::move(doc), sub);
  SetGraphTitle(sub, settings.kind);
  return true;
}

std::vector<chamber::CChamberDoc*> CMainFrame::DataDocuments() const {
  std::vector<chamber::CChamberDoc*> docs;
  for (QMdiSubWindow* sub : mdi_->subWindowList()) {
    const DocumentHolder* holder = HolderOf(sub);
    // Several windows may show one archived file.
    if (holder && std::find(docs.begin(), docs.end(), holder->document().get()) == docs.end()) {
      docs.push_back(holder->document().get());
    }
  }
  return docs;
}

void CMainFrame::SaveGraphLayout() {
  if (!document()) return;
  TestGraphLayout layout;
  if (windows_.graphSettings) {
    for (QMdiSubWindow* sub : mdi_->subWindowList()) {
      if (sub->property(kImportedData).toBool()) continue;
      const auto settings = windows_.graphSettings(sub->widget());
      if (!settings) continue;
      const std::uint32_t state = sub->isMaximized()   ? config::kShowMaximized
                                  : sub->isMinimized() ? config::kShowMinimized
                                                       : config::kShowNormal;
      layout.graphs.push_back(GraphWindowLayout{*settings, PlacementOf(sub->geometry(), state)});
    }
  }
  if (bigDisplay_) layout.bigDisplay = PlacementOf(bigDisplay_->geometry(), config::kShowNormal);
  SaveTestGraphLayout(*ctx_.machine, graphLayoutNumber(), layout);
}

void CMainFrame::RestoreGraphLayout() {
  if (!document()) return;
  const auto layout = LoadTestGraphLayout(*ctx_.machine, graphLayoutNumber());
  if (!layout) {
    // Never saved for this test: the graphs a new operator wants to see first.
    OpenDefaultGraphs();
    return;
  }
  for (const GraphWindowLayout& window : layout->graphs) {
    QMdiSubWindow* sub = OpenGraphWindow(*document(), window.settings, filePaneText());
    if (!sub) break;
    sub->setGeometry(Reachable(RectOf(window.placement.normal), screen() ? screen()->availableSize() : QSize()));
    if (window.placement.showState == config::kShowMaximized) sub->showMaximized();
    if (window.placement.showState == config::kShowMinimized) sub->showMinimized();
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

void CMainFrame::ApplyGraphColors(const config::GraphColors& colors) {
  if (!config::WriteGraphColors(config::ChamberIni(ctx_.folders), colors)) {
    platform::LogWarning("the graph colours could not be written to chamber.ini; they apply until the program ends");
  }
  ctx_.settings.graphColors = colors;
  graphEnvironment_.colors = colors;
  PushGraphEnvironment();
}

void CMainFrame::PushGraphEnvironment() {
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
  if (document()) bigDisplay_->Refresh(*document(), engine(), ctx_.settings.units);
  actions_[Command::BigDisplay]->setChecked(true);
}

void CMainFrame::PlaceBigDisplay(const config::WindowPlacement& placement) {
  if (placement.showState != config::kShowNormal) {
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
    SaveBigDisplayPlacement(*ctx_.machine, graphLayoutNumber(), PlacementOf(bigDisplay_->geometry(), config::kShowHidden));
    CloseBigDisplay();
    return;
  }
  if (const auto placement = LoadBigDisplayPlacement(*ctx_.machine, graphLayoutNumber())) {
    config::WindowPlacement shown = *placement;
    shown.showState = config::kShowNormal;
    PlaceBigDisplay(shown);
    return;
  }
  PlaceBigDisplayFirstTime();
}

}  // namespace kelvora::ui
