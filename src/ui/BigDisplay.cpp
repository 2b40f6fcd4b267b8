/*
 * A non-modal window of framed tiles, each with a channel name, a label and a large value. Tile
 * settings are loaded from the machine store at construction and saved at destruction. SetTile,
 * driven by the context menu, changes one tile and marks the labels stale. The next Refresh
 * rebuilds every label, then writes values from the document and the run engine. Closing or
 * rejecting only emits hideRequested.
 */
#include "ui/BigDisplay.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "chamber/ChamberDoc.h"
#include "config/Units.h"
#include "platform/Text.h"

namespace kelvora::ui {

CChamberBigDisplay::CChamberBigDisplay(const platform::MachineStore& store, QWidget* parent)
    : QDialog(parent), store_(store), settings_(LoadBigDisplaySettings(store)) {
  setWindowTitle("Chamber Big Display");
  setModal(false);
  auto* grid = new QGridLayout;
  QFont valueFont = font();
  valueFont.setPointSize(26);
  valueFont.setBold(true);
  for (int i = 0; i < kBigDisplayTiles; ++i) {
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Sunken);
    auto* box = new QGridLayout(frame);
    auto* name = new QLabel(QString("Ch %1:").arg(i + 1), frame);
    auto* label = new QLabel(frame);
    auto* value = new QLabel("--", frame);
    value->setFont(valueFont);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setMinimumWidth(150);
    value->setStyleSheet("color: #0a3d91;");
    box->addWidget(name, 0, 0);
    box->addWidget(label, 0, 1);
    box->addWidget(value, 1, 0, 1, 2);
    tiles_[i] = Tile{frame, label, value};
    // Tiles fill two columns row by row; for example, tile 5 goes to row 2, column 1.
    grid->addWidget(frame, i / 2, i % 2);
  }
  auto* hint = new QLabel("Click on the large numbers with the right mouse button to configure this display", this);
  hint->setWordWrap(true);
  auto* hide = new QPushButton("Hide Window", this);
  connect(hide, &QPushButton::clicked, this, &CChamberBigDisplay::hideRequested);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(hint);
  layout->addWidget(hide, 0, Qt::AlignRight);
}

CChamberBigDisplay::~CChamberBigDisplay() { SaveBigDisplaySettings(store_, settings_); }

void CChamberBigDisplay::SetTile(int tile, int channel, int quantity, int kind) {
  if (tile < 0 || tile >= kBigDisplayTiles) return;
  settings_.channel[tile] = channel;
  settings_.quantity[tile] = quantity;
  settings_.kind[tile] = kind;
  labelsValid_ = false;
}

void CChamberBigDisplay::Refresh(const chamber::CChamberDoc& doc, const chamber::RunEngine* engine,
                                 const config::UnitFactors& units) {
  for (int i = 0; i < kBigDisplayTiles; ++i) {
    const int ch = settings_.channel[i], q = settings_.quantity[i], k = settings_.kind[i];
    // All labels are rebuilt in the same pass and then marked valid, so one SetTile or unit change
    // refreshes every label.
    if (!labelsValid_) {
      // Labels come back in Windows-1252 and are converted to UTF-8 for Qt.
      tiles_[i].label->setText(QString::fromStdString(platform::Cp1252ToUtf8(BigDisplayLabel(doc, units, ch, q, k))));
    }
    const float v = BigDisplayValue(doc, engine, ch, q, k);
    // The off marker shows as OFF. Otherwise "%#5.1f" gives one decimal with the point always
    // present, padded to five characters, so 3 becomes "  3.0".
    tiles_[i].value->setText(chamber::IsOff(v) ? QString("OFF")
                                               : QString::fromStdString(platform::FormatC("%#5.1f", v)));
  }
  labelsValid_ = true;
}

// at() throws for a tile outside the array.
QString CChamberBigDisplay::labelText(int tile) const { return tiles_.at(tile).label->text(); }
QString CChamberBigDisplay::valueText(int tile) const { return tiles_.at(tile).value->text(); }

void CChamberBigDisplay::closeEvent(QCloseEvent* event) {
  // The close is refused, so the window stays open here and only hideRequested is emitted.
  event->ignore();
  emit hideRequested();
}

int CChamberBigDisplay::TileAt(const QPoint& pos) const {
  for (int i = 0; i < kBigDisplayTiles; ++i) {
    // Tile frames are children of this dialog, so their geometry and the event position share its
    // coordinates.
    if (tiles_[i].frame->geometry().contains(pos)) return i;
  }
  return -1;
}

void CChamberBigDisplay::contextMenuEvent(QContextMenuEvent* event) {
  const int tile = TileAt(event->pos());
  if (tile < 0) return;
  QMenu menu(this);
  const char* quantities[] = {"Temperature", "Vibration", "Humidity"};
  const char* kinds[] = {"Process Variable", "SetPoint", "Output"};
  for (int q = 0; q < 3; ++q) {
    // Each choice replaces one setting and keeps the tile's other two, which the lambda reads from
    // settings_ when it is chosen.
    QAction* a = menu.addAction(quantities[q], [this, tile, q] {
      SetTile(tile, settings_.channel[tile], q, settings_.kind[tile]);
    });
    a->setCheckable(true);
    a->setChecked(settings_.quantity[tile] == q);
  }
  menu.addSeparator();
  for (int k = 0; k < 3; ++k) {
    QAction* a = menu.addAction(kinds[k], [this, tile, k] {
      SetTile(tile, settings_.channel[tile], settings_.quantity[tile], k);
    });
    a->setCheckable(true);
    a->setChecked(settings_.kind[tile] == k);
  }
  menu.addSeparator();
  QMenu* channels = menu.addMenu("Channel");
  // Channel -1 is the controller; channels 0 to 15 appear as Channel 1 to 16.
  for (int c = -1; c < 16; ++c) {
    QAction* a = channels->addAction(c < 0 ? QString("Controller") : QString("Channel %1").arg(c + 1), [this, tile, c] {
      SetTile(tile, c, settings_.quantity[tile], settings_.kind[tile]);
    });
    a->setCheckable(true);
    a->setChecked(settings_.channel[tile] == c);
  }
  // exec blocks until an action is chosen or the menu closes, so the stack-held menu outlives its
  // actions.
  menu.exec(event->globalPos());
}

}  // namespace kelvora::ui
