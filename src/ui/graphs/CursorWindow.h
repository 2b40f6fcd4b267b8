#pragma once
// "Graph Cursor": the read-out of the active graph's cursors, as text the operator can
// select and copy. It stays where it was last put (machine store "Graphs",
// "CursorWindowPos": two little-endian 32-bit numbers, x and y).
#include <QPointer>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
namespace kelvora::platform { class MachineStore; }

namespace kelvora::ui {

class CChamberGraph;

class CursorWindow : public QWidget {
  Q_OBJECT

 public:
  CursorWindow(const platform::MachineStore& store, QWidget* parent = nullptr);
  ~CursorWindow() override;

  // The graph whose read-out is shown (none: the window says how to get one).
  void ShowGraph(CChamberGraph* graph);
  CChamberGraph* graph() const { return graph_; }
  QString text() const;
  // Puts the read-out on the clipboard as text.
  void CopyText() const;

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  void Update();
  void SavePosition() const;

  const platform::MachineStore& store_;
  QPointer<CChamberGraph> graph_;
  QLabel* caption_;
  QPlainTextEdit* text_;
  QMetaObject::Connection cursorChanged_, redrawn_;
};

}  // namespace kelvora::ui
