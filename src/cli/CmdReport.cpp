// kelvora-cli report FILE TEMPLATE OUT [--pdf]: a report from a profile or data file,
// without a display; --pdf also converts it with LibreOffice.
#include <cstdio>
#include <filesystem>

#include "chamber/OpenAnyChamberFile.h"
#include "cli/ChamberInput.h"
#include "cli/ReportGraphs.h"
#include "output/CreateReport.h"
#include "output/ReportLauncher.h"
#include "output/ShippedTemplates.h"

namespace kelvora::cli {
namespace {

constexpr int kNoPdf = 3;   // the report was written, the PDF could not be made

int RunReport(CliContext& context, const std::vector<std::string>& args) {
  std::vector<std::string> names;
  bool pdf = false;
  // --pdf may appear anywhere. Every other argument is positional, in the order FILE, TEMPLATE,
  // OUT.
  for (const std::string& a : args) {
    if (a == "--pdf") {
      pdf = true;
    } else {
      names.push_back(a);
    }
  }
  // Exactly three names are needed; anything else is a usage error, exit 2.
  if (names.size() != 3) return CliError("report", "usage: report FILE TEMPLATE OUT [--pdf]", 2);
  const std::string& file = names[0];
  const std::string& templ = names[1];
  const std::string& out = names[2];
  if (!std::filesystem::is_regular_file(file)) return CliError("report", "cannot open " + file);
  output::InstallReportTemplates(context.folders.data);   // a fresh data folder gets the shipped ones

  auto doc = MakeChamberDoc(context, context.prompt);
  if (!doc) return CliError("report", "out of memory");
  const chamber::OpenResult opened = chamber::OpenAnyChamberFile(*doc, file, chamber::OpenMode::AsTest, false);
  if (!opened.opened) return CliError("report", "cannot read " + file);

  // The painter is owned here and lent to the report through env, so it lives until CreateReport
  // has finished.
  const std::unique_ptr<output::ReportGraphPainter> graphs = MakeReportGraphs(*doc, context.settings);
  output::ReportEnvironment env;
  env.prompt = context.prompt;
  env.graphs = graphs.get();
  env.dataFolder = context.folders.data;
  // The vendor setting goes into the report source along with the document and its file name.
  const output::ReportSource source = output::MakeReportSource(*doc, file, context.settings.vendor);
  const output::ReportOutcome outcome =
      output::CreateReport(source, out, templ, output::ReportMode::CreateAndOpen, env);
  // A report that was not written exits 1 without a message here.
  if (!outcome.written) return 1;
  std::fprintf(stderr, "kelvora-cli report: wrote %s\n", outcome.path.c_str());
  if (!pdf) return 0;

  std::string why;
  // The PDF goes into OUT's folder; absolute() makes a bare file name resolve to the current
  // folder.
  const std::string folder = std::filesystem::absolute(out).parent_path().string();
  const std::optional<std::string> made = output::ConvertToPdf(out, folder, &why);
  // why holds the converter's reason for the message.
  if (!made) return CliError("report", "no PDF made: " + why, kNoPdf);
  std::fprintf(stderr, "kelvora-cli report: wrote %s\n", made->c_str());
  return 0;
}

}  // namespace

KELVORA_CLI_COMMAND(report, "report",
                    "report FILE TEMPLATE OUT [--pdf]   a report from a profile or data file and a .rtf/.txt "
                    "template; --pdf also makes OUT's PDF with LibreOffice (exit 3 when it cannot)",
                    RunReport);

}  // namespace kelvora::cli
