// kelvora-cli export and graph on the data file of a dry run: every format, checked by
// readers no one here wrote where they are installed.
#include <gtest/gtest.h>
#include <matio.h>

#include <filesystem>
#include <string>

#include "CliRunFixture.h"
#include "chamber/ChamberDoc.h"
#include "support/CliProcess.h"

namespace kelvora::cli {
namespace {

// Builds on the CliRun fixture, which supplies Run, MakeProfile, DataFiles, root and out.
class ExportCommands : public CliRun {
 protected:
  // The data file saved at the end of a 20-minute dry run.
  std::string DryRunDataFile() {
    const Outcome o = Run({"run", MakeProfile(), "--speed", "100000", "--seed", "3"});
    EXPECT_EQ(o.status, 0) << o.err;
    const std::vector<std::string> files = DataFiles();
    // Returns an empty string when the run saved no data file; callers assert on that before using
    // the path.
    return files.empty() ? std::string() : (out() / files.back()).string();
  }
  std::uint32_t U32(const std::string& b, std::size_t at) {
    // Reads a little-endian 32-bit value. The top byte is widened to uint32 before the 24-bit
    // shift, so it cannot shift into the sign of an int. For example, bytes C6 01 00 00 give 454.
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8) |
           (static_cast<unsigned char>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
  }
};

TEST_F(ExportCommands, ExportWritesTextAndMatFilesOfTheRecords) {
  const std::string data = DryRunDataFile();
  ASSERT_FALSE(data.empty());
  // The same data file is opened directly, so the exported numbers can be compared with the
  // document's own records.
  chamber::CChamberDoc doc(chamber::ChamberDocContext{});
  ASSERT_TRUE(doc.OpenFile(data, false));

  for (const char* name : {"run.csv", "run.txt", "run.mat"}) {
    const Outcome o = Run({"export", data, (root / name).string()});
    EXPECT_EQ(o.status, 0) << name << o.err;
  }
  const std::string csv = test::ReadBytes(root / "run.csv");
  // rfind with position 0 tests "starts with": the CSV begins with the vibration section and
  // quoted column headers, and rows end in CRLF.
  EXPECT_EQ(csv.rfind("\"Vibration (G rms)\"\r\n\"Time\",\"Demand\",\"Process\"", 0), 0u);
  // A blank line separates sections. The degree sign is one byte, and the literal is split so "C"
  // is not read as part of the hex escape.
  EXPECT_NE(csv.find("\r\n\r\n\"Temperature (\xB0" "C)\"\r\n"), std::string::npos);
  const std::string txt = test::ReadBytes(root / "run.txt");
  EXPECT_EQ(txt.rfind("Vibration (G rms)\r\nTime\tDemand\tProcess", 0), 0u);

  // matio reads every record of the temperature channels back to the same numbers.
  mat_t* mat = Mat_Open((root / "run.mat").c_str(), MAT_ACC_RDONLY);
  ASSERT_NE(mat, nullptr);
  matvar_t* temperature = Mat_VarRead(mat, "temperature");
  ASSERT_NE(temperature, nullptr);
  // The variable has one row per record.
  EXPECT_EQ(temperature->dims[0], static_cast<std::size_t>(doc.recordCount));
  // matio hands the singles over as doubles.
  ASSERT_EQ(temperature->data_type, MAT_T_DOUBLE);
  const auto* values = static_cast<const double*>(temperature->data);
  // Every 97th record is compared, and the line below adds the last record, so both ends of the
  // channel are covered.
  for (int i = 0; i < doc.recordCount; i += 97) EXPECT_EQ(values[i], doc.recordTemp[0][i]) << i;
  EXPECT_EQ(values[doc.recordCount - 1], doc.recordTemp[0][doc.recordCount - 1]);
  // The variable is freed before the file is closed.
  Mat_VarFree(temperature);
  Mat_Close(mat);
}

TEST_F(ExportCommands, ExportRefusesWrongNamesAndUnwritableFiles) {
  // A missing output argument and an unknown extension are usage errors (2). A missing input and
  // an unwritable output are run failures (1).
  EXPECT_EQ(Run({"export", "x.qcd"}).status, 2);
  EXPECT_EQ(Run({"export", "x.qcd", (root / "out.xls").string()}).status, 2);
  EXPECT_EQ(Run({"export", (root / "missing.qcd").string(), (root / "out.csv").string()}).status, 1);
  const std::string data = DryRunDataFile();
  const Outcome o = Run({"export", data, (root / "no" / "such" / "out.csv").string()});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("Unable to open output file"), std::string::npos) << o.err;
}

TEST_F(ExportCommands, GraphDrawsEveryFormatOffscreen) {
  if (!std::filesystem::exists(test::BuiltCli())) GTEST_SKIP();
  const std::string data = DryRunDataFile();
  ASSERT_FALSE(data.empty());
  for (const char* name : {"g.wmf", "g.emf", "g.bmp", "g.png", "g.svg", "g.pdf"}) {
    const Outcome o = Run({"graph", data, "--kind", "700", "--width-mm", "120", "--options", "d,p,ch1",
                           (root / name).string()});
    // A CLI built without the GUI has no graph command and answers status 2 with "unknown
    // command"; that build skips the test rather than failing.
    if (o.status == 2 && o.err.find("unknown command") != std::string::npos) GTEST_SKIP() << "built without the GUI";
    ASSERT_EQ(o.status, 0) << name << ": " << o.err;
  }
  const std::string png = test::ReadBytes(root / "g.png");
  ASSERT_GT(png.size(), 30u);
  // Byte 25 of a PNG is the IHDR color type, where 3 means palette-indexed.
  EXPECT_EQ(png[25], 3) << "palette PNG";
  const std::string bmp = test::ReadBytes(root / "g.bmp");
  // In the BMP info header, offset 30 holds the compression (1 is RLE8) and offset 18 the width in
  // pixels. 120 mm ÷ 25.4 × 96 dpi = 453.5, rounded to 454.
  EXPECT_EQ(U32(bmp, 30), 1u) << "RLE8";
  EXPECT_EQ(U32(bmp, 18), 454u) << "120 mm at 96 dpi";
  const std::string wmf = test::ReadBytes(root / "g.wmf");
  // The title is stored as plain text in the metafile, so a byte search finds it.
  EXPECT_NE(wmf.find("Temperature vs. Time"), std::string::npos);
  EXPECT_EQ(test::ReadBytes(root / "g.pdf").rfind("%PDF-", 0), 0u);
  // When wmf2svg is installed, it must also read the metafile without error.
  if (test::ProgramInstalled("wmf2svg")) {
    const Outcome svg = test::RunProgram({"wmf2svg", "-o", (root / "w.svg").string(), (root / "g.wmf").string()},
                                         root.path());
    EXPECT_EQ(svg.status, 0) << svg.err;
  }

  // Kind 699 and the .gif extension are usage errors (2). A folder that does not exist makes the
  // save fail (1) with the bitmap message.
  EXPECT_EQ(Run({"graph", data, "--kind", "699", (root / "x.png").string()}).status, 2);
  EXPECT_EQ(Run({"graph", data, "--kind", "700", (root / "x.gif").string()}).status, 2);
  const Outcome failed = Run({"graph", data, "--kind", "700", (root / "no" / "x.png").string()});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("Bitmap File Save Failed"), std::string::npos) << failed.err;
}

}  // namespace
}  // namespace kelvora::cli
