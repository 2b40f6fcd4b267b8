#pragma once
// What happens to a finished report: opened in the desktop's viewer, or printed.
#include <optional>
#include <string>

namespace kelvora::output {

class ReportLauncher {
 public:
  virtual ~ReportLauncher() = default;
  // False when there is no way to open or print the file.
  virtual bool Open(const std::string& path) = 0;
  virtual bool Print(const std::string& path) = 0;
  // Waits up to `maxSeconds` until the spooler has no job left of those Print sent;
  // false when some were still waiting.
  virtual bool WaitForPrinting(int maxSeconds) { return true; }
};

// The desktop's way: "xdg-open" opens; printing goes to the default CUPS queue with
// "lp", a rich-text report converted to PDF by LibreOffice first (CUPS prints PDF and
// plain text, not rich text). Programs run without a shell.
class SystemReportLauncher final : public ReportLauncher {
 public:
  bool Open(const std::string& path) override;
  bool Print(const std::string& path) override;
  bool WaitForPrinting(int maxSeconds) override;

 private:
  std::string jobs_;   // the CUPS job ids sent, one a line
};

// LibreOffice's headless conversion of `document` to "<outFolder>/<name>.pdf"; the PDF's
// path, or nullopt (with the reason in `error`) when LibreOffice is missing or failed.
std::optional<std::string> ConvertToPdf(const std::string& document, const std::string& outFolder,
                                        std::string* error = nullptr);

}  // namespace kelvora::output
