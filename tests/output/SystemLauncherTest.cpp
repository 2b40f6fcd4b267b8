// The desktop's open and print against stand-in xdg-open, lp and lpstat programs that
// record what they were handed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "output/ReportLauncher.h"
#include "support/TempFolder.h"

namespace kelvora::output {
namespace {

namespace fs = std::filesystem;

class SystemLauncher : public ::testing::Test {
 protected:
  SystemLauncher() {
    fs::create_directories(folder / "bin");
    const char* path = std::getenv("PATH");
    savedPath = path ? path : "";
    setenv("PATH", ((folder / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
  }
  ~SystemLauncher() override { setenv("PATH", savedPath.c_str(), 1); }

  // A stand-in program: records its arguments one a line, then runs `body`.
  void Stub(const std::string& name, const std::string& body) {
    const fs::path file = folder / "bin" / name;
    test::WriteBytes(file, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> " +
                               (folder / (name + ".args")).string() + "\n" + body + "\n");
    fs::permissions(file, fs::perms::owner_all);
  }
  std::string Args(const std::string& name) { return test::ReadBytes(folder / (name + ".args")); }

  test::TempFolder folder;
  std::string savedPath;
};

TEST_F(SystemLauncher, OpensWithXdgOpen) {
  const std::string report = (folder / "r.rtf").string();
  SystemReportLauncher launcher;
  EXPECT_FALSE(launcher.Open(report));   // no xdg-open
  Stub("xdg-open", "exit 0");
  EXPECT_TRUE(launcher.Open(report));
  EXPECT_EQ(Args("xdg-open"), report + "\n");
  Stub("xdg-open", "exit 3");   // no application for the type
  EXPECT_FALSE(launcher.Open(report));
}

TEST_F(SystemLauncher, PrintsPlainTextWithLpAndWaitsForItsJob) {
  const std::string report = (folder / "zyx123456.txt").string();
  test::WriteBytes(report, "x");
  SystemReportLauncher launcher;
  EXPECT_FALSE(launcher.Print(report));   // no lp, or no printer: no print operation
  Stub("lp", "echo 'request id is office-42 (1 file(s))'");
  EXPECT_TRUE(launcher.Print(report));
  EXPECT_EQ(Args("lp"), report + "\n");
  // The queue holds the job for two looks, then it is gone.
  const std::string counter = (folder / "looks").string();
  Stub("lpstat", "n=$(cat " + counter + " 2>/dev/null || echo 0); echo $((n+1)) > " + counter +
                     "; [ $n -lt 2 ] && echo 'office-42   user   1024   Sun 13 Dec 2026'; exit 0");
  EXPECT_TRUE(launcher.WaitForPrinting(10));
  EXPECT_EQ(test::ReadBytes(counter), "3\n");
  Stub("lp", "echo 'lp: No default destination.' >&2; exit 1");
  EXPECT_FALSE(launcher.Print(report));
}

TEST_F(SystemLauncher, RichTextIsPrintedAsPdf) {
  const std::string report = (folder / "zyx654321.rtf").string();
  test::WriteBytes(report, "{\\rtf1 x}");
  Stub("lp", "echo 'request id is office-7 (1 file(s))'");
  // A stand-in LibreOffice that writes the PDF where it is told.
  Stub("soffice", "while [ $# -gt 1 ]; do [ \"$1\" = --outdir ] && out=$2; shift; done; "
                  "printf '%%PDF-1.4' > \"$out/zyx654321.pdf\"");
  SystemReportLauncher launcher;
  EXPECT_TRUE(launcher.Print(report));
  const std::string lpArgs = Args("lp");
  EXPECT_NE(lpArgs.find("zyx654321.pdf"), std::string::npos) << lpArgs;
  EXPECT_FALSE(fs::exists(folder / "zyx654321.pdf"));   // never beside the report
  EXPECT_NE(Args("soffice").find("--headless\n--convert-to\npdf\n"), std::string::npos);
}

}  // namespace
}  // namespace kelvora::output
