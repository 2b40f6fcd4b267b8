#pragma once
// A chamber document with recorded data made up for the graph tests: one record a
// second, channels in use as asked, a demand curve that steps and has an off stretch.
#include <cmath>
#include <memory>

#include "chamber/ChamberDoc.h"

namespace kelvora::testing {

inline std::unique_ptr<chamber::CChamberDoc> SyntheticChamber(int records, int channels) {
  auto doc = chamber::CreateChamberDoc(chamber::ChamberDocContext{});
  // No labels: the graphs then name channels by quantity and number.
  for (auto& label : doc->tempLabels) label.fill('\0');
  for (auto& label : doc->humidityLabels) label.fill('\0');
  for (auto& label : doc->vibLabels) label.fill('\0');
  doc->tempInUse.fill(0);
  doc->humidityInUse.fill(0);
  doc->vibInUse.fill(0);
  for (int c = 0; c < channels; ++c) {
    if (c < chamber::kTempChannels) doc->tempInUse[c] = 1;
    if (c < chamber::kHumidityChannels) doc->humidityInUse[c] = 1;
    if (c < chamber::kVibChannels) doc->vibInUse[c] = 1;
  }
  doc->recordCount = records;
  for (int i = 0; i < records; ++i) {
    const float t = i / 60.0f;
    doc->recordTime[i] = t;
    for (int c = 0; c < chamber::kTempChannels; ++c) {
      doc->recordTemp[c][i] = 20.0f + 60.0f * std::sin(t / 40.0f + c * 0.2f) + c;
    }
    for (int c = 0; c < chamber::kHumidityChannels; ++c) {
      doc->recordHumidity[c][i] = 50.0f + 30.0f * std::sin(t / 25.0f + c * 0.3f);
    }
    for (int c = 0; c < chamber::kVibChannels; ++c) {
      doc->recordVibRms[c][i] = 2.0f + std::fabs(std::sin(t / 10.0f + c)) * (1 + c % 4);
    }
    doc->recordVibController[i] = 3.0f;
  }
  const float minutes = records / 60.0f;
  const int d = 600;
  doc->demand.count = d;
  for (int j = 0; j < d; ++j) {
    const float t = minutes * j / (d - 1);
    doc->demand.time[j] = t;
    doc->demand.temperature[j] = t < minutes / 2 ? 80.0f : -20.0f;
    doc->demand.humidity[j] = (j > 200 && j < 260) ? chamber::kOffMarker : 60.0f;
    doc->demand.vibration[j] = 4.0f;
  }
  doc->totalMinutes = minutes;
  return doc;
}

}  // namespace kelvora::testing
