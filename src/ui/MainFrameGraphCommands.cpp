// The main frame's commands on the graph in front: cursors and their read-out window,
// annotations, autoscale, refresh and duplicate, printing and Copy Graph; and the
// opening of data files as documents of their own.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

#include "chamber/ChamberDoc.h"
#include "platform/MachineStore.h"
#include "platform/Prompt.h"
#include "ui/MainFrame.h"
#include "ui/graphs/ChamberGraph.h"
#include "ui/graphs/CursorWindow.h"
#include "ui/graphs/GraphOutput.h"

namespace kelvora::ui {
namespace {

// These two arrays are indexed by the numeric CursorKind value, so their order must follow the
// enumeration: k is cast straight to CursorKind when the actions are built and updated.
constexpr Command kCursorCommands[kCursorKindCount] = {
    Command::CursorStandard, Command::CursorDelta, Command::CursorSlope, Command::CursorMinimum,
    Command::CursorMaximum,  Command::CursorMean,  Command::CursorDual,  Command::CursorRms};
constexpr const char* kCursorTexts[kCursorKindCount] = {"&Standard Cursor", "&Delta Cursor", "S&lope Cursor",
                                                        "Mi&nimum Cursor",  "Ma&ximum Cursor", "M&ean Cursor",
                                                        "D&ual Cursor",     "&RMS Cursor"};

}  // namespace

void CMainFrame::BuildGraphActions() {
  // Creates the action, sets the shortcut only when one is given, files the action under its
  // command in actions_, and returns it so callers can make it checkable or group it.
  auto add = [this](Command c, const QString& text, const QKeySequence& key, auto slot) {
    auto* a = new QAction(text, this);
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, slot);
    actions_[c] = a;
    return a;
  };
  // Wraps a CChamberGraph member function with no arguments into a slot that runs it on the graph
  // in front, when there is one.
  auto onGraph = [this](void (CChamberGraph::*fn)()) {
    return [this, fn] { OnActiveGraph([fn](CChamberGraph& g) { (g.*fn)(); }); };
  };
  add(Command::OpenData, "Open &Data...", {}, [this] { OnOpenData(); });
  add(Command::PrintGraph, "&Print Active Graph...", {}, [this] { OnPrintGraph(); });
  add(Command::PrintOptions, "Print &Options...", {}, [this] { OnPrintOptions(); });
  add(Command::ScreenPrint, "Print &Screen...", {}, [this] { OnScreenPrint(); });
  add(Command::CopyGraph, "&Copy Graph", QKeySequence("Ctrl+C"), [this] { OnCopyGraph(); });
  add(Command::DuplicateGraph, "&Duplicate", {}, [this] { OnDuplicateGraph(); });
  add(Command::RefreshGraph, "&Refresh Graph", QKeySequence("F5"), onGraph(&CChamberGraph::Redraw));
  add(Command::AutoscaleY, "&Y-Axis Autoscale", QKeySequence("Ctrl+A"), onGraph(&CChamberGraph::AutoscaleY));
  add(Command::AutoscaleFull, "&Full Autoscale", QKeySequence("Ctrl+F"), onGraph(&CChamberGraph::AutoscaleFull));
  add(Command::CursorWindow, "Cursor &Display", QKeySequence("Ctrl+D"), [this] { OnToggleCursorWindow(); })
      ->setCheckable(true);
  add(Command::BaseCursor, "&Base Cursor", QKeySequence("Home"), onGraph(&CChamberGraph::SetBaseCursor));
  add(Command::NextCursor, "Ne&xt Differential Cursor", QKeySequence("PgDown"),
      [this] { OnActiveGraph([](CChamberGraph& g) { g.NextDifferentialCursor(1); }); });
  add(Command::PreviousCursor, "&Previous Differential Cursor", QKeySequence("PgUp"),
      [this] { OnActiveGraph([](CChamberGraph& g) { g.NextDifferentialCursor(-1); }); });
  // The action group makes the eight cursor kinds exclusive; only Standard has a shortcut (End),
  // and Standard starts checked.
  auto* kinds = new QActionGroup(this);
  for (int k = 0; k < kCursorKindCount; ++k) {
    const auto kind = static_cast<CursorKind>(k);
    QAction* a = add(kCursorCommands[k], kCursorTexts[k], k == 0 ? QKeySequence("End") : QKeySequence(),
                     [this, kind] { OnActiveGraph([kind](CChamberGraph& g) { g.SetCursorKind(kind); }); });
    a->setCheckable(true);
    kinds->addAction(a);
  }
  actions_[Command::CursorStandard]->setChecked(true);
  add(Command::AddAnnotation, "&Add Annotation", QKeySequence("Ins"), [this] {
    OnActiveGraph([this](CChamberGraph& g) {
      // An annotation needs a placed cursor, so the missing cursor gets its own message, separate
      // from a failed add.
      if (!g.currentCursor()) {
        ctx_.prompt->Show("Click on the graph to place the cursor first.", "Add Annotation");
      } else if (!g.AddAnnotation()) {
        ctx_.prompt->Show("Unable to add annotation", "Error", platform::Buttons::Ok, platform::Icon::Error, true);
      }
    });
  });
  add(Command::RemoveAnnotation, "R&emove Annotation", QKeySequence("Del"),
      [this] { OnActiveGraph([](CChamberGraph& g) { g.RemoveAnnotation(); }); });
  add(Command::RemoveAllAnnotations, "Remove A&ll Annotation", {}, onGraph(&CChamberGraph::RemoveAllAnnotations));
  add(Command::MoveAnnotation, "&Move Annotation", QKeySequence("F4"),
      [this] { OnActiveGraph([](CChamberGraph& g) { g.MoveAnnotation(); }); });
  add(Command::About, "&About", {}, [this] { OnAbout(); });
  add(Command::StopCodeHelp, "Help on the &Stop Code", QKeySequence("Shift+F1"), [this] { OnStopCodeHelp(); });
  // Every change of the active window re-enables the commands; the call right after the connect
  // disables them while no graph is open.
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { UpdateGraphCommands(); });
  UpdateGraphCommands();
}

CChamberGraph* CMainFrame::activeGraph() const {
  // The current window stays current while the cursor window or a dialog has the focus.
  QMdiSubWindow* sub = mdi_->currentSubWindow();
  // A current window whose widget is not a CChamberGraph counts as no graph.
  return sub ? qobject_cast<CChamberGraph*>(sub->widget()) : nullptr;
}

CursorWindow* CMainFrame::cursorWindow() const { return cursorWindow_.data(); }

void CMainFrame::OnActiveGraph(const std::function<void(CChamberGraph&)>& fn) {
  if (CChamberGraph* graph = activeGraph()) fn(*graph);
  // The commands are refreshed after every graph command, so the checked cursor kind follows
  // whatever the command changed.
  UpdateGraphCommands();
}

void CMainFrame::UpdateGraphCommands() {
  CChamberGraph* graph = activeGraph();
  for (Command c : {Command::PrintGraph, Command::CopyGraph, Command::DuplicateGraph, Command::RefreshGraph,
                    Command::AutoscaleY, Command::AutoscaleFull, Command::BaseCursor, Command::NextCursor,
                    Command::PreviousCursor, Command::AddAnnotation, Command::RemoveAnnotation,
                    Command::RemoveAllAnnotations, Command::MoveAnnotation}) {
    actions_[c]->setEnabled(graph != nullptr);
  }
  // Only the kind the graph reports is checked, and the group unchecks the others; with no graph,
  // the checks stay as they were and the actions are merely disabled.
  for (int k = 0; k < kCursorKindCount; ++k) {
    actions_[kCursorCommands[k]]->setEnabled(graph != nullptr);
    if (graph && graph->cursorKind() == static_cast<CursorKind>(k)) actions_[kCursorCommands[k]]->setChecked(true);
  }
  // The cursor window is told about each change of graph, including null when no graph is in
  // front.
  if (cursorWindow_) cursorWindow_->ShowGraph(graph);
}

void CMainFrame::OnToggleCursorWindow() {
  if (cursorWindow_ && cursorWindow_->isVisible()) {
    cursorWindow_->hide();
    actions_[Command::CursorWindow]->setChecked(false);
    return;
  }
  // The cursor window is created on its first showing, parented to the frame, and then kept; later
  // toggles only hide and show it.
  if (!cursorWindow_) cursorWindow_ = new CursorWindow(*ctx_.machine, this);
  cursorWindow_->ShowGraph(activeGraph());
  cursorWindow_->show();
  cursorWindow_->raise();
  actions_[Command::CursorWindow]->setChecked(true);
}

void CMainFrame::OnDuplicateGraph() {
  QMdiSubWindow* sub = mdi_->currentSubWindow();
  CChamberGraph* graph = activeGraph();
  if (!sub || !graph) return;
  // The duplicate opens with a copy of the current graph's settings, laid out like the current
  // window.
  OpenGraphWindowLike(sub, graph->settings());
}

void CMainFrame::OnOpenData() {
  platform::FileChoice choice;
  choice.title = "Open Data";
  choice.filter = "Chamber Data Files (*.qcd)|*.qcd||";
  choice.defaultExtension = "qcd";
  // The dialog starts in the open test's own data folder, or in the Data folder under the
  // station's data folder when the test has none.
  choice.initialPath = document() && !document()->dataFolder.empty() ? document()->dataFolder + "/" : ctx_.folders.data + "Data/";
  if (const auto file = ctx_.prompt->ChooseFile(choice)) OpenDataDocument(*file);
}

namespace {

void ApplyOrientation(const platform::MachineStore& store, QPrinter& printer) {
  // The saved orientation is applied only when one has been stored; otherwise the printer's
  // default stands.
  if (const auto orientation = LoadPrintOrientation(store)) printer.setPageOrientation(*orientation);
}

}  // namespace

// The graph is taken before the dialog opens, and a cancelled dialog prints nothing.
void CMainFrame::OnPrintGraph() {
  CChamberGraph* graph = activeGraph();
  if (!graph) return;
  QPrinter printer(QPrinter::HighResolution);
  ApplyOrientation(*ctx_.machine, printer);
  QPrintDialog dialog(&printer, this);
  dialog.setWindowTitle("Print Active Graph");
  if (dialog.exec() != QDialog::Accepted) return;
  if (!PrintGraph(*graph, printer)) {
    ctx_.prompt->Show("Printing failed", "Error", platform::Buttons::Ok, platform::Icon::Error, true);
  }
}

// Only the orientation chosen here is kept; the printer is local, so any other page-setup choice
// is lost when the dialog closes.
void CMainFrame::OnPrintOptions() {
  QPrinter printer(QPrinter::HighResolution);
  ApplyOrientation(*ctx_.machine, printer);
  QPageSetupDialog dialog(&printer, this);
  dialog.setWindowTitle("Print Options");
  if (dialog.exec() != QDialog::Accepted) return;
  if (!SavePrintOrientation(*ctx_.machine, printer.pageLayout().orientation())) {
    ctx_.prompt->Show("The printing orientation could not be kept.", "Print Options");
  }
}

void CMainFrame::OnScreenPrint() {
  // Prints whichever top-level window is in front, falling back to the frame. A title containing
  // "Test Definition" selects the heading used for the printout.
  QWidget* front = QApplication::activeWindow() ? QApplication::activeWindow() : this;
  const bool profileEditor = front->windowTitle().contains("Test Definition", Qt::CaseInsensitive);
  QPrinter printer(QPrinter::HighResolution);
  ApplyOrientation(*ctx_.machine, printer);
  QPrintDialog dialog(&printer, this);
  dialog.setWindowTitle("Print Screen");
  if (dialog.exec() != QDialog::Accepted) return;
  if (!PrintWidget(*front, profileEditor ? "Test Definition screen" : "Oscivane screen", printer)) {
    ctx_.prompt->Show("Printing failed", "Error", platform::Buttons::Ok, platform::Icon::Error, true);
  }
}

void CMainFrame::OnCopyGraph() {
  if (CChamberGraph* graph = activeGraph()) CopyGraph(graph);
}

void CMainFrame::OnAbout() {
  const QString name = QString::fromStdString(ctx_.settings.applicationName);
  QMessageBox box(this);
  box.setWindowTitle("About " + name);
  box.setIconPixmap(windowIcon().pixmap(64, 64));
  box.setTextFormat(Qt::RichText);
  // The application name and version are HTML-escaped because the box renders rich text.
  box.setText(QString("<h3>%1</h3><p>Version %2</p><p>Environmental test chamber control.</p>"
                      "<p>This program is free software: you can redistribute it and/or modify it under the terms "
                      "of the GNU General Public License as published by the Free Software Foundation, either "
                      "version 3 of the License, or (at your option) any later version.</p>"
                      "<p>It is distributed in the hope that it will be useful, but WITHOUT ANY WARRANTY; without "
                      "even the implied warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE. See "
                      "<a href=\"https://www.gnu.org/licenses/gpl-3.0.html\">the GNU General Public License</a> "
                      "for details.</p>")
                  .arg(name.toHtmlEscaped(), QCoreApplication::applicationVersion().toHtmlEscaped()));
  box.exec();
}

}  // namespace kelvora::ui
