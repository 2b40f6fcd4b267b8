#pragma once
// The JSON form of a chamber document for people and scripts: the profile under its
// field names, and for data files the run fields and the records. Texts are UTF-8 in
// JSON and Windows-1252 in the document.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "chamber/ChamberDoc.h"

namespace kelvora::chamber {

nlohmann::json ProfileToJson(const CChamberDoc& doc);
// recordCount, run fields and every record array, each of recordCount entries.
nlohmann::json RecordsToJson(const CChamberDoc& doc);
// recordCount and the run fields alone.
nlohmann::json RecordFieldsToJson(const CChamberDoc& doc);

// One record array of the JSON form: a single series, or one series per channel.
struct RecordSeries {
  const char* name;
  bool perChannel;
  std::vector<const SampleArray*> series;
};
std::vector<RecordSeries> RecordSeriesOf(const CChamberDoc& doc);

// Sets the profile fields present in `json` (absent keys keep what the document has, the
// defaults after ResetToDefaults). On a wrong type or an out-of-range value nothing is
// changed and the message names the key; an empty result means success.
std::string ProfileFromJson(const nlohmann::json& json, CChamberDoc& doc);

// The shortest decimal that reads back as the same float: -299.9 prints as -299.9.
double JsonFloat(float value);

}  // namespace kelvora::chamber
