#pragma once
// Pictures of a chart in the formats the exports and reports offer: Windows metafile,
// enhanced metafile, bitmap, PNG (both with a 256-colour palette), SVG and PDF. The
// drawing itself is a callback, so a graph can fill its data for the picture's size first.
#include <QSize>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QPaintDevice;
class QImage;

namespace kelvora::output { struct IndexedImage; }

namespace kelvora::ui {

class Chart;

enum class PictureFormat { Wmf, Emf, Bmp, Png, Svg, Pdf };

// Paints the picture into `device`, which is `size` pixels large; false when it could not.
using PaintPicture = std::function<bool(QPaintDevice& device, QSize size)>;

// Pictures are made at the resolution of a common screen: fonts in points and sizes in
// millimetres come out as on the display.
inline constexpr int kPictureDotsPerInch = 96;

// Pixels for a size in millimetres at kPictureDotsPerInch.
QSize PictureSizeForMillimetres(double widthMm, double heightMm);

// The file's bytes; empty when the drawing failed.
std::vector<std::uint8_t> RenderPicture(const PaintPicture& paint, QSize size, PictureFormat format);
std::vector<std::uint8_t> RenderPicture(Chart& chart, QSize size, PictureFormat format);

// The format a file name asks for by its extension (any case), or nothing.
std::optional<PictureFormat> PictureFormatOfName(const std::string& path);
const char* PictureExtension(PictureFormat format);   // ".wmf", ...

// The graph-picture Save As dialog's filters, in their order (1 WMF ... 6 PDF).
inline constexpr const char* kPictureFileFilter =
    "Windows MetaFiles (*.wmf)|*.wmf|Enhanced Meta Files (*.emf)|*.emf|Bitmap Files (*.bmp)|*.bmp|"
    "PNG Files (*.png)|*.png|SVG Files (*.svg)|*.svg|PDF Files (*.pdf)|*.pdf||";
inline constexpr int kPictureFilterWmf = 1;
inline constexpr int kPictureFilterBmp = 3;
inline constexpr int kPictureFilterPng = 4;

// What a name chosen under a filter becomes: a name not ending in .bmp, .png, .emf or
// .wmf (or the filter's own .svg, .pdf) gets the filter's extension; the filter decides
// between metafile and raster, and within them the name: ".emf" an enhanced metafile,
// else a Windows metafile; ".png" a PNG, else a bitmap.
struct PictureTarget {
  std::string path;
  PictureFormat format = PictureFormat::Wmf;
};
PictureTarget PictureTargetFor(std::string path, int filterIndex);

// A picture reduced to at most 256 colours for the palette formats.
output::IndexedImage ToIndexedImage(const QImage& image);

}  // namespace kelvora::ui
