#pragma once
// A report from a template: the template and the report file chosen (or given), the
// copy with every tag replaced, then the report opened or printed.
#include <string>

#include "output/ReportGraph.h"
#include "output/ReportLauncher.h"
#include "output/ReportSource.h"
#include "platform/Prompt.h"

namespace kelvora::output {

enum class ReportMode { Print = 1, CreateAndOpen = 2 };

struct ReportEnvironment {
  platform::Prompt* prompt = nullptr;       // dialogs and messages; required
  ReportLauncher* launcher = nullptr;       // null: reports are written and left alone
  ReportGraphPainter* graphs = nullptr;     // null: graph tags give "[GRAPH:ERROR]"
  std::string dataFolder;                   // ends with "/"
  std::string temporaryFolder;              // empty: the user's ($TMPDIR, else /tmp)
};

struct ReportOutcome {
  bool written = false;    // the report file exists
  bool launched = false;   // and was opened or handed to the printer
  std::string path;        // the report file
};

// The template's kind: its extension lower-cased (at most 7 characters), "rtf" for a
// name without one.
std::string TemplateKind(const std::string& templatePath);

// The template folder of chamber documents: "<data>Templates/Chamber/".
std::string ChamberTemplateFolder(const std::string& dataFolder);

// Empty names are asked for with dialogs (a print goes to a new temporary file).
ReportOutcome CreateReport(const ReportSource& source, const std::string& outputName,
                           const std::string& templateName, ReportMode mode, const ReportEnvironment& env);

}  // namespace kelvora::output
