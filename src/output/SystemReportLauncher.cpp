/*
 * Opens, converts and prints reports by running desktop and print programs as child processes.
 * Print converts rich text to PDF with ConvertToPdf in a temporary folder, hands the file to lp,
 * and keeps each job id that lp reports in jobs_. WaitForPrinting then polls lpstat until none of
 * those ids is still queued. Paths handed to the programs are made absolute first.
 */
#include "output/ReportLauncher.h"

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/Log.h"
#include "platform/Process.h"
#include "platform/TempFile.h"
#include "platform/Text.h"

namespace kelvora::output {
namespace {

using namespace std::chrono_literals;

// A relative name could read as an option to the program it is handed to.
std::string Absolute(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  // When the path cannot be made absolute, it is used as given.
  return ec ? path : absolute.string();
}

bool IsRichText(const std::string& path) {
  const std::string ext = std::filesystem::path(path).extension().string();
  // A name without an extension counts as rich text too, so "report" is converted just like
  // "report.RTF".
  return ext.empty() || platform::EqualsNoCase(ext, ".rtf");
}

// "request id is queue-42 (1 file(s))" names the job.
std::string JobId(const std::string& lpOutput) {
  constexpr std::string_view kLead = "request id is ";
  const std::size_t at = lpOutput.find(kLead);
  if (at == std::string::npos) return {};
  const std::size_t start = at + kLead.size();
  const std::size_t end = lpOutput.find_first_of(" \r\n", start);
  // Example: "request id is queue-42 (1 file(s))" gives "queue-42"; when no space or line end
  // follows the id, the rest of the output is taken.
  return lpOutput.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

std::optional<std::string> ConvertToPdf(const std::string& document, const std::string& outFolder,
                                        std::string* error) {
  const auto fail = [error](std::string why) -> std::optional<std::string> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  // Uses soffice when it is found, otherwise tries libreoffice.
  const char* office = platform::FindProgram("soffice") ? "soffice" : "libreoffice";
  if (!platform::FindProgram(office)) return fail("LibreOffice (soffice) is not installed");
  // A profile of its own, so a LibreOffice the user has open does not take the job over.
  const std::optional<std::string> profile = platform::MakeTemporaryFolder(platform::TemporaryFolder(), "kelvora-lo-");
  if (!profile) return fail("cannot create a temporary folder for LibreOffice");
  platform::ProcessOptions options;
  options.timeout = 3min;
  const platform::ProcessResult run = platform::RunProcess(
      {office, "-env:UserInstallation=file://" + *profile, "--headless", "--convert-to", "pdf", "--outdir",
       Absolute(outFolder), Absolute(document)},
      options);
  std::error_code ec;
  // The profile is removed whether or not the conversion worked.
  std::filesystem::remove_all(*profile, ec);
  // The converter names its output after the input's stem, so "/data/run.rtf" converted into
  // "/tmp/x" is expected as "/tmp/x/run.pdf"; that file must exist for the call to succeed.
  const std::string pdf =
      (std::filesystem::path(Absolute(outFolder)) / std::filesystem::path(document).stem()).string() + ".pdf";
  if (!run.Succeeded() || !std::filesystem::is_regular_file(pdf, ec)) {
    return fail(platform::FormatC("LibreOffice could not convert the report (exit %d)", run.exitCode));
  }
  return pdf;
}

bool SystemReportLauncher::Open(const std::string& path) {
  platform::ProcessOptions options;
  options.timeout = 10s;   // some viewers keep xdg-open waiting; the report is shown by then
  const platform::ProcessResult run = platform::RunProcess({"xdg-open", Absolute(path)}, options);
  // A viewer still running at the timeout counts as shown; one that has finished must have exited
  // with 0.
  return run.started && (!run.finished || run.exitCode == 0);
}

bool SystemReportLauncher::Print(const std::string& path) {
  std::string printable = Absolute(path);
  std::optional<std::string> scratch;   // a private folder for the PDF, never beside the report
  if (IsRichText(path)) {
    scratch = platform::MakeTemporaryFolder(platform::TemporaryFolder(), "kelvora-print-");
    std::string why = "cannot create a temporary folder";
    // why keeps its default text when no scratch folder could be made.
    const std::optional<std::string> pdf = scratch ? ConvertToPdf(path, *scratch, &why) : std::nullopt;
    if (!pdf) {
      platform::LogError("print: " + why);
      std::error_code ec;
      if (scratch) std::filesystem::remove_all(*scratch, ec);
      return false;
    }
    printable = *pdf;
  }
  platform::ProcessOptions options;
  options.captureOutput = true;
  options.timeout = 1min;
  // captureOutput keeps lp's reply, from which JobId takes the job id.
  const platform::ProcessResult run = platform::RunProcess({"lp", printable}, options);
  if (scratch) {
    // CUPS has its own copy of a job once lp returns.
    std::error_code ec;
    std::filesystem::remove_all(*scratch, ec);
  }
  if (!run.Succeeded()) {
    platform::LogError(run.started ? platform::FormatC("print: lp failed (exit %d)", run.exitCode)
                                   : std::string("print: lp (CUPS) is not installed"));
    return false;
  }
  // jobs_ holds one id per line, and WaitForPrinting reads it.
  if (const std::string job = JobId(run.output); !job.empty()) jobs_ += job + "\n";
  return true;
}

bool SystemReportLauncher::WaitForPrinting(int maxSeconds) {
  // Checks maxSeconds + 1 times with a one-second sleep between checks, so maxSeconds 3 waits
  // about three seconds plus the lpstat runs, and 0 checks once without sleeping.
  for (int i = 0; i <= maxSeconds; ++i) {
    platform::ProcessOptions options;
    options.captureOutput = true;
    options.timeout = 10s;
    const platform::ProcessResult queue = platform::RunProcess({"lpstat", "-o"}, options);
    if (!queue.Succeeded()) return true;   // no spooler to ask: nothing is known to wait
    bool pending = false;
    std::istringstream ids(jobs_);
    for (std::string id; std::getline(ids, id);) {
      // Matching the id with a trailing space keeps "queue-4" from matching a line about
      // "queue-42".
      if (queue.output.find(id + " ") != std::string::npos) pending = true;
    }
    if (!pending) return true;
    if (i < maxSeconds) std::this_thread::sleep_for(1s);
  }
  // At least one job was still queued at the last check.
  return false;
}

}  // namespace kelvora::output
