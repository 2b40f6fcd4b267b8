#pragma once
// The data export as comma-separated or tab-delimited text: the vibration controller's
// section, then temperature and humidity when such channels are in use, then fatigue,
// waveform and spectrum when vibration channels are. Numbers as "%g", CR LF line ends.
#include <cstdint>
#include <string>
#include <vector>

#include "output/ExportData.h"

namespace kelvora::chamber { class CChamberDoc; }

namespace kelvora::output {

// A name of at least five characters ending in ".csv" (any case) gets commas and quoted
// headers; every other name tabs and bare headers.
bool IsCsvName(const std::string& path);

// Nothing when `progress` stopped it.
ExportBytes BuildTextExport(const chamber::CChamberDoc& doc, bool csv, const ExportProgress& progress = {});

// Builds and writes the export, telling no one (an export on a worker thread).
ExportOutcome WriteTextExport(const chamber::CChamberDoc& doc, const std::string& path, const ExportProgress& progress);

// Builds and writes the export; false (after telling the operator) when it cannot be written.
bool ExportText(const chamber::CChamberDoc& doc, const std::string& path);

}  // namespace kelvora::output
