// Graph pictures in every format, checked with readers no one here wrote: wmf2svg and
// wmf2gd (libwmf) for WMF, LibreOffice for WMF and EMF where it is installed, Qt's own
// readers for BMP and PNG. The rendered pictures are looked at: not blank, the title's
// dark pixels at the top middle.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <filesystem>
#include <string>

#include "QtTestApp.h"
#include "SyntheticChamber.h"
#include "chamber/ChamberDoc.h"
#include "support/CliProcess.h"
#include "support/TempFolder.h"
#include "ui/graphs/ChamberGraph.h"
#include "ui/graphs/GraphPictures.h"

namespace kelvora::ui {
namespace {

// Reads four bytes at `at` as an unsigned little-endian number. The top byte is widened before its
// shift of 24, so a byte of 0x80 or more does not overflow int. Callers check the size first,
// since `at + 3` must lie inside `b`.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Dark pixels in the band where the title is drawn, and how many colours the picture has.
struct Looked {
  // Pixels with lightness under 100 in the top eighth of the ink box, across its middle half.
  int titleInk = 0;
  // Pixels with lightness under 250, anywhere in the picture.
  int nonWhite = 0;
  // Width times height of the box around every non-white pixel; 0 when there is none.
  int inkArea = 0;
};

// The picture is looked at inside the box its ink covers: a player may put it on a page.
Looked LookAt(const QImage& picture) {
  Looked look;
  // Converting first lets pixelColor read palette and other formats the same way.
  const QImage image = picture.convertToFormat(QImage::Format_RGB32);
  QRect ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y).lightness() < 250) {
        ++look.nonWhite;
        // A QRect that starts null takes the first inked pixel as it is, then grows to cover each
        // later one.
        ink |= QRect(x, y, 1, 1);
      }
    }
  }
  // For an ink box of 600 by 400 at the origin, rows 0 to 49 and columns 150 to 449 are searched.
  // An empty box gives no rows.
  for (int y = ink.top(); y < ink.top() + ink.height() / 8; ++y) {
    for (int x = ink.left() + ink.width() / 4; x < ink.left() + ink.width() * 3 / 4; ++x) {
      if (image.pixelColor(x, y).lightness() < 100) ++look.titleInk;
    }
  }
  look.inkArea = ink.width() * ink.height();
  return look;
}

class GraphPicturesTest : public ::testing::Test {
 protected:
  GraphPicturesTest() { kelvora::testing::TestApplication(); }

  // Builds a fresh temperature graph over the shared document on each call, with a default
  // environment, and renders it at `size`.
  std::vector<std::uint8_t> Picture(PictureFormat format) {
    GraphSettings settings;
    settings.kind = kTemperatureGraph;
    CChamberGraph graph(*doc, GraphEnvironment{}, settings);
    return GraphPicture(graph, size, format);
  }
  // Writes the picture as "graph" plus the format's extension, so each format replaces only its
  // own file.
  std::filesystem::path Save(PictureFormat format) {
    const std::vector<std::uint8_t> bytes = Picture(format);
    const std::filesystem::path file = folder / (std::string("graph") + PictureExtension(format));
    test::WriteBytes(file, std::string(bytes.begin(), bytes.end()));
    return file;
  }

  std::unique_ptr<chamber::CChamberDoc> doc = kelvora::testing::SyntheticChamber(3600, 3);
  // Pixel size of every picture; the EMF frame and the decoded bitmap are checked against it.
  QSize size{600, 400};
  test::TempFolder folder;
};

TEST_F(GraphPicturesTest, WindowsMetafileIsReadByLibwmfAndShowsTheGraph) {
  const std::vector<std::uint8_t> wmf = Picture(PictureFormat::Wmf);
  ASSERT_GT(wmf.size(), 1000u);
  // U32 reads the first four bytes little-endian, as the file stores them.
  EXPECT_NE(U32(wmf, 0), 0x9AC6CDD7u) << "no placeable header";
  const std::string bytes(wmf.begin(), wmf.end());
  EXPECT_NE(bytes.find("Temperature vs. Time"), std::string::npos);
  // The degree sign must be the single byte 0xB0, one byte per character rather than UTF-8.
  EXPECT_NE(bytes.find(std::string("Temperature (\xB0" "C)")), std::string::npos) << "Windows-1252 text";

  // The byte checks above still run without libwmf; only the rendering is skipped.
  if (!test::ProgramInstalled("wmf2svg")) GTEST_SKIP() << "libwmf-bin is not installed";
  const std::filesystem::path file = Save(PictureFormat::Wmf);
  const test::CliOutcome svg =
      test::RunProgram({"wmf2svg", "-o", (folder / "graph.svg").string(), file.string()}, folder.path());
  EXPECT_EQ(svg.status, 0) << svg.err;
  EXPECT_NE(test::ReadBytes(folder / "graph.svg").find("Temperature vs. Time"), std::string::npos);

  const test::CliOutcome gd = test::RunProgram(
      {"wmf2gd", "-t", "png", "--maxwidth=600", "--maxheight=400", "--maxpect", "-o",
       (folder / "wmf.png").string(), file.string()},
      folder.path());
  ASSERT_EQ(gd.status, 0) << gd.err;
  const QImage rendered((folder / "wmf.png").c_str());
  ASSERT_FALSE(rendered.isNull());
  const Looked look = LookAt(rendered);
  // At 600 by 400, more than 4800 pixels must be inked.
  EXPECT_GT(look.nonWhite, rendered.width() * rendered.height() / 50) << "not blank";
  EXPECT_GT(look.titleInk, 30) << "the title is drawn at the top";
}

TEST_F(GraphPicturesTest, EnhancedMetafileHasItsFrameAndRecords) {
  const std::vector<std::uint8_t> emf = Picture(PictureFormat::Emf);
  ASSERT_GT(emf.size(), 1000u);
  // An EMF starts with its header record, type 1, as the first little-endian word.
  EXPECT_EQ(U32(emf, 0), 1u);
  EXPECT_EQ(U32(emf, 40), 0x464D4520u);
  // The header's byte count must equal the whole file's size.
  EXPECT_EQ(U32(emf, 48), emf.size());
  // 600 x 400 pixels at 96 dpi: 158.75 x 105.83 mm.
  EXPECT_EQ(U32(emf, 32), 15875u - 1);
  // The frame is inclusive, so its far edge is one hundredth of a millimetre inside: 600 / 96 ×
  // 25.4 = 158.75 mm gives 15874.
  EXPECT_EQ(U32(emf, 36), 10583u - 1);
}

TEST_F(GraphPicturesTest, LibreOfficeRendersBothMetafiles) {
  if (!test::ProgramInstalled("soffice")) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  for (PictureFormat format : {PictureFormat::Wmf, PictureFormat::Emf}) {
    const std::filesystem::path file = Save(format);
    const std::filesystem::path out = folder / "office";
    // A profile of its own (a running LibreOffice or another test's cannot interfere) and
    // a time-out, so a hanging office fails the test instead of stalling the run.
    const test::CliOutcome run = test::RunProgram(
        {"timeout", "-k", "10", "120", "soffice", "-env:UserInstallation=file://" + (folder / "profile").string(),
         "--headless", "--norestore", "--convert-to", "png", "--outdir", out.string(), file.string()},
        folder.path());
    // timeout exits with 124 when it had to stop the command; this is checked before the general
    // status so the message names the cause.
    ASSERT_NE(run.status, 124) << "LibreOffice did not finish within 2 minutes";
    ASSERT_EQ(run.status, 0) << run.err;
    const QImage rendered((out / "graph.png").c_str());
    // Writer alone cannot read pictures: Draw does.
    ASSERT_FALSE(rendered.isNull()) << PictureExtension(format)
                                    << " not converted; is libreoffice-draw-nogui installed? " << run.out << run.err;
    const Looked look = LookAt(rendered);
    // LibreOffice may set the picture on a larger page, so the ink box need cover only a tenth of
    // the image.
    EXPECT_GT(look.inkArea, rendered.width() * rendered.height() / 10) << PictureExtension(format);
    // Darkness is measured against the ink box, so page margins do not thin it out.
    EXPECT_GT(look.nonWhite, look.inkArea / 50) << PictureExtension(format);
    EXPECT_GT(look.titleInk, 30) << PictureExtension(format);
    // Both formats convert to the same graph.png; removing it keeps the EMF round from reading the
    // WMF's result.
    std::filesystem::remove(out / "graph.png");
  }
}

TEST_F(GraphPicturesTest, BitmapIsRle8AndPngIsAPaletteImage) {
  const std::vector<std::uint8_t> bmp = Picture(PictureFormat::Bmp);
  ASSERT_GT(bmp.size(), 54u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(U32(bmp, 2), bmp.size()) << "file size";
  EXPECT_EQ(U32(bmp, 6), 0u) << "reserved words";
  // 14 bytes of file header, 40 of info header and 256 palette entries of 4 bytes: 1078.
  EXPECT_EQ(U32(bmp, 10), 14u + 40u + 1024u) << "pixel data offset";
  EXPECT_EQ(bmp[28], 8) << "bits per pixel";
  EXPECT_EQ(U32(bmp, 30), 1u) << "compression RLE8";
  // At one byte per pixel, uncompressed data would take 240000 bytes; the runs must bring the file
  // under 60000.
  EXPECT_LT(bmp.size(), 600u * 400u / 4) << "runs compress a chart";

  const std::vector<std::uint8_t> png = Picture(PictureFormat::Png);
  ASSERT_GT(png.size(), 33u);
  // After the 8-byte signature and the 4-byte length comes the first chunk's type.
  EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
  EXPECT_EQ(png[24], 8) << "bit depth";
  EXPECT_EQ(png[25], 3) << "colour type: palette";
  EXPECT_EQ(png[28], 0) << "not interlaced";
  EXPECT_EQ(std::string(png.begin() + 37, png.begin() + 41), "PLTE");
  // The length sits at 33, after IHDR's 13 data bytes and 4 CRC bytes. 768 is stored as 00 00 03
  // 00, which U32 reads as 0x00030000.
  EXPECT_EQ(U32(png, 33), 0x00030000u) << "256 palette entries, 768 bytes (big-endian length)";

  // Both decode to the same picture of the graph.
  const QImage fromBmp = QImage::fromData(bmp.data(), static_cast<int>(bmp.size()), "BMP");
  const QImage fromPng = QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG");
  ASSERT_FALSE(fromBmp.isNull());
  ASSERT_FALSE(fromPng.isNull());
  EXPECT_EQ(fromBmp.size(), size);
  // Comparing as RGB32 compares the colours alone, whatever palette order each writer chose.
  EXPECT_EQ(fromBmp.convertToFormat(QImage::Format_RGB32), fromPng.convertToFormat(QImage::Format_RGB32));
  EXPECT_GT(LookAt(fromPng).titleInk, 30);
}

TEST_F(GraphPicturesTest, SvgAndPdfComeFromQtsWriters) {
  const std::vector<std::uint8_t> svg = Picture(PictureFormat::Svg);
  const std::string text(svg.begin(), svg.end());
  EXPECT_NE(text.find("<svg"), std::string::npos);
  EXPECT_NE(text.find("Temperature vs. Time"), std::string::npos);
  const std::vector<std::uint8_t> pdf = Picture(PictureFormat::Pdf);
  ASSERT_GT(pdf.size(), 5u);
  EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 5), "%PDF-");
}

TEST(PictureFormatOfName, ExtensionsInAnyCase) {
  EXPECT_EQ(PictureFormatOfName("a/b.WMF"), PictureFormat::Wmf);
  EXPECT_EQ(PictureFormatOfName("x.emf"), PictureFormat::Emf);
  EXPECT_EQ(PictureFormatOfName("x.Png"), PictureFormat::Png);
  EXPECT_EQ(PictureFormatOfName("x.bmp"), PictureFormat::Bmp);
  EXPECT_EQ(PictureFormatOfName("x.svg"), PictureFormat::Svg);
  EXPECT_EQ(PictureFormatOfName("x.pdf"), PictureFormat::Pdf);
  // Only the last extension counts, so ".txt" after ".wmf" names no picture.
  EXPECT_EQ(PictureFormatOfName("x.wmf.txt"), std::nullopt);
  // A name that is only ".png" is not taken as a PNG.
  EXPECT_EQ(PictureFormatOfName(".png"), std::nullopt);
}

}  // namespace
}  // namespace kelvora::ui

namespace kelvora::ui {
namespace {

TEST(PictureTargetFor, TheFilterChoosesTheBranchAndTheNameTheFormat) {
  struct Case {
    const char* name;
    int filter;
    const char* path;
    PictureFormat format;
  };
  // Each case is a typed name, a filter index, the path and the format expected. Filters 1 and 2
  // give metafiles, 3 and 4 raster pictures, 5 SVG and 6 PDF. A name whose extension fits the
  // filter's branch keeps it and picks the format within it: g.emf under filter 1 is an EMF.
  for (const Case& c : {Case{"g.bmp", 4, "g.bmp", PictureFormat::Bmp}, Case{"g", 2, "g.emf", PictureFormat::Emf},
                        Case{"g", 1, "g.wmf", PictureFormat::Wmf}, Case{"g.PNG", 3, "g.PNG", PictureFormat::Png},
                        Case{"g.emf", 1, "g.emf", PictureFormat::Emf}, Case{"g.png", 1, "g.png", PictureFormat::Wmf},
                        Case{"g.txt", 3, "g.txt.bmp", PictureFormat::Bmp}, Case{"g", 5, "g.svg", PictureFormat::Svg},
                        Case{"g.svg", 5, "g.svg", PictureFormat::Svg}, Case{"g.svg", 1, "g.svg.wmf", PictureFormat::Wmf},
                        Case{"g", 6, "g.pdf", PictureFormat::Pdf}, Case{".emf", 2, ".emf.emf", PictureFormat::Emf}}) {
    // Otherwise the filter's own extension is appended: g under 2 becomes g.emf, g.txt under 3
    // becomes g.txt.bmp, g.svg under 1 becomes g.svg.wmf, and .emf under 2 becomes .emf.emf. g.png
    // under 1 keeps its name but is written as a WMF.
    const PictureTarget t = PictureTargetFor(c.name, c.filter);
    EXPECT_EQ(t.path, c.path) << c.name << " filter " << c.filter;
    EXPECT_EQ(t.format, c.format) << c.name << " filter " << c.filter;
  }
}

}  // namespace
}  // namespace kelvora::ui
