// The report commands of the main frame: Create Report and Print Report on the open test.
#include "output/ReportLauncher.h"
#include "output/ReportTags.h"
#include "ui/MainFrame.h"
#include "chamber/ChamberDoc.h"
#include "platform/Prompt.h"

namespace kelvora::ui {

// Returns an empty source when no test is open.
output::ReportSource CMainFrame::reportSource() const {
  if (!document()) return {};
  return output::MakeReportSource(*document(), station_->documentFile(), ctx_.settings.vendor);
}

output::ReportOutcome CMainFrame::MakeReport(output::ReportMode mode, const std::string& templateName,
                                             const std::string& outputName) {
  if (!document()) {
    ctx_.prompt->Show("Can't create report: Document not found.", "Error", platform::Buttons::Ok,
                      platform::Icon::None, true);
    return {};
  }
  // A launcher given in the context is used. Otherwise one is made on the first report and kept in
  // ownLauncher_ for later calls.
  if (!ctx_.reportLauncher && !ownLauncher_) ownLauncher_ = std::make_unique<output::SystemReportLauncher>();
  // The graph painter lives only until CreateReport returns. It is null when the frame has no
  // reportGraphs hook.
  const std::unique_ptr<output::ReportGraphPainter> graphs =
      windows_.reportGraphs ? windows_.reportGraphs(*document()) : nullptr;
  output::ReportEnvironment env;
  env.prompt = ctx_.prompt;
  env.launcher = ctx_.reportLauncher ? ctx_.reportLauncher : ownLauncher_.get();
  env.graphs = graphs.get();
  env.dataFolder = ctx_.folders.data;
  return output::CreateReport(reportSource(), outputName, templateName, mode, env);
}

// Both commands rely on MakeReport's default template and output names.
void CMainFrame::OnCreateReport() { MakeReport(output::ReportMode::CreateAndOpen); }

void CMainFrame::OnPrintReport() { MakeReport(output::ReportMode::Print); }

}  // namespace kelvora::ui
