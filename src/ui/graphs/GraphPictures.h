#pragma once
// A graph window's picture as a file: what File > Save As, the graph's context menu,
// Copy Graph, the reports and kelvora-cli graph all produce. For a report picture:
// GraphPicture(graph, PictureSizeForMillimetres(150, 100), PictureFormat::Wmf).
#include <cstdint>
#include <string>
#include <vector>

#include "output/GraphTag.h"
#include "ui/chart/ChartPictures.h"
#include "ui/graphs/GraphSettings.h"

namespace kelvora::platform { class Prompt; }

namespace kelvora::ui {

class CChamberGraph;

// Empty when the picture could not be drawn.
std::vector<std::uint8_t> GraphPicture(CChamberGraph& graph, QSize size, PictureFormat format);

// Writes a picture's bytes (empty: it could not be drawn); on failure tells the operator
// "MetaFile Save Failed" (vector formats) or "Bitmap File Save Failed" (BMP, PNG),
// caption "Error", topmost.
bool WritePictureFile(const std::vector<std::uint8_t>& bytes, PictureFormat format, const std::string& path,
                      platform::Prompt& prompt);

// Draws and writes the picture; on failure tells the operator "MetaFile Save Failed"
// (vector formats) or "Bitmap File Save Failed" (BMP, PNG), caption "Error", topmost.
bool SaveGraphPicture(CChamberGraph& graph, QSize size, PictureFormat format, const std::string& path,
                      platform::Prompt& prompt);

// The settings a graph tag asks for: only the traces it names, its axes and style.
GraphSettings GraphSettingsForTag(int kind, const output::GraphTagOptions& options);

}  // namespace kelvora::ui
