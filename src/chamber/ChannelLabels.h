#pragma once
// The channel labels of [Labels] in chamber.ini: "Temp%d", "Hum%d", "Vib%d" and "Aux%d"
// (the Aux labels name the event outputs). A new document takes them as its defaults;
// the Channel Labels page writes them and hands them to the open test at once.
#include <array>
#include <string>

#include "chamber/ChamberConstants.h"
#include "platform/IniFile.h"

namespace kelvora::chamber {

struct ChamberProfile;

enum class LabelGroup { Temperature, Humidity, Vibration, Aux };

struct ChannelLabels {
  // Windows-1252 text, at most kLabelSize - 1 characters each.
  std::array<std::string, kTempChannels> temperature;
  std::array<std::string, kHumidityChannels> humidity;
  std::array<std::string, kVibChannels> vibration;
  std::array<std::string, kAuxChannels> aux;

  friend bool operator==(const ChannelLabels&, const ChannelLabels&) = default;
};

// "Temp", "Hum", "Vib" or "Aux": the key of channel n is this followed by n.
const char* LabelKeyPrefix(LabelGroup group);
// "Product" for temperature 1, "Air" for 2, "Humidity" for humidity 1, else "CH%d".
std::string DefaultLabel(LabelGroup group, int channel);

ChannelLabels LoadChannelLabels(const platform::IniFile& ini);
// Writes every label (cut to its field); false when the file could not be written.
bool WriteChannelLabels(const platform::IniFile& ini, const ChannelLabels& labels);
// Sets the profile's label fields.
void CopyChannelLabels(const ChannelLabels& labels, ChamberProfile& profile);

}  // namespace kelvora::chamber
