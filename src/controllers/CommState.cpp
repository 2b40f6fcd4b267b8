/*
 * Turns a driver's counters into one communication state and then into the text the operator sees.
 * The checks run in a fixed order. A driver with no serial line is Simulated, a lost line is
 * LineDown, and a long silence is NoAnswer. Anything else stays Connected. The overload that takes
 * nowMs lets a caller supply the time; the other overload reads the steady clock itself.
 */
#include "controllers/CommState.h"

#include <chrono>

#include "controllers/SerialController.h"

namespace kelvora::controllers {

CommState ReadCommState(const CSerialController& driver, std::int64_t nowMs) {
  CommState state;
  state.errors = driver.errorCount.load();
  if (!driver.UsesSerialLine()) {
    state.kind = CommState::Kind::Simulated;
  } else if (driver.lineDown.load() != 0) {
    state.kind = CommState::Kind::LineDown;
    state.problem = driver.LineProblem();
  } else {
    const std::int64_t last = driver.lastAnswerMs.load();
    // A negative lastAnswerMs means no answer has come yet, so there is no silence to measure.
    const std::int64_t silentMs = last < 0 ? -1 : nowMs - last;
    // Never answered yet: no answer only once errors were counted.
    const bool silent = last < 0 ? state.errors > 0 : silentMs >= kNoAnswerSeconds * 1000;
    if (silent) {
      state.kind = CommState::Kind::NoAnswer;
      // -1 marks "never answered" and is shown as "No answer yet".
      state.silentSeconds = last < 0 ? -1 : static_cast<int>(silentMs / 1000);
    }
  }
  return state;
}

CommState ReadCommState(const CSerialController& driver) {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return ReadCommState(driver, std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::string CommStateText(const CommState& state) {
  // The word is singular only for exactly one error: "1 error", "0 errors", "7 errors".
  const std::string errors = std::to_string(state.errors) + (state.errors == 1 ? " error" : " errors");
  switch (state.kind) {
    case CommState::Kind::Simulated: return "Simulated controller";
    case CommState::Kind::Connected: return "Connected, " + errors;
    case CommState::Kind::NoAnswer:
      return (state.silentSeconds < 0 ? std::string("No answer yet")
                                      : "No answer for " + std::to_string(state.silentSeconds) + " s") +
             ", " + errors;
    case CommState::Kind::LineDown: return state.problem + ", " + errors;
  }
  // Reached only for a kind outside the four handled by the switch.
  return errors;
}

}  // namespace kelvora::controllers
