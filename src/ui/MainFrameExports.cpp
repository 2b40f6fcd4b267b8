// The main frame's export commands: the data as text or MAT file, the graph pictures
// (also from a graph's context menu), Copy Graph, and stepping through data files.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>

#include "chamber/ChamberDoc.h"
#include "chamber/RunEngine.h"
#include "output/MatExport.h"
#include "output/TextExport.h"
#include "platform/Log.h"
#include "platform/Prompt.h"
#include "ui/BackgroundWork.h"
#include "ui/MainFrame.h"
#include "ui/graphs/ChamberGraph.h"
#include "ui/graphs/GraphOutput.h"
#include "ui/graphs/GraphPictures.h"

namespace kelvora::ui {
namespace {

using WriteExport = output::ExportOutcome (*)(const chamber::CChamberDoc&, const std::string&,
                                              const output::ExportProgress&);

// Writes an export of the document as it is now on a worker thread behind a progress
// window. The worker reads a snapshot, so the test may go on recording meanwhile; the
// snapshot costs a copy of the document's arrays (some 15 MB, milliseconds). Cancel
// leaves any older file as it was.
bool ExportOnWorker(QWidget* parent, const chamber::CChamberDoc& doc, const std::string& path, WriteExport write,
                    platform::Prompt* prompt) {
  // A null snapshot is taken to mean the copy could not be allocated; the export stops before any
  // file is touched.
  const std::unique_ptr<chamber::CChamberDoc> snapshot = doc.Snapshot();
  if (!snapshot) {
    output::ReportExportFailure(prompt, path, "out of memory for a copy of the test");
    return false;
  }
  // The lambda runs on the worker thread. Each fraction the writer reports goes to the progress
  // window, and the result of progress.Report is returned to the writer.
  const WorkOutcome outcome = RunWithProgress(parent, "Exporting data...", [&](WorkProgress& progress) {
    const output::ExportOutcome result =
        write(*snapshot, path, [&progress](double fraction) { return progress.Report(fraction); });
    // Written maps to an empty outcome (Done), and Cancelled maps to Cancelled with no error text.
    // Failed falls through so that the writer's error text reaches the prompt.
    switch (result.status) {
      case output::ExportStatus::Written: return WorkOutcome{};
      case output::ExportStatus::Cancelled: return WorkOutcome{WorkOutcome::Cancelled, {}};
      case output::ExportStatus::Failed: break;
    }
    return WorkOutcome{WorkOutcome::Failed, result.error};
  });
  if (outcome.status == WorkOutcome::Failed) output::ReportExportFailure(prompt, path, outcome.error);
  if (outcome.status == WorkOutcome::Cancelled) platform::LogInfo("export cancelled, nothing written: " + path);
  // Only a finished export counts as success; a cancel is logged but not shown to the user.
  return outcome.status == WorkOutcome::Done;
}

}  // namespace

// Falls back from the active window to the current one, then to the first window in the area, and
// gives null only when the area is empty. Unlike activeGraph, it returns any widget, not only a
// CChamberGraph.
QWidget* CMainFrame::ActiveGraph() const {
  QMdiSubWindow* sub = mdi_->activeSubWindow();
  if (!sub) sub = mdi_->currentSubWindow();
  if (!sub && !mdi_->subWindowList().isEmpty()) sub = mdi_->subWindowList().front();
  return sub ? sub->widget() : nullptr;
}

const chamber::CChamberDoc* CMainFrame::ExportDocument() const {
  // A graph that reports its own document, such as one opened from a data file, is exported
  // instead of the frame's open test; the result can still be null.
  if (QWidget* graph = ActiveGraph(); graph && windows_.graphDocument) {
    if (const chamber::CChamberDoc* doc = windows_.graphDocument(graph)) return doc;
  }
  return document();
}

std::string CMainFrame::ExportFolder(const chamber::CChamberDoc& doc) const {
  // A document without its own data folder exports into the station's data folder.
  return doc.dataFolder.empty() ? ctx_.folders.data : doc.dataFolder;
}

// The Save As dialog of a data export, in the document's data folder; empty when cancelled.
std::string CMainFrame::ChooseExportFile(const chamber::CChamberDoc& doc, const char* title, const char* filter,
                                         const char* extension) {
  platform::FileChoice choice;
  choice.save = true;
  choice.title = title;
  choice.filter = filter;
  choice.defaultExtension = extension;
  choice.initialPath = ExportFolder(doc);
  return ctx_.prompt->ChooseFile(choice).value_or(std::string());
}

bool CMainFrame::ExportText(const std::string& chosen) {
  const chamber::CChamberDoc* doc = ExportDocument();
  if (!doc) return false;
  // A path given by the caller skips the dialog; otherwise the filter string lists its description
  // and pattern pairs separated by "|" and ends with "||".
  const std::string path = !chosen.empty() ? chosen
                                           : ChooseExportFile(*doc, "Export to text file",
                                                              "Comma-separated-variables file (*.csv)|*.csv|"
                                                              "Tab-delimited text file (*.txt)|*.txt||",
                                                              "csv");
  if (path.empty()) return false;
  return ExportOnWorker(this, *doc, path, &output::WriteTextExport, ctx_.prompt);
}

bool CMainFrame::ExportMat(const std::string& chosen) {
  const chamber::CChamberDoc* doc = ExportDocument();
  if (!doc) return false;
  const std::string path =
      !chosen.empty() ? chosen : ChooseExportFile(*doc, "Export to .mat file", "Matlab Files (*.mat)|*.mat||", "mat");
  if (path.empty()) return false;
  return ExportOnWorker(this, *doc, path, &output::WriteMatExport, ctx_.prompt);
}

// With no graph given, the graph in front is used. With no path given, the dialog supplies both
// the path and the filter actually chosen, and that choice overrides filterIndex. For example, a
// window titled "Temperature:2" proposes the file name "Temperature" in the export folder.
bool CMainFrame::SaveGraphPicture(int filterIndex, const std::string& chosen, QWidget* graph) {
  if (!graph) graph = ActiveGraph();
  if (!graph || !windows_.graphPicture) return false;
  std::string path = chosen;
  int filter = filterIndex;
  if (path.empty()) {
    const chamber::CChamberDoc* doc = windows_.graphDocument ? windows_.graphDocument(graph) : document();
    // The window's title up to the first ":" (a window number such as ":2" goes).
    const QWidget* frame = graph->parentWidget() ? graph->parentWidget() : graph;
    const QString name = frame->windowTitle().section(':', 0, 0);
    platform::FileChoice choice;
    choice.save = true;
    choice.title = "Save Graph As";
    choice.filter = kPictureFileFilter;
    choice.filterIndex = filterIndex;
    const std::string folder = doc ? ExportFolder(*doc) : ctx_.folders.data;
    choice.initialPath = folder + QFile::encodeName(name).toStdString();
    const std::optional<platform::ChosenFile> file = ctx_.prompt->ChooseFileAndFilter(choice);
    if (!file) return false;
    path = file->path;
    filter = file->filterIndex;
  }
  // The file format and final path come from PictureTargetFor, based on the path and the filter;
  // the picture is drawn at the graph's on-screen size.
  const PictureTarget target = PictureTargetFor(path, filter);
  const QSize size = graph->size();
  return WritePictureFile(windows_.graphPicture(graph, size, target.format), target.format, target.path,
                          *ctx_.prompt);
}

// Renders the graph three times at its current size. If any rendering is empty, nothing goes to
// the clipboard, and the mime data, which the clipboard never received, is deleted here.
bool CMainFrame::CopyGraph(QWidget* graph) {
  if (!graph) graph = ActiveGraph();
  if (!graph || !windows_.graphPicture) return false;
  const QSize size = graph->size();
  const std::vector<std::uint8_t> wmf = windows_.graphPicture(graph, size, PictureFormat::Wmf);
  const std::vector<std::uint8_t> emf = windows_.graphPicture(graph, size, PictureFormat::Emf);
  const std::vector<std::uint8_t> png = windows_.graphPicture(graph, size, PictureFormat::Png);
  auto* chamberGraph = qobject_cast<CChamberGraph*>(graph);
  // The picture (PNG, SVG) and the cursor read-out as text, where the graph gives them.
  QMimeData* data = chamberGraph ? GraphMimeData(*chamberGraph, size) : new QMimeData;
  if (!data || wmf.empty() || emf.empty() || png.empty()) {
    delete data;
    ctx_.prompt->Show("Copy operation failed", "Notice", platform::Buttons::Ok, platform::Icon::None, true);
    return false;
  }
  // Programs that take metafiles get them; the rest take the picture.
  data->setData("image/x-wmf", QByteArray(reinterpret_cast<const char*>(wmf.data()), static_cast<int>(wmf.size())));
  data->setData("image/x-emf", QByteArray(reinterpret_cast<const char*>(emf.data()), static_cast<int>(emf.size())));
  // The PNG becomes the clipboard image only when GraphMimeData has not already set one; a graph
  // that is not a CChamberGraph gets a plain QMimeData and so always takes the PNG.
  if (!data->hasImage()) data->setImageData(QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG"));
  // Here the clipboard takes ownership of the mime data.
  QApplication::clipboard()->setMimeData(data);
  return true;
}

// Each save entry opens the Save As dialog with its own picture filter preselected; the menu is
// parented to the graph it acts on.
QMenu* CMainFrame::NewGraphContextMenu(QWidget* graph) {
  auto* menu = new QMenu(graph);
  menu->addAction("Meta File", this, [this, graph] { SaveGraphPicture(kPictureFilterWmf, {}, graph); });
  menu->addAction("Bitmap File", this, [this, graph] { SaveGraphPicture(kPictureFilterBmp, {}, graph); });
  menu->addAction("PNG File", this, [this, graph] { SaveGraphPicture(kPictureFilterPng, {}, graph); });
  menu->addSeparator();
  menu->addAction("Copy Graph", this, [this, graph] { CopyGraph(graph); });
  return menu;
}

void CMainFrame::AddGraphContextMenu(QWidget* graph) {
  // Without a graphPicture callback, the graph keeps its default context menu.
  if (!windows_.graphPicture) return;
  graph->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(graph, &QWidget::customContextMenuRequested, this, [this, graph](const QPoint& at) {
    QMenu* menu = NewGraphContextMenu(graph);
    // A new menu is built for every request and deleted once it closes, so repeated right-clicks
    // do not pile up menus.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(graph->mapToGlobal(at));
  });
}

void CMainFrame::StepDataFile(int direction) {
  // Only a test opened from a data file steps, and never one that is running.
  if (!document() || dataFilePath_.empty() || (engine() && engine()->IsRunning())) return;
  // The step direction goes to dataSteps_, starting from the file currently open; an empty result
  // means there is no neighbouring file in that direction.
  const std::optional<std::string> next = dataSteps_.Step(dataFilePath_, direction);
  if (!next) {
    ctx_.prompt->Show("No more files in this directory", "Notice", platform::Buttons::Ok, platform::Icon::None, true);
    return;
  }
  steppingData_ = true;
  // The quiet open keeps the station's own messages out of the way; the single message below names
  // the file that failed.
  const bool opened = OpenTestFile(*next, true);
  steppingData_ = false;
  if (!opened) ctx_.prompt->Show(*next, "Unable to open file", platform::Buttons::Ok, platform::Icon::None, true);
}

}  // namespace kelvora::ui
