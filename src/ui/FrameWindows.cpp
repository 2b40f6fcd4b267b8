/*
 * Builds the callback table the main frame uses to make graph windows and to open the graph,
 * colour, configuration, manual-edit, start-offset and report-graph dialogs. Each graph callback
 * first casts the widget to CChamberGraph and does nothing, or returns false, null or empty, for
 * any other widget. The configuration sheet and the manual edit both read and write chamber.ini in
 * the data folder. The manual-edit settings are made once per table and shared by every copy of
 * its callback, so rates set in one edit come back in the next.
 */
#include "ui/FrameWindows.h"
#include "ui/report/QtReportGraphs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

#include "chamber/ChamberDoc.h"
#include "chamber/DewPoint.h"
#include "chamber/ManualEdit.h"
#include "chamber/RunEngine.h"
#include "platform/IniFile.h"
#include "platform/SerialPort.h"
#include "platform/Text.h"
#include "ui/config/CConfigurationSheet.h"
#include "ui/dialogs/CChamberEdit.h"
#include "ui/dialogs/CChamberGraphSelection.h"
#include "ui/dialogs/CChamberStartOffset.h"
#include "ui/dialogs/CGraphColors.h"
#include "ui/dialogs/CParameters.h"
#include "ui/dialogs/CRemoteInput.h"
#include "ui/dialogs/ManualEditState.h"
#include "ui/graphs/ChamberGraph.h"
#include "ui/graphs/GraphPictures.h"

namespace kelvora::ui {
namespace {

// The configuration sheet on a page; true when an applied Parameters page changed the
// controller selection, so the driver must be made again.
bool ShowConfiguration(const FrameContext& context, ConfigPageId page, const ConfigSheetLink& link, QWidget* parent) {
  // The sheet gets the serial device list through a hook, so the list is read only when the
  // Parameters page asks for it.
  ParametersHooks hooks;
  hooks.serialDevices = [] { return platform::ListSerialDevices(); };
  hooks.measurementDevices = link.measurementDevices;
  hooks.useDevice = link.useMeasurementDevice;
  CConfigurationSheet sheet(context.folders.data + "chamber.ini", *context.prompt, link, hooks, page, parent);
  sheet.exec();
  // Pages applied before a refusal or Cancel stay applied.
  return sheet.driverMustBeRecreated();
}

// The dialog's answers go to the chamber core's manual edit. The dialog has already
// made the dew-point check and limited the rates, so the core is not asked to again.
class ManualEditOnEngine final : public ManualEditCore {
 public:
  // Only references are held: the engine, settings and prompt must outlive the object, which
  // ShowManualEdit keeps by making it a local next to the dialog.
  ManualEditOnEngine(chamber::RunEngine& engine, chamber::ManualEditSettings& settings,
                     platform::Prompt& prompt, std::string iniPath)
      : engine_(engine), settings_(settings), prompt_(prompt), iniPath_(std::move(iniPath)) {}
  float DewPoint(float t, float rh) const override { return chamber::DewPoint(t, rh); }
  // Copies the three quantities, in the order temperature, humidity, vibration, into the core's
  // request; the setPoints, changed and rates arrays must use the same order.
  void Apply(const ManualEditAnswers& answers) override {
    chamber::ManualEditRequest request;
    chamber::ManualEditEntry* entries[] = {&request.temperature, &request.humidity, &request.vibration};
    for (int q = 0; q < 3; ++q) {
      entries[q]->target = answers.setPoints[q];
      entries[q]->targetChanged = answers.changed[q];
      // The rate goes over as text; "%.16g" keeps up to 16 significant digits, so a rate of 0.5
      // becomes "0.5" and 1.25e-7 stays exact.
      entries[q]->rate = platform::FormatC("%.16g", answers.rates[q]);
    }
    request.events = answers.events;
    // Works on a copy with the dew check off, so the stored dew mode is kept for the next edit.
    chamber::ManualEditSettings settings = settings_;
    settings.dew.mode = chamber::DewMode::Off;
    chamber::ApplyManualEdit(engine_, request, settings, prompt_, platform::IniFile(iniPath_));
    // The rates in use carry over to the next edit.
    settings_.temperatureRate = settings.temperatureRate;
    settings_.humidityRate = settings.humidityRate;
    settings_.vibrationRate = settings.vibrationRate;
  }

 private:
  chamber::RunEngine& engine_;
  chamber::ManualEditSettings& settings_;
  platform::Prompt& prompt_;
  std::string iniPath_;
};

// Runs one manual edit on the running engine; nothing is shown when BeginManualEdit refuses.
void ShowManualEdit(const FrameContext& context, chamber::ManualEditSettings& settings,
                    chamber::RunEngine& engine, QWidget* parent) {
  // The measurement-device check comes first; when it fails the test has stopped.
  if (!chamber::BeginManualEdit(engine, settings)) return;
  const std::string iniPath = context.folders.data + "chamber.ini";
  ManualEditState state = ManualEditStateFrom(engine, context.settings);
  // The dialog opens with the rates last used in this frame, not the ones from the settings file.
  state.rates = {settings.temperatureRate, settings.humidityRate, settings.vibrationRate};
  ManualEditOnEngine core(engine, settings, *context.prompt, iniPath);
  CChamberEdit dialog(state, iniPath, *context.prompt, core, parent);
  dialog.exec();
}

}  // namespace

// Callers test each member before use, so a member left empty here disables its command in the
// frame.
FrameWindows StandardFrameWindows(const FrameContext& context) {
  FrameWindows windows;
  windows.newGraph = [](chamber::CChamberDoc& doc, const GraphSettings& settings, const GraphEnvironment& environment,
                       QWidget* parent) -> QWidget* {
    return new CChamberGraph(doc, environment, settings, parent);
  };
  windows.setGraphEnvironment = [](QWidget* widget, const GraphEnvironment& environment) {
    if (auto* graph = qobject_cast<CChamberGraph*>(widget)) graph->SetEnvironment(environment);
  };
  // Captured as a raw pointer: the prompt in the context must outlive the returned table.
  platform::Prompt* prompt = context.prompt;
  windows.graphSelection = [prompt](QWidget* widget, QWidget* parent) {
    auto* graph = qobject_cast<CChamberGraph*>(widget);
    if (!graph) return false;
    CChamberGraphSelection dialog(graph->settings(), *prompt, parent);
    // Cancelling leaves the graph's settings untouched and reports false.
    if (dialog.exec() != QDialog::Accepted) return false;
    graph->SetSettings(dialog.settings());
    return true;
  };
  windows.graphColors = [](const config::GraphColors& current, QWidget* parent) -> std::optional<config::GraphColors> {
    CGraphColors dialog(current, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.colors();
  };
  windows.refreshGraph = [](QWidget* widget) {
    if (auto* graph = qobject_cast<CChamberGraph*>(widget)) graph->Redraw();
  };
  windows.graphSettings = [](QWidget* widget) -> std::optional<GraphSettings> {
    if (auto* graph = qobject_cast<CChamberGraph*>(widget)) return graph->settings();
    return std::nullopt;
  };
  windows.graphDocument = [](QWidget* widget) -> const chamber::CChamberDoc* {
    if (auto* graph = qobject_cast<CChamberGraph*>(widget)) return &graph->document();
    return nullptr;
  };
  windows.graphPicture = [](QWidget* widget, QSize size, PictureFormat format) -> std::vector<std::uint8_t> {
    if (auto* graph = qobject_cast<CChamberGraph*>(widget)) return GraphPicture(*graph, size, format);
    return {};
  };
  windows.configuration = [context](ConfigPageId page, const ConfigSheetLink& link, QWidget* parent) {
    return ShowConfiguration(context, page, link, parent);
  };
  // Built once from the settings and shared by the lambda's copies; later edits change this
  // object, not context.settings.
  auto manualSettings = std::make_shared<chamber::ManualEditSettings>(chamber::ManualEditSettingsFrom(context.settings));
  // The serial controller argument is not used; the edit goes through the engine.
  windows.manualEdit = [context, manualSettings](chamber::RunEngine& engine, controllers::CSerialController*,
                                                 QWidget* parent) {
    ShowManualEdit(context, *manualSettings, engine, parent);
  };
  windows.startOffset = [prompt](std::int64_t lastRunSeconds, QWidget* parent) {
    return CChamberStartOffset::Ask(lastRunSeconds, *prompt, parent);
  };
  // Taken from the settings when the table is built; report graphs made later use this copy.
  const GraphEnvironment graphEnvironment = GraphEnvironmentFrom(context.settings);
  windows.reportGraphs = [graphEnvironment](const chamber::CChamberDoc& doc) -> std::unique_ptr<output::ReportGraphPainter> {
    return std::make_unique<QtReportGraphs>(doc, graphEnvironment);
  };
  return windows;
}

}  // namespace kelvora::ui
