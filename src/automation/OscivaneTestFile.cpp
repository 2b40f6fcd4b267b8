#include "automation/OscivaneTestFile.h"

#include <algorithm>
#include <array>

#include "platform/IniFile.h"
#include "platform/MachineStore.h"
#include "platform/Text.h"

namespace kelvora::automation {
namespace {

struct TestKind {
  const char* extension;     // without the point, as the name's ending is compared
  const char* lastFileKey;   // [System Startup]
  const char* defaultFile;   // under the data folder
};

// In the filter's order: the filter index is the position plus 1.
constexpr std::array<TestKind, 5> kKinds{{
    {"qsp", "Last Sine Test", "Profiles/Default.qsp"},
    {"qrp", "Last Random Test", "Profiles/Default.qrp"},
    {"qkp", "Last Shock Test", "Profiles/Default.qkp"},
    {"qop", "Last Sine-on-Random Test", "Profiles/Default.qop"},
    {"qfp", "Last Data Replay Test", "Profiles/Default.qfp"},
}};
constexpr std::size_t kSine = 0, kRandom = 1, kShock = 2, kSineOnRandom = 3, kDataReplay = 4;

constexpr std::size_t kShortestName = 5;   // shorter row names count as none
constexpr int kDefaultLastTest = 7;

// The kind of a name without an ending, from the test type last run in the application
// (1 sine, 2 random, 3 sine-on-random, 4 shock, 6 data replay).
std::optional<std::size_t> KindOfLastTest(int type) {
  switch (type) {
    case 1: return kSine;
    case 2: return kRandom;
    case 3: return kSineOnRandom;
    case 4: return kShock;
    case 6: return kDataReplay;
    default: return std::nullopt;
  }
}

}  // namespace

std::string RememberedOscivaneTest(const platform::MachineStore& store) {
  return store.GetString(kOscivaneStoreKey, "Test").value_or(std::string());
}

bool RememberOscivaneTest(const platform::MachineStore& store, std::string_view name) {
  // The value holds at most 256 bytes with its terminator.
  return store.SetString(kOscivaneStoreKey, "Test", name.substr(0, 255));
}

platform::FileChoice OscivaneTestChoice(std::string_view rowName, std::string_view remembered,
                                        const platform::IniFile& ini, const std::string& dataFolder, int row,
                                        int pointCount) {
  std::string start(rowName.size() >= kShortestName ? rowName : remembered);
  std::size_t kind = kSine;
  if (const std::size_t point = start.rfind('.'); point != std::string::npos) {
    const std::string_view ending = std::string_view(start).substr(point + 1);
    for (std::size_t k = 0; k < kKinds.size(); ++k) {
      if (ending == kKinds[k].extension) kind = k;
    }
  } else if (const auto last = KindOfLastTest(ini.GetInt("System Startup", "Last Test", kDefaultLastTest))) {
    kind = *last;
  } else {
    start.clear();   // neither the name nor the last test says what it is
  }
  const TestKind& k = kKinds[kind];
  const std::string defaultFile = dataFolder + k.defaultFile;
  std::string initial = platform::Cp1252ToUtf8(start);
  if (initial.empty()) initial = platform::Cp1252ToUtf8(ini.GetString("System Startup", k.lastFileKey, ""));
  if (initial.empty()) initial = defaultFile;

  platform::FileChoice choice;
  choice.title = platform::FormatC("Select Remote Test Step #%d", std::max(0, std::min(pointCount - 1, row)));
  choice.filter = kOscivaneTestFilter;
  choice.filterIndex = static_cast<int>(kind) + 1;
  choice.defaultExtension = k.extension;
  choice.initialPath = initial;
  choice.recentFolders = kOscivaneStoreKey;
  return choice;
}

bool IsOscivaneSchedule(std::string_view name) {
  return name.size() >= 3 && platform::EqualsNoCase(name.substr(name.size() - 3), "qtl");
}

}  // namespace kelvora::automation
