#pragma once
// The graph windows of a test as they were last left: each window's settings and
// placement, and the big display's placement. Kept in the machine store under
// "Graphs\<number>" (the test kind times 100), so reopening a test brings its graphs
// back where they were.
#include <optional>
#include <string>
#include <vector>

#include "config/WindowPlacement.h"
#include "ui/graphs/GraphSettings.h"

namespace kelvora::platform { class MachineStore; }

namespace kelvora::ui {

inline constexpr int kMaxSavedGraphWindows = 64;

struct GraphWindowLayout {
  GraphSettings settings;
  // Inside the graph area; show state 1 normal, 2 minimised, 3 maximised.
  config::WindowPlacement placement;
};

struct TestGraphLayout {
  std::vector<GraphWindowLayout> graphs;
  // Show state 1 when the big display was open, 0 when it was closed there.
  std::optional<config::WindowPlacement> bigDisplay;
};

std::string GraphLayoutKey(int number);

// Replaces the saved layout of `number`; false when the store could not be written.
bool SaveTestGraphLayout(const platform::MachineStore& store, int number, const TestGraphLayout& layout);

// Nullopt when nothing was ever saved for `number`. Windows whose record or placement
// cannot be read are left out; the rest keep their order.
std::optional<TestGraphLayout> LoadTestGraphLayout(const platform::MachineStore& store, int number);

// The big display's saved placement alone (it is also written when the operator closes
// the window, with show state 0).
std::optional<config::WindowPlacement> LoadBigDisplayPlacement(const platform::MachineStore& store, int number);
bool SaveBigDisplayPlacement(const platform::MachineStore& store, int number, const config::WindowPlacement& placement);
bool ForgetBigDisplayPlacement(const platform::MachineStore& store, int number);

}  // namespace kelvora::ui
