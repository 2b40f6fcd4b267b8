// Test-schedule files (".qtl") and the loop rows in them: every file is read without a
// crash, and following its loop rows always ends.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "automation/ScheduleFile.h"
#include "automation/TestSchedule.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelvora::automation;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> shown = ParseScheduleLines(text, false);
  const std::vector<std::string> rows = ParseScheduleLines(text, true);
  Check(shown.size() == rows.size());
  for (const std::string& row : shown) Check(!row.empty() && row.find('\n') == std::string::npos);
  auto read = [&rows](int r) {
    return r >= 1 && r <= kScheduleRows && static_cast<std::size_t>(r) <= rows.size() ? rows[r - 1] : std::string();
  };
  int current = 1;
  int passes = 0;
  for (int step = 0; step < 60 && current != 0; ++step) {
    if (FollowLoopRows(read, current, passes).empty()) break;
    ++current;
  }
  return 0;
}
