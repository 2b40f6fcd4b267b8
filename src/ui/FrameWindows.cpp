#include "ui/FrameWindows.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "chamber/ChamberDoc.h"
#include "chamber/ManualEdit.h"
#include "chamber/RunEngine.h"
#include "platform/SerialPort.h"
#include "ui/dialogs/CChamberEdit.h"
#include "ui/dialogs/ManualEditState.h"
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

// The dialog's answers go to the chamber core's manual edit.
class ManualEditOnEngine final : public ManualEditCore {
 public:
  explicit ManualEditOnEngine(chamber::RunEngine& engine) : engine_(engine) {}
  float DewPoint(float t, float rh) const override { return chamber::DewPoint(t, rh); }
  void Apply(const ManualEditAnswers& answers) override {
    chamber::ManualEditRequest request;
    request.changed = answers.changed;
    request.targets = answers.setPoints;
    request.rates = answers.rates;
    request.events = answers.events;
    chamber::ApplyManualEdit(engine_.doc(),
                             {engine_.currentTempSP(), engine_.currentHumiditySP(), engine_.currentVibrationSP()},
                             request);
  }

 private:
  chamber::RunEngine& engine_;
};

void ShowManualEdit(const FrameContext& context, chamber::RunEngine& engine, QWidget* parent) {
  ManualEditOnEngine core(engine);
  CChamberEdit dialog(ManualEditStateFrom(engine, context.settings), context.folders.data + "chamber.ini",
                      *context.prompt, core, parent);
  dialog.exec();
}

}  // namespace

FrameWindows StandardFrameWindows(const FrameContext& context) {
  FrameWindows windows;
  const GraphEnvironment environment = GraphEnvironmentFrom(context.settings);
  windows.newGraph = [environment](chamber::CChamberDoc& doc, int kind, QWidget* parent) -> QWidget* {
    GraphSettings settings;
    settings.kind = kind;
    return new CChamberGraph(doc, environment, settings, parent);
  };
  windows.refreshGraph = [](QWidget* widget) {
    if (auto* graph = qobject_cast<CChamberGraph*>(widget)) graph->Redraw();
  };
  windows.parameters = [context](QWidget* parent) { return ShowParameters(context, parent); };
  windows.manualEdit = [context](chamber::RunEngine& engine, controllers::CSerialController*, QWidget* parent) {
    ShowManualEdit(context, engine, parent);
  };
  platform::Prompt* prompt = context.prompt;
  windows.startOffset = [prompt](std::int64_t lastRunSeconds, QWidget* parent) {
    return CChamberStartOffset::Ask(lastRunSeconds, *prompt, parent);
  };
  return windows;
}

}  // namespace kelvora::ui
