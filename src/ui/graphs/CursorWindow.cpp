/*
 * A tool window that shows one graph's cursor read-out. ShowGraph moves the two signal connections
 * to the new graph, so both CursorChanged and Redrawn call Update, which reads ReadoutText again.
 * graph_ is a QPointer, so a graph that has been destroyed reads as none at the next Update. The
 * window's position is loaded from the machine store in the constructor, and it is saved on every
 * hide and at destruction while the window is still visible.
 */
#include "ui/graphs/CursorWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cstdint>
#include <vector>

#include "platform/MachineStore.h"
#include "ui/graphs/ChamberGraph.h"

namespace kelvora::ui {
namespace {

constexpr const char* kKey = "Graphs";
constexpr const char* kValue = "CursorWindowPos";

}  // namespace

CursorWindow::CursorWindow(const platform::MachineStore& store, QWidget* parent)
    : QWidget(parent, Qt::Tool), store_(store) {
  setWindowTitle("Graph Cursor");
  caption_ = new QLabel(this);
  text_ = new QPlainTextEdit(this);
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Tab stops are twelve characters wide, so the tab-separated columns of ReadoutLine line up in
  // the fixed font.
  text_->setTabStopDistance(text_->fontMetrics().horizontalAdvance(QString(12, 'x')));
  auto* copy = new QPushButton("&Copy", this);
  copy->setToolTip("Copy the read-out as text");
  connect(copy, &QPushButton::clicked, this, &CursorWindow::CopyText);
  auto* close = new QPushButton("Close", this);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(copy);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(caption_);
  layout->addWidget(text_, 1);
  layout->addLayout(buttons);
  resize(520, 260);
  // Only an eight-byte value is used, read as two little-endian 32-bit numbers, x then y; any
  // other size keeps the default place.
  if (const auto bytes = store_.GetBinary(kKey, kValue); bytes && bytes->size() == 8) {
    auto at = [&](int i) {
      std::uint32_t v = 0;
      for (int b = 0; b < 4; ++b) v |= static_cast<std::uint32_t>((*bytes)[static_cast<std::size_t>(i + b)]) << (8 * b);
      return static_cast<std::int32_t>(v);
    };
    const QPoint pos(at(0), at(4));
    // A place on a screen that is gone is not kept.
    if (QGuiApplication::screenAt(pos + QPoint(20, 10))) move(pos);
  }
  Update();
}

CursorWindow::~CursorWindow() {
  // A window that is hidden when destroyed has already saved its position in hideEvent.
  if (isVisible()) SavePosition();
}

void CursorWindow::ShowGraph(CChamberGraph* graph) {
  // Returning early for the same graph keeps its signals from being connected twice.
  if (graph == graph_) return;
  // The old connections are dropped before their handles are overwritten; otherwise the previous
  // graph would go on updating this window.
  disconnect(cursorChanged_);
  disconnect(redrawn_);
  graph_ = graph;
  if (graph) {
    cursorChanged_ = connect(graph, &CChamberGraph::CursorChanged, this, &CursorWindow::Update);
    redrawn_ = connect(graph, &CChamberGraph::Redrawn, this, &CursorWindow::Update);
  }
  Update();
}

void CursorWindow::Update() {
  if (!graph_) {
    caption_->setText("No graph window is active.");
    text_->clear();
    return;
  }
  const QString readout = graph_->ReadoutText();
  caption_->setText(readout.isEmpty() ? QString("Click on the graph to place the cursor.")
                                      : QString("%1 cursor").arg(CursorKindName(graph_->cursorKind())));
  // The text is replaced only when it changes, so a selection the operator is making is not reset
  // by every redraw.
  if (text_->toPlainText() != readout) text_->setPlainText(readout);
}

QString CursorWindow::text() const { return text_->toPlainText(); }

void CursorWindow::CopyText() const { QApplication::clipboard()->setText(text()); }

void CursorWindow::SavePosition() const {
  std::vector<std::uint8_t> bytes;
  // Bytes go out low first, matching the decoding in the constructor.
  for (const std::int32_t v : {static_cast<std::int32_t>(pos().x()), static_cast<std::int32_t>(pos().y())}) {
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * b)));
  }
  store_.SetBinary(kKey, kValue, bytes);
}

void CursorWindow::hideEvent(QHideEvent* event) {
  SavePosition();
  QWidget::hideEvent(event);
}

}  // namespace kelvora::ui
