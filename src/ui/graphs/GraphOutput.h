#pragma once
// A graph leaving the window: printed on a printer, or put on the clipboard as a
// picture (PNG and SVG) with its cursor read-out as text. The printing orientation is
// kept in the machine store ("Printer", "Orientation": 1 portrait, 2 landscape).
#include <QPageLayout>
#include <QSize>
#include <optional>

class QMimeData;
class QPrinter;
class QString;
class QWidget;
namespace kelvora::platform { class MachineStore; }

namespace kelvora::ui {

class CChamberGraph;

// The size a graph is drawn at before it is scaled to the page or picture.
inline constexpr QSize kGraphPictureSize{1000, 700};

// Draws the graph over the printer's page; false when the printer would not start.
bool PrintGraph(CChamberGraph& graph, QPrinter& printer);

// A picture of any widget on the printer's page, with a title line above it.
bool PrintWidget(QWidget& widget, const QString& title, QPrinter& printer);

// PNG, SVG and the read-out as text (when a cursor is placed).
QMimeData* GraphMimeData(CChamberGraph& graph, QSize size = kGraphPictureSize);
// Puts GraphMimeData on the clipboard; false when the picture could not be made.
bool CopyGraphToClipboard(CChamberGraph& graph);

std::optional<QPageLayout::Orientation> LoadPrintOrientation(const platform::MachineStore& store);
bool SavePrintOrientation(const platform::MachineStore& store, QPageLayout::Orientation orientation);

}  // namespace kelvora::ui
