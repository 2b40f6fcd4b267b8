#pragma once
// The one-line command of the remote-control file, as a supervising system writes it:
// recognised by its first letters without regard to case.
#include <string>
#include <string_view>

namespace kelvora::automation {

enum class RemoteVerb { Stop, Run, Continue, Load, Manual, Status, Invalid };

struct RemoteCommand {
  RemoteVerb verb = RemoteVerb::Invalid;
  std::string path;      // Load: the file to open; empty when none was given
  char quantity = 0;     // Manual: 't', 'h', 'v', 'a' (lower case), or another letter that does nothing
  std::string target;    // Manual: the text before the ","
  std::string rate;      // Manual: the text after the ",", "9999999" without one
};

RemoteCommand ParseRemoteCommand(std::string_view line);

// A manual set-point command's target and rate, ready for the demand rewrite.
struct ManualRamp {
  float target = 0.0f;   // the off marker for "OFF"
  double rate = 0.0;     // units per minute of the time axis, its size at least the slowest
};

// For 't', 'h' and 'v': "mant" is off when its argument begins with "OFF", "manh" and
// "manv" when it holds "OFF" anywhere; a rate of 0, or an off target, is a step.
ManualRamp ManualRampOf(char quantity, std::string_view target, std::string_view rate);

}  // namespace kelvora::automation
