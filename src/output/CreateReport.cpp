/*
 * Builds a report file from a template. CreateReport takes the template by name or by dialog,
 * reads it, and copies it with parameter and graph tags expanded through handlers bound to the
 * source and environment. It then writes the result to a named, temporary or chosen file and asks
 * the launcher to open or print it. A failure or a cancelled dialog returns the outcome as far as
 * it got; errors are both logged and shown.
 */
#include "output/CreateReport.h"

#include <filesystem>

#include "chamber/ChamberDoc.h"
#include "output/ReportCopy.h"
#include "output/ReportTags.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/TempFile.h"
#include "platform/Text.h"

namespace kelvora::output {
namespace {

constexpr char kTemplateFilter[] = "Report Templates (*.rtf, *.txt)|*.rtf;*.txt|All Files (*.*)|*.*||";
constexpr char kReportFilter[] = "Rich Text Files (*.rtf)|*.rtf|Text Files (*.txt)|*.txt|All Files (*.*)|*.*||";

// A message of at most 254 characters, as the message buffer holds.
std::string Clipped(std::string text) {
  if (text.size() > 254) text.resize(254);
  return text;
}

void Error(const ReportEnvironment& env, std::string text) {
  platform::LogError(text);
  // The log gets the full text; only the dialog gets the clipped one.
  env.prompt->Show(Clipped(std::move(text)), "Error", platform::Buttons::Ok, platform::Icon::Error, true);
}

bool IsFolder(const std::string& path) {
  // The error_code overload keeps a missing or unreadable path from throwing; such a path just
  // counts as no folder.
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

std::optional<std::string> ChooseTemplate(const ReportSource& source, ReportMode mode, const ReportEnvironment& env) {
  platform::FileChoice choice;
  choice.title = platform::FormatC(mode == ReportMode::Print ? "Select template for printing '%s'"
                                                             : "Select template for creating report from '%s'",
                                   source.title.c_str());
  choice.filter = kTemplateFilter;
  choice.defaultExtension = "rtf";
  choice.initialPath = ChamberTemplateFolder(env.dataFolder);
  choice.recentFolders = "Template";
  return env.prompt->ChooseFile(choice);
}

std::optional<std::string> ChooseReportFile(const ReportSource& source, const std::string& kind,
                                            const ReportEnvironment& env) {
  platform::FileChoice choice;
  choice.save = true;
  choice.title = platform::FormatC("Save report for '%s' As...", source.title.c_str());
  choice.filter = kReportFilter;
  // Filter 1 is rich text; any other kind, such as "txt" or "doc", opens on filter 2, the text
  // files.
  choice.filterIndex = kind == "rtf" ? 1 : 2;
  choice.defaultExtension = kind;
  const std::string& docFolder = source.doc->dataFolder;
  // When the document's own folder is not a directory, the dialog starts in the data folder's Data
  // subfolder.
  choice.initialPath = IsFolder(docFolder) ? docFolder : env.dataFolder + "Data";
  choice.recentFolders = "Data";
  return env.prompt->ChooseFile(choice);
}

}  // namespace

std::string TemplateKind(const std::string& templatePath) {
  const std::size_t slash = templatePath.find_last_of("/\\");
  const std::size_t dot = templatePath.rfind('.');
  // A dot inside a folder name is no extension, so "reports.v2/summary" gives "rtf". "Summary.RTF"
  // gives "rtf" by lower-casing, and "report." gives an empty kind, which is then handled as plain
  // text.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "rtf";
  return platform::ToLowerAscii(templatePath.substr(dot + 1, 7));
}

std::string ChamberTemplateFolder(const std::string& dataFolder) { return dataFolder + "Templates/Chamber/"; }

ReportOutcome CreateReport(const ReportSource& source, const std::string& outputName,
                           const std::string& templateName, ReportMode mode, const ReportEnvironment& env) {
  ReportOutcome outcome;
  // Without a document or a prompt, nothing is done and nothing is shown.
  if (!source.doc || !env.prompt) return outcome;

  std::string templ = templateName;
  if (templ.empty()) {
    const std::optional<std::string> chosen = ChooseTemplate(source, mode, env);
    if (!chosen) return outcome;
    templ = *chosen;
  }
  const std::string kind = TemplateKind(templ);
  const bool richText = kind == "rtf";

  std::string templateBytes;
  if (!platform::ReadWholeFile(templ, templateBytes)) {
    Error(env, "Unable to open template file '" + templ + "'");
    return outcome;
  }

  const ReportStyle style = richText ? ReportStyle::RichText : ReportStyle::PlainText;
  TagHandlers handlers;
  // The handlers capture locals by reference, so they hold only for the copy below.
  handlers.param = [&](std::string_view text, std::string& out) { return ExpandParamTag(text, source, style, out); };
  handlers.graph = [&](std::string_view text, std::string& out) { return ExpandGraphTag(text, env.graphs, out); };
  std::string report;
  // Room for half as much again as the template, so moderate growth from expansions needs no
  // reallocation.
  report.reserve(templateBytes.size() + templateBytes.size() / 2);
  CopyWithSubstitution(templateBytes, richText, handlers, report);

  // The report file: named, a new temporary file for a print, or chosen.
  if (!outputName.empty()) {
    outcome.path = outputName;
  } else if (mode == ReportMode::Print) {
    const std::string folder = env.temporaryFolder.empty() ? platform::TemporaryFolder() : env.temporaryFolder;
    // A print writes its temporary file here and marks it written. If that fails, the path stays
    // empty and the save dialog below is the fallback.
    if (auto temp = platform::WriteNewTemporaryFile(folder, "zyx", "." + kind, report)) {
      outcome.path = *temp;
      outcome.written = true;
    }
  }
  if (outcome.path.empty()) {
    const std::optional<std::string> chosen = ChooseReportFile(source, kind, env);
    if (!chosen) return outcome;
    outcome.path = *chosen;
  }
  // Skipped for the temporary file, which already holds the report.
  if (!outcome.written) {
    std::string why;
    if (!platform::WriteFileAtomically(outcome.path, std::string_view(report), &why)) {
      platform::LogError("report " + outcome.path + ": " + why);
      Error(env, "Unable to write report file '" + outcome.path + "'");
      return outcome;
    }
    outcome.written = true;
  }

  // Without a launcher, the outcome reports the file as written but not launched.
  if (!env.launcher) return outcome;
  if (mode == ReportMode::CreateAndOpen) {
    outcome.launched = env.launcher->Open(outcome.path);
    if (!outcome.launched) {
      env.prompt->Show("Report was created, but there is no 'open' operation defined for this file type.", "Notice",
                       platform::Buttons::Ok, platform::Icon::None, true);
    }
  } else {
    // Reached for Print, also when outputName named the file; the report stays where it was
    // written.
    outcome.launched = env.launcher->Print(outcome.path);
    if (!outcome.launched) {
      env.prompt->Show("Report was created, but there is no 'print' operation defined for this file type.",
                       "Notice", platform::Buttons::Ok, platform::Icon::None, true);
    }
  }
  return outcome;
}

}  // namespace kelvora::output
