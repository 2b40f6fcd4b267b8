// CreateReport end to end on files: dialogs and their texts, the temporary print file,
// the failure messages, and what is handed to the launcher.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "chamber/ChamberFixture.h"
#include "output/CreateReport.h"
#include "output/ShippedTemplates.h"
#include "support/RecordingLauncher.h"

namespace kelvora::output {
namespace {

using FakeLauncher = test::RecordingLauncher;

class CreateReportTest : public chamber::testing::ChamberFixture {
 protected:
  // The constructor wires one document and one environment for every test. The prompt and launcher
  // record what they are asked, and the spool folder is made here so the print test can check that
  // its file lands in it.
  CreateReportTest() {
    source.doc = doc.get();
    source.title = "Oven.qcp";
    env.prompt = &prompt;
    env.launcher = &launcher;
    env.dataFolder = folder.WithSlash();
    std::filesystem::create_directories(folder / "spool");
    env.temporaryFolder = (folder / "spool").string();
    // The braces show escaping: a plain text report keeps "{by}", while an RTF report gets
    // "\{by\}".
    doc->stopText = "Stopped {by} hand";
  }

  std::string Write(const std::string& name, const std::string& bytes) {
    test::WriteBytes(folder / name, bytes);
    return (folder / name).string();
  }

  ReportSource source;
  ReportEnvironment env;
  FakeLauncher launcher;
};

TEST_F(CreateReportTest, TemplateKind) {
  // The kind is the extension lowercased and cut to seven letters, so "abcdefghij" gives
  // "abcdefg". A name with no extension, or whose only dot lies in a folder name, falls back to
  // "rtf". A backslash counts as a folder separator, like a slash.
  struct Case {
    const char* name;
    const char* kind;
  } cases[] = {{"a/report.TXT", "txt"}, {"report", "rtf"}, {"my.dir/report", "rtf"}, {"x.RTF", "rtf"},
               {"x.abcdefghij", "abcdefg"}, {"C:\\t.x\\name", "rtf"}};
  for (const Case& c : cases) EXPECT_EQ(TemplateKind(c.name), c.kind) << c.name;
}

TEST_F(CreateReportTest, PrintGoesToANewTemporaryFileNamedAfterTheKind) {
  // The uppercase extension still gives kind "txt", which sets both the temporary file's extension
  // and the substitution without RTF escaping.
  const std::string templ = Write("report.TXT", "Stop: [PARAM:Stop]\r\n[GRAPH:psd]\r\n");
  const ReportOutcome outcome = CreateReport(source, {}, templ, ReportMode::Print, env);
  ASSERT_TRUE(outcome.written);
  EXPECT_TRUE(outcome.launched);
  const std::filesystem::path file = outcome.path;
  EXPECT_EQ(file.parent_path(), folder / "spool");
  // The temporary name starts with "zyx" whatever the template is called.
  EXPECT_EQ(file.filename().string().substr(0, 3), "zyx");
  EXPECT_EQ(file.extension(), ".txt");
  EXPECT_EQ(test::ReadBytes(file), "Stop: Stopped {by} hand\r\n[GRAPH:psd]\r\n");   // plain text: as it is
  EXPECT_EQ(launcher.printed, std::vector<std::string>{outcome.path});
  // Private to the user, and never the same name twice.
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // The same template and mode run again; the second print must get a fresh file rather than reuse
  // the first one's name.
  const ReportOutcome again = CreateReport(source, {}, templ, ReportMode::Print, env);
  EXPECT_NE(again.path, outcome.path);
  EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(CreateReportTest, CreateAsksForTemplateAndReportAndOpensIt) {
  const std::string templ = Write("t.rtf", "{\\rtf1 [PARAM:Stop] [GRAPH:tem]}");
  const std::string out = (folder / "out.rtf").string();
  // Each file dialog takes the next answer from this queue: the template first, then the report
  // path. Both dialogs are asked because both path arguments are left empty.
  prompt.files = {templ, out};
  const ReportOutcome outcome = CreateReport(source, {}, {}, ReportMode::CreateAndOpen, env);
  ASSERT_TRUE(outcome.written);
  EXPECT_EQ(test::ReadBytes(out), "{\\rtf1 Stopped \\{by\\} hand [GRAPH:ERROR]}");   // no painter
  EXPECT_EQ(launcher.opened, std::vector<std::string>{out});
  ASSERT_EQ(prompt.fileChoices.size(), 2u);
  const platform::FileChoice& open = prompt.fileChoices[0];
  EXPECT_FALSE(open.save);
  EXPECT_EQ(open.title, "Select template for creating report from 'Oven.qcp'");
  EXPECT_EQ(open.filter, "Report Templates (*.rtf, *.txt)|*.rtf;*.txt|All Files (*.*)|*.*||");
  EXPECT_EQ(open.defaultExtension, "rtf");
  EXPECT_EQ(open.recentFolders, "Template");
  // The template dialog opens in the data folder's Templates/Chamber subfolder, while the save
  // dialog below opens in its Data subfolder.
  EXPECT_EQ(open.initialPath, folder.WithSlash() + "Templates/Chamber/");
  const platform::FileChoice& save = prompt.fileChoices[1];
  EXPECT_TRUE(save.save);
  EXPECT_EQ(save.title, "Save report for 'Oven.qcp' As...");
  EXPECT_EQ(save.filter, "Rich Text Files (*.rtf)|*.rtf|Text Files (*.txt)|*.txt|All Files (*.*)|*.*||");
  EXPECT_EQ(save.filterIndex, 1);
  EXPECT_EQ(save.recentFolders, "Data");
  EXPECT_EQ(save.initialPath, folder.WithSlash() + "Data");

  // Print mode's title; Cancel ends quietly.
  prompt.files = {std::nullopt};
  // A nullopt answer is Cancel on the template dialog, so nothing is written and no message is
  // shown.
  EXPECT_FALSE(CreateReport(source, {}, {}, ReportMode::Print, env).written);
  EXPECT_EQ(prompt.fileChoices.back().title, "Select template for printing 'Oven.qcp'");
  EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(CreateReportTest, FailuresAreToldAndReturnNothing) {
  struct Case {
    std::string templ, out;
    bool launcherWorks;
    ReportMode mode;
    std::string message, caption;
    bool written;
  };
  // A readable one-byte template, for the cases where the template itself must not be the cause of
  // failure.
  const std::string good = Write("t.txt", "x");
  const std::string out = (folder / "r.txt").string();
  // A missing template, or a folder given as the template, fails with an Error, and so does an
  // output whose parent folder is absent; all of these leave written false. A launcher that cannot
  // act still leaves the report written and shows a Notice naming the operation the mode needed.
  const Case cases[] = {
      {(folder / "missing.rtf").string(), out, true, ReportMode::CreateAndOpen,
       "Unable to open template file '" + (folder / "missing.rtf").string() + "'", "Error", false},
      {folder.path().string(), out, true, ReportMode::CreateAndOpen,   // a folder is no template
       "Unable to open template file '" + folder.path().string() + "'", "Error", false},
      {good, (folder / "no" / "such" / "r.txt").string(), true, ReportMode::CreateAndOpen,
       "Unable to write report file '" + (folder / "no" / "such" / "r.txt").string() + "'", "Error", false},
      {good, out, false, ReportMode::CreateAndOpen,
       "Report was created, but there is no 'open' operation defined for this file type.", "Notice", true},
      {good, out, false, ReportMode::Print,
       "Report was created, but there is no 'print' operation defined for this file type.", "Notice", true},
  };
  for (const Case& c : cases) {
    prompt.messages.clear();
    // The launcher's success is set per case; launched stays false in every case, whether nothing
    // was written or the launcher refused.
    launcher.works = c.launcherWorks;
    const ReportOutcome outcome = CreateReport(source, c.out, c.templ, c.mode, env);
    EXPECT_EQ(outcome.written, c.written) << c.message;
    EXPECT_FALSE(outcome.launched);
    ASSERT_EQ(prompt.messages.size(), 1u) << c.message;
    EXPECT_EQ(prompt.messages[0].text, c.message);
    EXPECT_EQ(prompt.messages[0].caption, c.caption);
    EXPECT_TRUE(prompt.messages[0].topmost);
  }
}

TEST_F(CreateReportTest, ShippedTemplatesExpandWithoutErrors) {
  ASSERT_TRUE(InstallReportTemplates(folder.WithSlash()));
  MakeProfile(*doc, 5);
  // A painter that returns the same 100-byte picture for any request, so every graph tag has
  // something to embed instead of becoming an error tag.
  struct FakePainter : ReportGraphPainter {
    std::optional<std::vector<std::uint8_t>> DrawMetafile(const ReportGraphRequest&) override {
      return std::vector<std::uint8_t>(100, 0x11);
    }
  } painter;
  env.graphs = &painter;
  // With no launcher, CreateAndOpen still has to report the file as written.
  env.launcher = nullptr;
  for (const char* name : {"Test Specification.rtf", "Test Report.rtf"}) {
    const std::string templ = ChamberTemplateFolder(folder.WithSlash()) + name;
    const std::string out = (folder / "out.rtf").string();
    ASSERT_TRUE(CreateReport(source, out, templ, ReportMode::CreateAndOpen, env).written) << name;
    const std::string report = test::ReadBytes(out);
    // No tag may be left unexpanded or turned into an error: neither an "ERROR]" marker nor a raw
    // PARAM tag may remain.
    EXPECT_EQ(report.find("ERROR]"), std::string::npos) << name;
    EXPECT_EQ(report.find("[PARAM:"), std::string::npos) << name;
    EXPECT_EQ(report.rfind("{\\rtf1", 0), 0u);
  }
  // The last report written, from "Test Report.rtf", must embed the painter's bytes as an RTF
  // metafile picture.
  EXPECT_NE(test::ReadBytes(folder / "out.rtf").find("{\\pict\\wmetafile8\\picw17000\\pich9500\r\n"), std::string::npos);
  // An edited template is never replaced.
  const std::string mine = ChamberTemplateFolder(folder.WithSlash()) + "Test Report.rtf";
  // Overwrite one installed template with user content; a second install must keep it and still
  // report success.
  test::WriteBytes(mine, "mine");
  ASSERT_TRUE(InstallReportTemplates(folder.WithSlash()));
  EXPECT_EQ(test::ReadBytes(mine), "mine");
}

TEST(ShippedTemplates, EveryShippedFileIsCopiedAndMissingOnesAreReported) {
  test::TempFolder shipped, data;
  test::WriteBytes(shipped / "Oven.rtf", "{\\rtf1 oven}");
  test::WriteBytes(shipped / "Status.txt", "[PARAM:Time]");
  std::filesystem::create_directories(shipped / "not a template");
  // The second argument names the folder to copy from, here a scratch folder holding two templates
  // and a subfolder.
  ASSERT_TRUE(InstallReportTemplates(data.WithSlash(), shipped.path()));
  const std::string folder = ChamberTemplateFolder(data.WithSlash());
  EXPECT_EQ(test::ReadBytes(folder + "Oven.rtf"), "{\\rtf1 oven}");
  EXPECT_EQ(test::ReadBytes(folder + "Status.txt"), "[PARAM:Time]");
  // Only plain files are copied; the subfolder is not.
  EXPECT_FALSE(std::filesystem::exists(folder + "not a template"));
  // A program whose shipped files are gone says so instead of leaving an empty folder unexplained.
  EXPECT_FALSE(InstallReportTemplates(test::TempFolder().WithSlash(), shipped / "gone"));
}

}  // namespace
}  // namespace kelvora::output
