// What ships beside the programs describes them as they are: both programs name the
// build's version, the manual pages cover every command and option the programs take,
// and the shell completion offers what `kelvora-cli --help` lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/CliProcess.h"
#include "support/TempFolder.h"

namespace kelvora::cli {
namespace {

namespace fs = std::filesystem;

// The shipped manual pages and the bash completion script are read straight from the dist folder
// of the source tree.
const fs::path kDist = fs::path(KELVORA_SOURCE_DIR) / "dist";

// Reads the whole file in binary, so CR and LF bytes come back unchanged.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Collects every token that looks like a long option, such as "--speed" in "run --speed N". The
// set drops repeats.
std::set<std::string> Options(const std::string& text) {
  static const std::regex option(R"(--[a-z][a-z0-9-]*)");
  std::set<std::string> found;
  for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it) found.insert(it->str());
  return found;
}

// The options the sources under `folder` compare arguments with ("--speed" and the like).
std::set<std::string> SourceOptions(const fs::path& folder) {
  // The opening quote is matched but not captured. Only string literals that start with "--"
  // count, and group 1 drops the quote.
  static const std::regex literal(R"re("(--[a-z][a-z0-9-]*))re");
  std::set<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().extension() != ".cpp") continue;
    const std::string text = ReadText(entry.path());
    for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it) found.insert((*it)[1]);
  }
  return found;
}

// A manual page as it reads: "\-" is a hyphen and font changes are dropped.
std::string PageText(const std::string& name) {
  // Removes \fB, \fI, \fR and \fP and then turns each "\-" into "-", so "\fB\-\-speed\fR" reads as
  // "--speed".
  std::string text = std::regex_replace(ReadText(kDist / name), std::regex(R"(\\f[BIRP])"), "");
  return std::regex_replace(text, std::regex(R"(\\-)"), "-");
}

// The words a page sets in bold at the start of an entry (".B run", ".BI dump " FILE").
std::set<std::string> PageEntries(const std::string& page) {
  // Takes the first lowercase word after ".B", ".BI" or ".BR" at the start of a line, skipping an
  // opening quote. For example, ".BI dump " FILE" yields "dump" and ".B run" yields "run".
  static const std::regex entry(R"re(^\.B[IR]? +"?([a-z][a-z0-9-]*))re", std::regex::multiline);
  std::set<std::string> found;
  for (std::sregex_iterator it(page.begin(), page.end(), entry), end; it != end; ++it) found.insert((*it)[1]);
  return found;
}

class Distribution : public ::testing::Test {
 protected:
  // The help text is checked on standard error, where kelvora-cli prints it with status 0.
  std::string CliHelp() {
    const test::CliOutcome o = test::RunProgram({test::BuiltCli(), "--help"}, root.path());
    EXPECT_EQ(o.status, 0);
    return o.err;
  }
  std::vector<std::string> Commands() {
    std::vector<std::string> names;
    // Only the part from "commands:" on is scanned, so option lines that come before it are not
    // taken for commands.
    std::istringstream lines(CliHelp().substr(CliHelp().find("commands:")));
    // A command line is indented exactly two spaces, and the word after the spaces is the command
    // name.
    static const std::regex command(R"(^  ([a-z][a-z0-9-]*)\b.*)");
    std::smatch m;
    for (std::string line; std::getline(lines, line);) {
      if (std::regex_match(line, m, command)) names.push_back(m[1]);
    }
    return names;
  }

  test::TempFolder root;
};

TEST_F(Distribution, BothProgramsNameTheBuildsVersion) {
  std::string version = ReadText(fs::path(KELVORA_BIN_DIR) / ".." / "generated" / "version.txt");
  ASSERT_FALSE(version.empty());
  // Drops the single newline that ends the version file, so the rest can be compared with the
  // program's output.
  version.pop_back();   // the line end
  // What Debian accepts and sorts: 0.1, 0.1+812.g0123abcd89.
  EXPECT_TRUE(std::regex_match(version, std::regex(R"([0-9][0-9A-Za-z.~]*(\+[0-9]+\.g[0-9a-f]+)?)"))) << version;
  std::vector<std::string> programs = {"kelvora-cli"};
  // The desktop program is only checked when the build produced it.
  if (fs::exists(fs::path(KELVORA_BIN_DIR) / "kelvora")) programs.push_back("kelvora");
  for (const std::string& program : programs) {
    // No display is needed to ask the desktop program.
    const test::CliChild child = test::StartProgram({std::string(KELVORA_BIN_DIR) + "/" + program, "--version"},
                                                    root.path(), {"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY="});
    const test::CliOutcome o = test::FinishCli(child);
    EXPECT_EQ(o.status, 0) << program << ": " << o.err;
    // Each program must print exactly its own name, a space, the version and one newline.
    EXPECT_EQ(o.out, program + " " + version + "\n");
  }
}

TEST_F(Distribution, ManualPagesCoverEveryCommandAndOption) {
  const std::string cliPage = PageText("kelvora-cli.1");
  const std::set<std::string> entries = PageEntries(cliPage);
  const std::vector<std::string> commands = Commands();
  // At least eight commands must be found, so a broken help parse cannot pass by finding none.
  ASSERT_GE(commands.size(), 8u);
  for (const std::string& command : commands) EXPECT_TRUE(entries.count(command)) << "kelvora-cli " << command;
  std::set<std::string> cliOptions = Options(CliHelp());
  // Options named in the help and options compared in the cli sources are merged, so an option
  // missing from the help is still required on the page.
  cliOptions.merge(SourceOptions(fs::path(KELVORA_SOURCE_DIR) / "src" / "cli"));
  for (const std::string& option : cliOptions) {
    EXPECT_TRUE(Options(cliPage).count(option)) << "kelvora-cli(1) lacks " << option;
  }

  const std::string guiPage = PageText("kelvora.1");
  std::set<std::string> guiOptions = SourceOptions(fs::path(KELVORA_SOURCE_DIR) / "src" / "ui");
  // This guards the source scan: if it found nothing, the loop below would check nothing.
  ASSERT_TRUE(guiOptions.count("--data-path"));
  for (const std::string& option : guiOptions) EXPECT_TRUE(Options(guiPage).count(option)) << "kelvora(1) lacks " << option;
  // The desktop page must also mention the "/print" and "/report" mode words.
  for (const char* mode : {"/print", "/report"}) EXPECT_NE(guiPage.find(mode), std::string::npos) << mode;
}

TEST_F(Distribution, ManualPagesFormatWithoutWarnings) {
  // With -ww every groff warning is on and -z throws away the formatted output, so any text on
  // stderr means a warning.
  if (!test::ProgramInstalled("groff")) GTEST_SKIP() << "groff is not installed";
  for (const char* page : {"kelvora.1", "kelvora-cli.1"}) {
    const test::CliOutcome o = test::RunProgram({"groff", "-man", "-ww", "-z", (kDist / page).string()}, root.path());
    EXPECT_EQ(o.status, 0) << page;
    EXPECT_EQ(o.err, "") << page;
  }
}

TEST_F(Distribution, CompletionOffersWhatTheProgramTakes) {
  // Two empty files give file-name completion something to offer for the "run-" prefix.
  test::WriteBytes(root / "run-1.qcd", "");
  test::WriteBytes(root / "run-2.qcd", "");
  std::vector<std::string> all = Commands();
  std::sort(all.begin(), all.end());
  std::string allCommands;
  // The expected list for the empty word is the help's commands, sorted and each followed by a
  // blank, which matches what the script prints.
  for (const auto& c : all) allCommands += c + " ";
  const std::string files = (root / "run-1.qcd").string() + " " + (root / "run-2.qcd").string() + " ";
  struct Case {
    std::vector<std::string> words;   // the last one is being completed
    std::string expected;             // sorted, each followed by a blank
  };
  // Each case checks a different completion rule: command names, global options and --answer's
  // values, options after a command, no offer after --speed, files after --schedule or dump, and
  // values after --fatigue.
  const Case cases[] = {
      {{""}, allCommands},
      {{"de"}, "demand "},
      {{"--"}, "--answer --data-path --help --version "},
      {{"--answer", ""}, "cancel no yes "},
      {{"--answer", "no", "--data-path", "/tmp", "ex"}, "export "},
      {{"run", "--s"}, "--schedule --seed --speed "},
      {{"run", "--speed", ""}, ""},   // a number: nothing to offer
      {{"run", "--schedule", (root / "run-").string()}, files},
      {{"analyze", "x.txt", "--fatigue", ""}, "accel velocity "},
      {{"report", "--"}, "--pdf "},
      {{"dump", (root / "run-").string()}, files},
  };
  for (const Case& c : cases) {
    std::string words = "kelvora-cli";
    // Each word is put in single quotes, so an empty word stays a separate array entry.
    for (const auto& w : c.words) words += " '" + w + "'";
    // COMP_CWORD equals the number of test words because index 0 is "kelvora-cli". For example,
    // {"de"} gives COMP_WORDS=(kelvora-cli 'de') and COMP_CWORD=1, which points at "de". Stderr
    // from the completion function is dropped, and the replies are sorted and printed each
    // followed by a space.
    const std::string script = "source '" + (kDist / "kelvora-cli.bash").string() +
                               "'\nCOMP_WORDS=(" + words + ")\nCOMP_CWORD=" + std::to_string(c.words.size()) +
                               "\n_kelvora_cli 2>/dev/null\n"
                               "for w in $(printf '%s\\n' \"${COMPREPLY[@]}\" | sort); do printf '%s ' \"$w\"; done\n";
    // The build's bin folder is first on PATH so the completion finds the built kelvora-cli, and
    // LC_ALL=C fixes the sort order.
    const test::CliChild child = test::StartProgram({"bash", "--norc", "-c", script}, root.path(),
                                                    {"PATH=" + std::string(KELVORA_BIN_DIR) + ":/usr/bin:/bin", "LC_ALL=C"});
    const test::CliOutcome o = test::FinishCli(child);
    EXPECT_EQ(o.status, 0) << words << ": " << o.err;
    EXPECT_EQ(o.out, c.expected) << words;
  }
}

}  // namespace
}  // namespace kelvora::cli
