// kelvora-cli export DATAFILE OUT: a chamber file's data as comma-separated or
// tab-delimited text (.csv, .txt) or as a level-4 MAT file (.mat), as File > Save As
// writes them.
#include <filesystem>
#include <string>

#include "chamber/OpenAnyChamberFile.h"
#include "cli/ChamberInput.h"
#include "output/MatExport.h"
#include "output/TextExport.h"

namespace kelvora::cli {
namespace {

int RunExport(CliContext& context, const std::vector<std::string>& args) {
  if (args.size() != 2) return CliError("export", "usage: export DATAFILE OUT (.csv, .txt or .mat)", 2);
  const std::string& in = args[0];
  const std::string& out = args[1];
  const std::string ext = ExtensionOf(out);
  if (ext != "csv" && ext != "txt" && ext != "mat") {
    return CliError("export", "OUT must end in .csv, .txt or .mat: " + out, 2);
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(in, ec)) return CliError("export", "cannot open " + in);
  auto doc = MakeChamberDoc(context, context.prompt);
  if (!doc) return CliError("export", "out of memory");
  const chamber::OpenResult opened = chamber::OpenAnyChamberFile(*doc, in, chamber::OpenMode::AsTest, false);
  if (!opened.opened) return CliError("export", "cannot read " + in);
  const bool written = ext == "mat" ? output::ExportMat(*doc, out) : output::ExportText(*doc, out);
  return written ? 0 : 1;
}

}  // namespace

KELVORA_CLI_COMMAND(export, "export", "export DATAFILE OUT  the recorded data as .csv, .txt (tabs) or .mat", RunExport);

}  // namespace kelvora::cli
