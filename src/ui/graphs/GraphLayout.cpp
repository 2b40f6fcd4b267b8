/*
 * Stores and restores a test's graph windows and big-display placement in the machine store, all
 * under one key per test number. Each window is kept as a numbered pair of values, its encoded
 * settings and its encoded placement, and a count value says how many pairs there are. Saving
 * overwrites the pairs, deletes any beyond the new count and then writes the count.
 */
#include "ui/graphs/GraphLayout.h"

#include <algorithm>

#include "platform/MachineStore.h"
#include "platform/Text.h"
#include "ui/graphs/GraphSettingsRecord.h"

namespace kelvora::ui {
namespace {

constexpr const char* kCount = "Graph Count";
constexpr const char* kBigDisplay = "ChamberBigDisplay";

std::string GraphName(int i) { return platform::FormatC("Graph %d", i); }
std::string PlacementName(int i) { return platform::FormatC("Graph %d Placement", i); }

}  // namespace

std::string GraphLayoutKey(int number) { return platform::FormatC("Graphs\\%d", number); }

bool SaveTestGraphLayout(const platform::MachineStore& store, int number, const TestGraphLayout& layout) {
  const std::string key = GraphLayoutKey(number);
  // At most 64 windows are written; any further windows in the layout are dropped.
  const int count = std::min<int>(static_cast<int>(layout.graphs.size()), kMaxSavedGraphWindows);
  const int before = static_cast<int>(std::min<std::uint32_t>(store.GetNumber(key, kCount).value_or(0),
                                                              kMaxSavedGraphWindows));
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    const GraphWindowLayout& w = layout.graphs[static_cast<std::size_t>(i)];
    // The write comes before "&& ok" so that each later write is still attempted after one fails.
    ok = store.SetBinary(key, GraphName(i + 1), EncodeGraphSettings(w.settings)) && ok;
    ok = store.SetBinary(key, PlacementName(i + 1), config::EncodeWindowPlacement(w.placement)) && ok;
  }
  // Windows of an earlier, larger layout are not left to come back.
  for (int i = count; i < before; ++i) {
    store.DeleteValue(key, GraphName(i + 1));
    store.DeleteValue(key, PlacementName(i + 1));
  }
  ok = store.SetNumber(key, kCount, static_cast<std::uint32_t>(count)) && ok;
  // Without a big display, any placement saved earlier is left as it is.
  if (layout.bigDisplay) ok = SaveBigDisplayPlacement(store, number, *layout.bigDisplay) && ok;
  return ok;
}

std::optional<TestGraphLayout> LoadTestGraphLayout(const platform::MachineStore& store, int number) {
  const std::string key = GraphLayoutKey(number);
  const auto count = store.GetNumber(key, kCount);
  // A missing count gives nullopt, but a count of zero gives an empty layout.
  if (!count) return std::nullopt;
  TestGraphLayout layout;
  // Values numbered above 64 are never read, even when the stored count is higher.
  const int n = static_cast<int>(std::min<std::uint32_t>(*count, kMaxSavedGraphWindows));
  for (int i = 1; i <= n; ++i) {
    const auto record = store.GetBinary(key, GraphName(i));
    const auto placementBytes = store.GetBinary(key, PlacementName(i));
    if (!record || !placementBytes) continue;
    const auto settings = DecodeGraphSettings(*record);
    const auto placement = config::ParseWindowPlacement(*placementBytes);
    if (!settings || !placement) continue;
    layout.graphs.push_back(GraphWindowLayout{*settings, *placement});
  }
  layout.bigDisplay = LoadBigDisplayPlacement(store, number);
  return layout;
}

std::optional<config::WindowPlacement> LoadBigDisplayPlacement(const platform::MachineStore& store, int number) {
  const auto bytes = store.GetBinary(GraphLayoutKey(number), kBigDisplay);
  if (!bytes) return std::nullopt;
  return config::ParseWindowPlacement(*bytes);
}

bool SaveBigDisplayPlacement(const platform::MachineStore& store, int number, const config::WindowPlacement& placement) {
  return store.SetBinary(GraphLayoutKey(number), kBigDisplay, config::EncodeWindowPlacement(placement));
}

bool ForgetBigDisplayPlacement(const platform::MachineStore& store, int number) {
  return store.DeleteValue(GraphLayoutKey(number), kBigDisplay);
}

}  // namespace kelvora::ui
