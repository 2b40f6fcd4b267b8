#pragma once
// The data export as a level-4 MAT file for numerical packages: the test's texts and
// scalars, its demand curve, the readings of the channels in use, the latest waveform
// and spectrum, the units, and the channel labels, in a fixed order.
#include <cstdint>
#include <string>
#include <vector>

namespace kelvora::chamber { class CChamberDoc; }

namespace kelvora::output {

std::vector<std::uint8_t> BuildMatExport(const chamber::CChamberDoc& doc);

// Builds and writes the file; false (after telling the operator) when it cannot be written.
bool ExportMat(const chamber::CChamberDoc& doc, const std::string& path);

}  // namespace kelvora::output
