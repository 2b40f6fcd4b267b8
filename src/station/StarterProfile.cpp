#include "station/StarterProfile.h"

#include <filesystem>
#include <system_error>

#include "chamber/ChamberDoc.h"
#include "platform/IniFile.h"

namespace kelvora::station {

void ApplyFreshMachineDefaults(const config::Folders& folders) {
  const platform::IniFile ini = config::ChamberIni(folders);
  if (!ini.Find("Communication", "Controller Type")) {
    ini.WriteInt("Communication", "Controller Type", kFreshMachineControllerType);
  }
}

bool WriteStarterProfile(chamber::CChamberDoc& doc, const config::Folders& folders, const std::string& path) {
  // Enough to see the chamber follow its set points on the simulated controller.
  doc.ResetToDefaults();
  constexpr float kTemperature[] = {25.0f, 60.0f, 60.0f, 25.0f};
  constexpr float kHumidity[] = {50.0f, 80.0f, 80.0f, 50.0f};
  constexpr float kMinutes[] = {0.0f, 20.0f, 20.0f, 20.0f};
  doc.pointCount = 4;
  for (int k = 0; k < doc.pointCount; ++k) {
    doc.temperature[k] = kTemperature[k];
    doc.humidity[k] = kHumidity[k];
    doc.time[k] = kMinutes[k];
    doc.vibration[k] = chamber::kOffMarker;
    doc.deviation[k] = doc.deviation[0];
    doc.events[k] = doc.events[0];
    doc.kind[k] = chamber::kNorm;
  }
  doc.BuildDemandCurve();
  // Its data folder lies in the data folder, so the first run's files land where the
  // operator looks.
  doc.dataFolder = folders.data + "Data/Default";
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::filesystem::create_directories(doc.dataFolder, ec);
  return doc.SaveProfileFile(path);
}

}  // namespace kelvora::station
