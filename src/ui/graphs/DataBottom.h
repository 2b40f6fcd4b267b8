#pragma once
// The data strip under a graph: twelve fields, each a content kind and a channel number,
// kept per graph kind in the machine store ("Graph Type <kind>\Bottom Data", binary
// values "Description" and "Channels", twelve little-endian 32-bit numbers each).
#include <array>
#include <string>

#include "config/Units.h"

namespace kelvora::chamber { class CChamberDoc; }
namespace kelvora::platform { class MachineStore; }

namespace kelvora::ui {

inline constexpr int kDataBottomFields = 12;
inline constexpr int kDataBottomKinds = 14;   // 0..13

struct DataBottomField {
  int kind = 9;      // a blank
  int channel = 0;   // 0..16; any other value counts as 0
};
using DataBottomLayout = std::array<DataBottomField, kDataBottomFields>;

// What a field of `kind` shows, for the menu that chooses it.
const char* DataBottomKindName(int kind);

// The text of one field (Windows-1252, like the units' names).
std::string DataBottomText(const DataBottomField& field, const chamber::CChamberDoc& doc,
                           const config::UnitFactors& units);

// The strip's layout for a graph kind: the stored one, else a first choice of readings,
// time, profile and stop code (also when there is no store).
DataBottomLayout LoadDataBottom(const platform::MachineStore* store, int graphKind);
bool SaveDataBottom(const platform::MachineStore& store, int graphKind, const DataBottomLayout& layout);

}  // namespace kelvora::ui
