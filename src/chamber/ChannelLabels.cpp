/*
 * Loads, writes and copies the channel labels, group by group. Loading and writing both go through
 * ForEachLabel, which visits temperature, humidity, vibration and then aux with channel numbers
 * starting at 1, so each label's INI key is its group prefix followed by that number. Loading
 * reads from a snapshot of the file and falls back to DefaultLabel. Writing cuts each text to
 * kLabelSize - 1 characters. CopyChannelLabels puts the same four groups into the profile's fixed
 * label fields.
 */
#include "chamber/ChannelLabels.h"

#include <span>

#include "chamber/ChamberProfile.h"
#include "platform/Text.h"

namespace kelvora::chamber {
namespace {

constexpr char kSection[] = "Labels";

template <typename Visit>
void ForEachLabel(ChannelLabels& labels, Visit visit) {
  const auto group = [&visit](LabelGroup g, std::span<std::string> texts) {
    // Index 0 of a group becomes channel 1, so the first humidity label is keyed "Hum1".
    for (std::size_t i = 0; i < texts.size(); ++i) visit(g, static_cast<int>(i) + 1, texts[i]);
  };
  group(LabelGroup::Temperature, labels.temperature);
  group(LabelGroup::Humidity, labels.humidity);
  group(LabelGroup::Vibration, labels.vibration);
  group(LabelGroup::Aux, labels.aux);
}

std::string Key(LabelGroup group, int channel) {
  return platform::FormatC("%s%d", LabelKeyPrefix(group), channel);
}

// Keeps at most kLabelSize - 1 characters; substr returns a shorter text whole.
std::string Cut(const std::string& text) { return text.substr(0, kLabelSize - 1); }

template <std::size_t N>
void CopyGroup(const std::array<std::string, N>& texts, std::array<Label, N>& fields) {
  for (std::size_t i = 0; i < N; ++i) SetFixedText(fields[i], texts[i]);
}

}  // namespace

const char* LabelKeyPrefix(LabelGroup group) {
  switch (group) {
    case LabelGroup::Temperature: return "Temp";
    case LabelGroup::Humidity: return "Hum";
    case LabelGroup::Vibration: return "Vib";
    case LabelGroup::Aux: return "Aux";
  }
  return "Aux";
}

std::string DefaultLabel(LabelGroup group, int channel) {
  if (group == LabelGroup::Temperature && channel == 1) return "Product";
  if (group == LabelGroup::Temperature && channel == 2) return "Air";
  if (group == LabelGroup::Humidity && channel == 1) return "Humidity";
  return platform::FormatC("CH%d", channel);
}

ChannelLabels LoadChannelLabels(const platform::IniFile& file) {
  ChannelLabels labels;
  const platform::IniFile ini = file.Snapshot();
  ForEachLabel(labels, [&ini](LabelGroup g, int channel, std::string& text) {
    // A missing key gives the default, so "Temp2" reads "Air" when absent; kLabelSize is passed as
    // the read's size limit.
    text = ini.GetString(kSection, Key(g, channel), DefaultLabel(g, channel), kLabelSize);
  });
  return labels;
}

bool WriteChannelLabels(const platform::IniFile& ini, const ChannelLabels& labels) {
  bool written = true;
  // ForEachLabel hands out mutable texts, so the walk runs over a copy of the const input.
  ChannelLabels copy = labels;
  ForEachLabel(copy, [&ini, &written](LabelGroup g, int channel, std::string& text) {
    // The write comes before the && so one failed label does not stop the rest being written;
    // written stays false once any write fails.
    written = ini.WriteString(kSection, Key(g, channel), Cut(text)) && written;
  });
  return written;
}

void CopyChannelLabels(const ChannelLabels& labels, ChamberProfile& profile) {
  CopyGroup(labels.temperature, profile.tempLabels);
  CopyGroup(labels.humidity, profile.humidityLabels);
  CopyGroup(labels.vibration, profile.vibLabels);
  CopyGroup(labels.aux, profile.auxLabels);
}

}  // namespace kelvora::chamber
