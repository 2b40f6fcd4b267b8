#pragma once
// The report templates a fresh data folder gets, in the template folder of chamber
// documents: one for a profile before its test and "Test Report.rtf" for a finished
// test with its graphs.
#include <string>
#include <string_view>

namespace kelvora::output {

std::string_view ProfileReportTemplate();
std::string_view TestReportTemplate();

// Writes each template that is missing from "<data>Templates/Chamber/"; an operator's
// edited template is never replaced. False when one could not be written.
bool InstallReportTemplates(const std::string& dataFolder);

}  // namespace kelvora::output
