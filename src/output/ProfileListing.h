#pragma once
// The profile as report rows ("[PARAM:Segments]"): one row per step with its run time
// and set points, the next segment's kind and end values, and its event outputs.
#include <string>

#include "output/ReportSource.h"
#include "output/ReportStyle.h"

namespace kelvora::output {

void AppendProfileListing(const ReportSource& source, ReportStyle style, std::string& out);

}  // namespace kelvora::output
