#pragma once
// The big display: eight tiles of large digits, each configured with its context menu
// (quantity, kind, channel). Its choices are read from the machine store when the
// window is created and written back when it is destroyed.
#include <QDialog>
#include <array>

#include "ui/BigDisplayTiles.h"

class QLabel;

namespace kelvora::config { struct UnitFactors; }
namespace kelvora::platform { class MachineStore; }

namespace kelvora::ui {

class CChamberBigDisplay : public QDialog {
  Q_OBJECT

 public:
  CChamberBigDisplay(const platform::MachineStore& store, QWidget* parent = nullptr);
  ~CChamberBigDisplay() override;

  const BigDisplaySettings& settings() const { return settings_; }
  // The context menu's choice for one tile; its label is rebuilt at the next Refresh.
  void SetTile(int tile, int channel, int quantity, int kind);

  // New values (and labels, after a unit or tile change) from the live test.
  void Refresh(const chamber::CChamberDoc& doc, const chamber::RunEngine* engine,
               const config::UnitFactors& units);
  // The unit choice changed: labels are rebuilt at the next Refresh.
  void InvalidateLabels() { labelsValid_ = false; }

  QString labelText(int tile) const;
  QString valueText(int tile) const;

 signals:
  void hideRequested();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  // Closing the window is the same as its "Hide Window" button.
  void closeEvent(QCloseEvent* event) override;
  void reject() override { emit hideRequested(); }

 private:
  struct Tile {
    QWidget* frame = nullptr;
    QLabel* label = nullptr;
    QLabel* value = nullptr;
  };
  int TileAt(const QPoint& pos) const;

  const platform::MachineStore& store_;
  BigDisplaySettings settings_;
  std::array<Tile, kBigDisplayTiles> tiles_;
  bool labelsValid_ = false;
};

}  // namespace kelvora::ui
