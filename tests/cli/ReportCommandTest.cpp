// kelvora-cli report: a dry run's data file and the shipped "Test Report.rtf" make an
// RTF report; with LibreOffice installed it becomes a PDF and a page picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "chamber/ChamberDoc.h"
#include "platform/IniFile.h"
#include "platform/Process.h"
#include "support/CliProcess.h"
#include "support/RampProfile.h"
#include "support/TempFolder.h"

namespace kelvora::cli {
namespace {

namespace fs = std::filesystem;

class ReportCommand : public ::testing::Test {
 protected:
  // Each test starts with existing data and out folders and a chamber.ini that sets "Controller
  // Type" to 3 before any run.
  ReportCommand() {
    fs::create_directories(data());
    fs::create_directories(out());
    platform::IniFile(data() / "chamber.ini").WriteInt("Communication", "Controller Type", 3);
  }

  fs::path data() const { return root / "data"; }
  fs::path out() const { return root / "out"; }
  // The template path is in the data folder's Templates tree, which the CLI fills with the shipped
  // templates.
  std::string ShippedReport() const { return (data() / "Templates" / "Chamber" / "Test Report.rtf").string(); }

  test::CliOutcome Run(const std::vector<std::string>& args) {
    return test::RunCli(test::BuiltCli(), data(), root.path(), args);
  }

  // A 20-minute profile dry-run on the simulated chamber: its last data file.
  std::string DryRunDataFile() {
    const std::string profile = (root / "Oven.qcp").string();
    EXPECT_TRUE(test::WriteRampProfile(profile, data().string() + "/", out().string(),
                                       [](chamber::CChamberDoc& doc) { doc.profileText1 = "Lot 42 {rev B}"; }));
    EXPECT_EQ(Run({"run", profile, "--speed", "100000", "--seed", "5"}).status, 0);
    std::string last;
    // Of the .qcd files in out, the one with the greatest path string is taken as the last. The
    // result is empty if there are none.
    for (const auto& e : fs::directory_iterator(out())) {
      if (e.path().extension() == ".qcd" && e.path().string() > last) last = e.path().string();
    }
    return last;
  }

  test::TempFolder root;
};

TEST_F(ReportCommand, DataFileAndShippedTemplateMakeAReport) {
  const std::string qcd = DryRunDataFile();
  ASSERT_FALSE(qcd.empty());
  const std::string report = (out() / "report.rtf").string();
  const test::CliOutcome o = Run({"report", qcd, ShippedReport(), report});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string text = test::ReadBytes(report);
  EXPECT_EQ(text.rfind("{\\rtf1", 0), 0u);
  // No parameter in the template may be left unresolved.
  EXPECT_EQ(text.find("[PARAM:ERROR]"), std::string::npos);
  EXPECT_NE(text.find("End of Timed Test"), std::string::npos);
  EXPECT_NE(text.find("Lot 42 \\{rev B\\}"), std::string::npos);
  // The report names the data file it was made from.
  EXPECT_NE(text.find(qcd), std::string::npos);
#ifdef KELVORA_WITH_GUI
  // Three graphs, each a Windows metafile that another program reads.
  EXPECT_EQ(text.find("[GRAPH:ERROR]"), std::string::npos);
  std::size_t pictures = 0;
  // Counts each embedded metafile picture, starting each search one past the previous match.
  for (std::size_t at = text.find("{\\pict\\wmetafile8"); at != std::string::npos;
       at = text.find("{\\pict\\wmetafile8", at + 1)) {
    ++pictures;
  }
  EXPECT_EQ(pictures, 3u);
  if (platform::FindProgram("wmf2svg")) {
    // The hex data starts after the first line end that follows the first picture header. It is
    // read two digits at a time, skipping CR and LF, until the closing brace. For example, "0100"
    // gives the bytes 0x01 and 0x00, and the extra ++i steps past the second digit.
    const std::size_t start = text.find("\r\n", text.find("{\\pict\\wmetafile8")) + 2;
    std::string bytes;
    for (std::size_t i = start; i < text.size() && text[i] != '}'; ++i) {
      if (text[i] == '\r' || text[i] == '\n') continue;
      bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
      ++i;
    }
    test::WriteBytes(out() / "graph.wmf", bytes);
    const platform::ProcessResult svg =
        platform::RunProcess({"wmf2svg", "-o", (out() / "graph.svg").string(), (out() / "graph.wmf").string()});
    EXPECT_TRUE(svg.Succeeded());
    EXPECT_NE(test::ReadBytes(out() / "graph.svg").find("Temperature"), std::string::npos);
  }
#endif
}

TEST_F(ReportCommand, UsageAndFailures) {
  // Without an output path, the report command is a usage error (2).
  EXPECT_EQ(Run({"report", "a.qcd", "t.rtf"}).status, 2);
  EXPECT_EQ(Run({"report", (root / "none.qcd").string(), "t.rtf", "o.rtf"}).status, 1);
  const std::string qcp = (root / "p.qcp").string();
  {
    chamber::ChamberDocContext context;
    context.folders.data = data().string() + "/";
    chamber::CChamberDoc doc(context);
    // A profile saved with default values is enough to test the missing template and the profile
    // template.
    ASSERT_TRUE(doc.SaveProfileFile(qcp));
  }
  const test::CliOutcome missing = Run({"report", qcp, (root / "none.rtf").string(), (out() / "o.rtf").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("Unable to open template file"), std::string::npos) << missing.err;
  // A profile goes through the shipped profile template.
  const std::string profileTemplate = (data() / "Templates" / "Chamber" / "Test Specification.rtf").string();
  const test::CliOutcome made = Run({"report", qcp, profileTemplate, (out() / "profile.txt").string()});
  ASSERT_EQ(made.status, 0) << made.err;
  // The profile template lists segment rows; the first row reads "  1 00:00:00" followed by an RTF
  // tab.
  EXPECT_NE(test::ReadBytes(out() / "profile.txt").find("  1 00:00:00\\tab "), std::string::npos);
}

TEST_F(ReportCommand, PdfWithLibreOfficeOrAClearNo) {
  const std::string qcd = DryRunDataFile();
  const std::string report = (out() / "report.rtf").string();
  const test::CliOutcome o = Run({"report", qcd, ShippedReport(), report, "--pdf"});
  // Without soffice or libreoffice on the path, --pdf must fail with status 3 and say so, and then
  // the rest is skipped.
  if (!platform::FindProgram("soffice") && !platform::FindProgram("libreoffice")) {
    EXPECT_EQ(o.status, 3);
    EXPECT_NE(o.err.find("LibreOffice (soffice) is not installed"), std::string::npos) << o.err;
    GTEST_SKIP() << "LibreOffice is not installed";
  }
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string pdf = test::ReadBytes(out() / "report.pdf");
  EXPECT_EQ(pdf.rfind("%PDF", 0), 0u);
  // The first page as a picture (poppler, another independent reader), for a person to
  // look at; copied to $KELVORA_KEEP_REPORT_PAGE when that is set.
  if (!platform::FindProgram("pdftoppm")) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  const platform::ProcessResult png = platform::RunProcess(
      {"pdftoppm", "-png", "-r", "80", "-f", "1", "-l", "1", "-singlefile", (out() / "report.pdf").string(),
       (out() / "page").string()});
  ASSERT_TRUE(png.Succeeded());
  ASSERT_TRUE(fs::exists(out() / "page.png"));
  if (const char* keep = std::getenv("KELVORA_KEEP_REPORT_PAGE")) {
    fs::copy_file(out() / "page.png", keep, fs::copy_options::overwrite_existing);
    // The PDF is kept as well, beside the picture, under the same name with ".pdf" appended.
    fs::copy_file(out() / "report.pdf", std::string(keep) + ".pdf", fs::copy_options::overwrite_existing);
  }
}

}  // namespace
}  // namespace kelvora::cli
