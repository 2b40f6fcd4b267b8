#pragma once
// The acquisition log "NIcDaq.txt": one line per event, stamped with the local time
// to the millisecond. The file is opened for appending and closed again for every
// line, so a crash loses nothing and another program may read it at any time.
#include <ctime>
#include <string>
#include <string_view>

namespace kelvora::daq {

// "%4d-%02d-%02d %2d:%02d:%02d %03d : %-30s:%s\n" with the date and time of `local`.
std::string FormatDaqLogLine(const std::tm& local, int millisecond, std::string_view context,
                             std::string_view message);
// The line for now, in local time.
std::string DaqLogLineNow(std::string_view context, std::string_view message);
// Appends `line` to the file at `path`, creating it when missing; false when it cannot
// be written.
bool AppendDaqLogLine(const std::string& path, std::string_view line);

}  // namespace kelvora::daq
