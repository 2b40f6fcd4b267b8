/*
 * Turns one line of the remote-control file into a verb and its raw arguments, and a manual
 * command's arguments into a numeric target and rate. Only the first four characters, lowered,
 * choose the verb, so "STOP now" and "stopped" both stop; arguments keep their case.
 */
#include "automation/RemoteCommand.h"

#include <algorithm>
#include <cmath>

#include "chamber/ChamberConstants.h"
#include "platform/Text.h"

namespace kelvora::automation {
namespace {

// A rate this large means a step straight to the target; the same digits, as text, are the rate of
// a manual command written without a comma.
constexpr double kStepRate = 9999999.0;
constexpr const char* kNoRateText = "9999999";
constexpr double kTargetRange = 9999.9;

bool StartsWith(std::string_view lower, std::string_view word) { return lower.substr(0, word.size()) == word; }

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n' || text.back() == '\v' || text.back() == '\f')) {
    text.remove_suffix(1);
  }
  return text;
}

// Targets are clamped, so "12000" gives 9999.9 and "-20000" gives -9999.9; a NaN gives 0.
float TargetNumber(std::string_view text) {
  const double value = platform::ParseDoubleLikeAtof(text);
  if (std::isnan(value)) return 0.0f;
  return static_cast<float>(std::clamp(value, -kTargetRange, kTargetRange));
}

}  // namespace

RemoteCommand ParseRemoteCommand(std::string_view line) {
  RemoteCommand c;
  const std::string lower = platform::ToLowerAscii(line.substr(0, 4));
  if (StartsWith(lower, "stop")) {
    c.verb = RemoteVerb::Stop;
  } else if (StartsWith(lower, "run")) {
    c.verb = RemoteVerb::Run;
  } else if (StartsWith(lower, "cont")) {
    c.verb = RemoteVerb::Continue;
  } else if (StartsWith(lower, "load")) {
    c.verb = RemoteVerb::Load;
    const std::string_view trimmed = TrimRight(line);
    // The path starts after "load" and one separator character: "load /tests/a.qcp" gives
    // "/tests/a.qcp", while a bare "load" leaves it empty.
    if (trimmed.size() > 4) c.path = std::string(trimmed.substr(std::min<std::size_t>(5, trimmed.size())));
  } else if (StartsWith(lower, "man")) {
    c.verb = RemoteVerb::Manual;
    // The fourth character is the quantity, so "mant25,2" gives 't', target "25" and rate "2".
    c.quantity = lower.size() > 3 ? lower[3] : 0;
    const std::string_view args = line.size() > 4 ? line.substr(4) : std::string_view{};
    const auto comma = args.find(',');
    c.target = std::string(args.substr(0, comma));
    c.rate = comma == std::string_view::npos ? std::string(kNoRateText) : std::string(args.substr(comma + 1));
  } else if (StartsWith(lower, "stat")) {
    c.verb = RemoteVerb::Status;
  }
  return c;
}

ManualRamp ManualRampOf(char quantity, std::string_view target, std::string_view rate) {
  ManualRamp r;
  const std::string upper = [&] {
    std::string u(target);
    for (char& ch : u) {
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    return u;
  }();
  const bool off = quantity == 't' ? upper.rfind("OFF", 0) == 0 : upper.find("OFF") != std::string::npos;
  r.target = off ? chamber::kOffMarker : TargetNumber(upper);
  double value = platform::ParseDoubleLikeAtof(rate);
  if (std::isnan(value)) value = 0.0;
  const double slowest = quantity == 'v' ? 0.1 : 1.0;
  if (value == 0.0 || r.target == chamber::kOffMarker) value = kStepRate;
  // The rate's size is raised to the slowest and its sign is lost: for 'h', "0.5" and "-0.5" both
  // become 1.0; for 'v', "0.05" becomes 0.1.
  if (std::fabs(value) < slowest) value = slowest;
  r.rate = value;
  return r;
}

}  // namespace kelvora::automation
