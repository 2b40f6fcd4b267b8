/*
 * Produces a graph window's picture bytes through the shared picture renderer. It writes them to a
 * file, with a logged warning and an operator message on failure, and turns a graph tag's options
 * into window settings.
 */
#include "ui/graphs/GraphPictures.h"

#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/Prompt.h"
#include "ui/graphs/ChamberGraph.h"

namespace kelvora::ui {

std::vector<std::uint8_t> GraphPicture(CChamberGraph& graph, QSize size, PictureFormat format) {
  return RenderPicture([&graph](QPaintDevice& device, QSize at) { return graph.RenderTo(device, at); }, size,
                       format);
}

bool SaveGraphPicture(CChamberGraph& graph, QSize size, PictureFormat format, const std::string& path,
                      platform::Prompt& prompt) {
  return WritePictureFile(GraphPicture(graph, size, format), format, path, prompt);
}

bool WritePictureFile(const std::vector<std::uint8_t>& bytes, PictureFormat format, const std::string& path,
                      platform::Prompt& prompt) {
  // This is the logged reason when the bytes are empty, because the write is then never attempted.
  std::string error = "the picture could not be drawn";
  if (!bytes.empty() && platform::WriteFileAtomically(path, bytes, &error)) return true;
  platform::LogWarning("graph picture not saved: " + path + ": " + error);
  const bool raster = format == PictureFormat::Bmp || format == PictureFormat::Png;
  prompt.Show(raster ? "Bitmap File Save Failed" : "MetaFile Save Failed", "Error", platform::Buttons::Ok,
              platform::Icon::None, true);
  return false;
}

GraphSettings GraphSettingsForTag(int kind, const output::GraphTagOptions& options) {
  // Starts from the defaults, so dataAtBottom and the legend are not taken from the tag.
  GraphSettings s;
  s.kind = kind;
  s.abort = options.abort;
  s.blackAndWhite = options.blackAndWhite;
  s.setPoint = options.setPoint;
  s.processVariable = options.processVariable;
  s.tolerance = options.tolerance;
  s.channels = options.channels;
  s.logX = options.logX;
  s.logY = options.logY;
  // An unset limit becomes 0; with both limits of an axis at 0, a linear axis follows the data.
  s.xMinimum = options.xMinimum.value_or(0.0);
  s.xMaximum = options.xMaximum.value_or(0.0);
  s.yMinimum = options.yMinimum.value_or(0.0);
  s.yMaximum = options.yMaximum.value_or(0.0);
  return s;
}

}  // namespace kelvora::ui
