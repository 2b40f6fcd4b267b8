#pragma once
// The data export as a level-4 MAT file for numerical packages: the test's texts and
// scalars, its demand curve, the readings of the channels in use, the latest waveform
// and spectrum, the units, and the channel labels, in a fixed order.
#include <cstdint>
#include <string>
#include <vector>

#include "output/ExportData.h"

namespace kelvora::chamber { class CChamberDoc; }

namespace kelvora::output {

// Nothing when `progress` stopped it.
ExportBytes BuildMatExport(const chamber::CChamberDoc& doc, const ExportProgress& progress = {});

// Builds and writes the file, telling no one (an export on a worker thread).
ExportOutcome WriteMatExport(const chamber::CChamberDoc& doc, const std::string& path, const ExportProgress& progress);

// Builds and writes the file; false (after telling the operator) when it cannot be written.
bool ExportMat(const chamber::CChamberDoc& doc, const std::string& path);

}  // namespace kelvora::output
