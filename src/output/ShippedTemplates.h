#pragma once
// The report templates a fresh data folder gets: "Test Specification.rtf" (the profile
// before a test) and "Test Report.rtf" (a finished test with its graphs), in the
// template folder of chamber documents.
#include <string>
#include <string_view>

namespace kelvora::output {

std::string_view TestSpecificationTemplate();
std::string_view TestReportTemplate();

// Writes each template that is missing from "<data>Templates/Chamber/"; an operator's
// edited template is never replaced. False when one could not be written.
bool InstallReportTemplates(const std::string& dataFolder);

}  // namespace kelvora::output
