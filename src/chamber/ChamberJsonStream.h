#pragma once
// The JSON form of a data file written as it is produced: a full file's records would
// take several times the file's size as a JSON tree.
#include <cstdio>

#include <nlohmann/json.hpp>

#include "chamber/ChamberDoc.h"

namespace kelvora::chamber {

// Writes `head` with RecordsToJson(doc) merged in, as `dump(2)` and a line end would
// print it, byte for byte. False when the output failed.
bool WriteJsonWithRecords(std::FILE* out, nlohmann::json head, const CChamberDoc& doc);

}  // namespace kelvora::chamber
