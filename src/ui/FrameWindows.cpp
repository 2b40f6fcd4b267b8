#include "ui/FrameWindows.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "platform/SerialPort.h"
#include "ui/dialogs/CChamberStartOffset.h"
#include "ui/dialogs/CParameters.h"
#include "ui/graphs/ChamberGraph.h"

namespace kelvora::ui {
namespace {

// The configuration sheet with its "Configuration" page; true when OK changed the
// controller or its line, so the driver must be made again.
bool ShowParameters(const FrameContext& context, QWidget* parent) {
  QDialog sheet(parent);
  sheet.setWindowTitle("Configuration");
  bool recreate = false;
  ParametersHooks hooks;
  hooks.serialDevices = [] { return platform::ListSerialDevices(); };
  hooks.applied = [&recreate](bool driver) { recreate = recreate || driver; };
  auto* page = new CParameters(context.folders.data + "chamber.ini", *context.prompt, hooks, &sheet);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &sheet);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &sheet, [&] {
    if (page->Apply()) sheet.accept();
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &sheet, &QDialog::reject);
  auto* layout = new QVBoxLayout(&sheet);
  layout->addWidget(page);
  layout->addWidget(buttons);
  return sheet.exec() == QDialog::Accepted && recreate;
}

}  // namespace

FrameWindows StandardFrameWindows(const FrameContext& context) {
  FrameWindows windows;
  GraphEnvironment environment;
  environment.units = context.settings.units;
  environment.colors = context.settings.graphColors;
  environment.vendor = context.settings.vendor;
  windows.newGraph = [environment](chamber::CChamberDoc& doc, int kind, QWidget* parent) -> QWidget* {
    GraphSettings settings;
    settings.kind = kind;
    return new CChamberGraph(doc, environment, settings, parent);
  };
  windows.refreshGraph = [](QWidget* widget) {
    if (auto* graph = qobject_cast<CChamberGraph*>(widget)) graph->Redraw();
  };
  windows.parameters = [context](QWidget* parent) { return ShowParameters(context, parent); };
  platform::Prompt* prompt = context.prompt;
  windows.startOffset = [prompt](std::int64_t lastRunSeconds, QWidget* parent) {
    return CChamberStartOffset::Ask(lastRunSeconds, *prompt, parent);
  };
  return windows;
}

}  // namespace kelvora::ui
