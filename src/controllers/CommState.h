#pragma once
// The communication state of a driver as the operator sees it in the control bar, the
// status bar and the CLI: connected, the serial line lost, or no answer for a while,
// always with the error count.
#include <cstdint>
#include <string>

namespace kelvora::controllers {

class CSerialController;

struct CommState {
  enum class Kind { Simulated, Connected, NoAnswer, LineDown };
  Kind kind = Kind::Connected;
  int errors = 0;
  int silentSeconds = 0;   // NoAnswer: since the last poll without an error
  std::string problem;     // LineDown: which device and what happened
};

// A poll without an answer for this long turns Connected into NoAnswer.
inline constexpr int kNoAnswerSeconds = 5;

// `nowMs` is on the steady clock the driver stamps its answers with.
CommState ReadCommState(const CSerialController& driver, std::int64_t nowMs);
CommState ReadCommState(const CSerialController& driver);

// "Connected, 0 errors", "No answer for 12 s, 7 errors", "/dev/ttyUSB0 lost, 3 errors".
std::string CommStateText(const CommState& state);
inline bool IsProblem(const CommState& state) {
  return state.kind == CommState::Kind::NoAnswer || state.kind == CommState::Kind::LineDown;
}

}  // namespace kelvora::controllers
