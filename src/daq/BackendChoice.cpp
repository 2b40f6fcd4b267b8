/*
 * Reads the measurement back-end settings from chamber.ini and builds the back end they name.
 * StoredBackendChoice and StoredSimulatedWorld read keys of one ini section and resolve relative
 * file paths against the folder holding the ini file. MakeDaqBackend then maps the chosen name to
 * a simulated, replay or vendor back end. Each failure goes through Unavailable, which logs a
 * warning, fills the caller's notice and returns an UnavailableBackend carrying the reason, so the
 * caller always receives a usable object.
 */
#include "daq/BackendChoice.h"

#include <filesystem>

#include "daq/ReplayBackend.h"
#include "daq/SimulatedBackend.h"
#include "daq/UnavailableBackend.h"
#include "daq/VendorBackend.h"
#include "platform/IniFile.h"
#include "platform/Log.h"
#include "platform/Text.h"

namespace kelvora::daq {
namespace {

constexpr const char* kSection = "System Parameters";
// Paths are longer than the usual string buffer allows.
constexpr std::size_t kPathBuffer = 4096;

// A relative path is taken from the folder of chamber.ini (the data folder).
std::string FromDataFolder(const std::string& chamberIniPath, const std::string& path) {
  // An empty path stays empty, so the later "no Replay File" check still sees it; for example
  // "/data/chamber.ini" with "runs/a.bin" gives "/data/runs/a.bin".
  if (path.empty() || std::filesystem::path(path).is_absolute()) return path;
  return (std::filesystem::path(chamberIniPath).parent_path() / path).string();
}

std::unique_ptr<DaqBackend> Unavailable(const std::string& name, const std::string& reason, std::string& notice) {
  // Adds a full stop only when the reason lacks one: "bad header" and "bad header." both end in a
  // single stop, and an empty reason still ends the sentence.
  const bool stop = !reason.empty() && reason.back() == '.';
  const std::string sentence =
      "The measurement back end \"" + name + "\" is not available: " + reason + (stop ? "" : ".");
  // The back end keeps only the sentence; the notice and the log also say that the test continues.
  notice = sentence + " The test goes on without its inputs.";
  platform::LogWarning(notice);
  return std::make_unique<UnavailableBackend>(name, sentence);
}

}  // namespace

BackendChoice StoredBackendChoice(const std::string& chamberIniPath) {
  const platform::IniFile ini(chamberIniPath);
  BackendChoice choice;
  // Trimmed and lowercased, so " Replay " still matches the names compared in MakeDaqBackend.
  choice.name = platform::ToLowerAscii(platform::TrimSpace(ini.GetString(kSection, "Measurement Backend", "")));
  choice.replayFile = FromDataFolder(chamberIniPath, ini.GetString(kSection, "Replay File", "", kPathBuffer));
  if (choice.name.empty()) {
    std::string whyNot;
    // The vendor load here only decides the default; its result and reason are dropped.
    choice.name = LoadVendorBackend(whyNot) ? "daqmx" : "simulated";
  }
  return choice;
}

SimulatedWorld StoredSimulatedWorld(const std::string& chamberIniPath) {
  const platform::IniFile ini(chamberIniPath);
  SimulatedWorld world;
  world.digitalInputsFile =
      FromDataFolder(chamberIniPath, ini.GetString(kSection, "Simulated Inputs File", "", kPathBuffer));
  world.vibrationLevel = ini.GetReal(kSection, "Simulated Vibration Level", "1");
  world.vibrationSpectrum = ini.GetString(kSection, "Simulated Vibration Spectrum", "random");
  return world;
}

std::unique_ptr<DaqBackend> MakeDaqBackend(const BackendChoice& choice, const SimulatedWorld& world,
                                           std::string& notice) {
  // Cleared first, so a back end that works leaves the notice empty; only Unavailable fills it.
  notice.clear();
  if (choice.name == "simulated") return std::make_unique<SimulatedBackend>(world);
  std::string whyNot;
  if (choice.name == "replay") {
    // Checked before opening, because FromDataFolder keeps an unset path empty.
    if (choice.replayFile.empty()) return Unavailable(choice.name, "no \"Replay File\" is set.", notice);
    if (auto replay = ReplayBackend::Open(choice.replayFile, world, whyNot)) return replay;
    return Unavailable(choice.name, whyNot, notice);
  }
  if (choice.name == "daqmx") {
    if (auto vendor = LoadVendorBackend(whyNot)) return vendor;
    // The loader may fail without a reason; a generic one keeps the sentence complete.
    return Unavailable(choice.name, whyNot.empty() ? "the library did not load." : whyNot, notice);
  }
  // Any other name, including a misspelt one, yields an unavailable back end under that name
  // rather than a fallback.
  return Unavailable(choice.name,
                     "\"Measurement Backend\" must be \"simulated\", \"replay\" or \"daqmx\".", notice);
}

}  // namespace kelvora::daq
