/*
 * Builds the text of the fields in the strip under a graph, and loads and saves which field shows
 * what for each graph kind. DataBottomText reads the document's latest values and labels, and it
 * picks channels through Index, so a stored channel number cannot index past the arrays.
 * LoadDataBottom starts from a default layout and replaces it only when both stored values hold
 * exactly twelve 32-bit entries, clamping unknown kinds and channels. SaveDataBottom writes kinds
 * and channels as two separate values with the same little-endian encoding.
 */
#include "ui/graphs/DataBottom.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "chamber/ChamberDoc.h"
#include "platform/MachineStore.h"
#include "platform/Text.h"

namespace kelvora::ui {
namespace {

using config::Quantity;
using platform::FormatC;

constexpr const char* kKindNames[kDataBottomKinds] = {
    "Temperature", "Vibration", "Accumulated Fatigue", "Date and Time", "Profile Name", "Stop Code",
    "Annotation 1", "Annotation 2", "Annotation 3", "Blank", "Vibration Average", "Temperature Setpoint",
    "Vibration Setpoint", "Vibration Process Var"};

// The doubled backslash puts one backslash into the key; for example, graph kind 3 gives "Graph
// Type 3\Bottom Data".
std::string Key(int graphKind) { return FormatC("Graph Type %d\\Bottom Data", graphKind); }

// The channel as an array index: 0..16 as stored, where 16 names the last channel there is.
std::size_t Index(int channel, std::size_t count) {
  // count must be at least 1. For example, channel 16 with 8 channels gives min(16, 7) = 7, the
  // last one, and -1 gives 0.
  const int n = (channel >= 0 && channel <= 16) ? channel : 0;
  return std::min<std::size_t>(static_cast<std::size_t>(n), count - 1);
}

template <std::size_t N, std::size_t L>
std::string Label(const std::array<std::array<char, L>, N>& labels, std::size_t c, const char* fallback) {
  // An empty label falls back to the prefix and a one-based number, for example "Vib 3" for index
  // 2.
  std::string name = chamber::FixedText(labels[c]);
  return name.empty() ? FormatC("%s %zu", fallback, c + 1) : name;
}

// Each field adds four bytes, low byte first, of either its channel or its kind.
std::vector<std::uint8_t> Encode(const DataBottomLayout& layout, bool channels) {
  std::vector<std::uint8_t> bytes;
  for (const DataBottomField& f : layout) {
    const auto v = static_cast<std::uint32_t>(channels ? f.channel : f.kind);
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
  }
  return bytes;
}

float DemandAtRun(const chamber::SampleArray& values, const chamber::CChamberDoc& doc) {
  // The set point is taken at the current sample, clamped into the demand; for example, sample 500
  // with 300 demand points reads point 299. With no demand, the off marker is returned.
  if (doc.demand.count <= 0) return chamber::kOffMarker;
  return values[std::clamp(doc.currentSample, 0, doc.demand.count - 1)];
}

}  // namespace

const char* DataBottomKindName(int kind) {
  return kind >= 0 && kind < kDataBottomKinds ? kKindNames[kind] : "Blank";
}

std::string DataBottomText(const DataBottomField& field, const chamber::CChamberDoc& doc,
                           const config::UnitFactors& units) {
  const char* temperatureUnit = units.Name(Quantity::Temperature).c_str();
  const char* accelerationUnit = units.Name(Quantity::Acceleration).c_str();
  const std::size_t t = Index(field.channel, chamber::kTempChannels);
  const std::size_t v = Index(field.channel, chamber::kVibChannels);
  switch (field.kind) {
    case 0:
      return FormatC("%8s: %#5.1f%s", Label(doc.tempLabels, t, "Temp").c_str(), doc.lastTemp[t], temperatureUnit);
    case 1:
      return FormatC("%8s: %#6.2f%s", Label(doc.vibLabels, v, "Vib").c_str(), doc.lastVibRms[v], accelerationUnit);
    case 2:
      return FormatC("AF %8s: %#9.3g", Label(doc.vibLabels, v, "Vib").c_str(), doc.accumulatedFatigue[v]);
    case 3: return doc.lastTickText;
    case 4: return std::filesystem::path(doc.profilePath).filename().string();
    case 5: return doc.stopText;
    case 6: return doc.profileText1;
    case 7: return doc.profileText2;
    case 8: return doc.profileText3;
    case 10: {
      // The average covers channels 1 to v + 1; for example, channel 2 averages the first three
      // RMS values, and channel 16 averages every vibration channel.
      const std::size_t m = v + 1;
      double sum = 0.0;
      for (std::size_t c = 0; c < m; ++c) sum += doc.lastVibRms[c];
      return FormatC("Vib Ave 1-%zu: %#5.1f%s", m, sum / static_cast<double>(m), accelerationUnit);
    }
    case 11: return FormatC("Temp SP: %#5.1f%s", DemandAtRun(doc.demand.temperature, doc), temperatureUnit);
    case 12: return FormatC("Vib SP: %#5.1f%s", DemandAtRun(doc.demand.vibration, doc), accelerationUnit);
    case 13: return FormatC("Vib PV: %#5.1f%s", doc.lastVibController, accelerationUnit);
    case 9:
    default:
      // Blank and unknown kinds show a single space.
      return " ";
  }
}

DataBottomLayout LoadDataBottom(const platform::MachineStore* store, int graphKind) {
  DataBottomLayout layout;
  // First start: the first two channels, the set point, then time, profile and stop code.
  constexpr std::array<int, kDataBottomFields> kFirstKinds{0, 0, 11, 3, 4, 5, 9, 9, 9, 9, 9, 9};
  constexpr std::array<int, kDataBottomFields> kFirstChannels{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < kDataBottomFields; ++i) layout[i] = {kFirstKinds[i], kFirstChannels[i]};
  if (!store) return layout;
  const auto kinds = store->GetBinary(Key(graphKind), "Description");
  const auto channels = store->GetBinary(Key(graphKind), "Channels");
  // Both values must be present and exactly 48 bytes long; otherwise the first-start layout
  // stands.
  if (!kinds || !channels || kinds->size() != 4 * kDataBottomFields || channels->size() != 4 * kDataBottomFields) {
    return layout;
  }
  auto at = [](const std::vector<std::uint8_t>& b, int i) {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(b[static_cast<std::size_t>(4 * i + k)]) << (8 * k);
    return static_cast<std::int32_t>(v);
  };
  for (int i = 0; i < kDataBottomFields; ++i) {
    const int kind = at(*kinds, i);
    const int channel = at(*channels, i);
    // An unknown kind becomes a blank and an out-of-range channel becomes 0, so a damaged store
    // cannot produce a field the menu does not offer.
    layout[i] = {kind >= 0 && kind < kDataBottomKinds ? kind : 9, channel >= 0 && channel <= 16 ? channel : 0};
  }
  return layout;
}

bool SaveDataBottom(const platform::MachineStore& store, int graphKind, const DataBottomLayout& layout) {
  const bool kinds = store.SetBinary(Key(graphKind), "Description", Encode(layout, false));
  // The channel write is tried even when the kind write failed, and the result is true only if
  // both succeeded.
  return store.SetBinary(Key(graphKind), "Channels", Encode(layout, true)) && kinds;
}

}  // namespace kelvora::ui
