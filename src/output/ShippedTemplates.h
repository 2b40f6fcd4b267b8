#pragma once
// The report templates a fresh data folder gets: the files shipped in the program's
// shared folder under "templates/Chamber/" (one for a profile before its test, and
// "Test Report.rtf" for a finished test with its graphs).
#include <filesystem>
#include <string>

namespace kelvora::output {

// Copies each shipped template that is missing from "<data>Templates/Chamber/"; an
// operator's edited template is never replaced. False, with a line in the log, when the
// shipped templates cannot be found or one could not be copied.
bool InstallReportTemplates(const std::string& dataFolder);
bool InstallReportTemplates(const std::string& dataFolder, const std::filesystem::path& shippedFolder);

}  // namespace kelvora::output
