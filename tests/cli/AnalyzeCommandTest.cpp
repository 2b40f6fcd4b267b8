// kelvora-cli analyze, run as a user would, on sample files written by the test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "support/CliProcess.h"
#include "support/TempFolder.h"

namespace {

using CommandRun = kelvora::test::CliOutcome;

// Runs the CLI's analyze command in a temporary folder and parses what it prints.
class AnalyzeCommandTest : public ::testing::Test {
 protected:
  // Puts the subcommand in front, so each test passes only the file and its options.
  CommandRun Analyze(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "analyze");
    return kelvora::test::RunCli(kelvora::test::BuiltCli(), folder.path(), folder.path(), arguments);
  }

  // Writes the sample text into the temporary folder and returns its full path for the command
  // line.
  std::string Samples(const std::string& name, const std::string& text) {
    const auto path = folder / name;
    kelvora::test::WriteBytes(path, text);
    return path.string();
  }

  // Reads stdout as one JSON object per line. ordered_json keeps the key order the CLI wrote,
  // which the key-order check relies on, and a line that is not valid JSON makes parse throw.
  static std::vector<nlohmann::ordered_json> Objects(const std::string& out) {
    std::vector<nlohmann::ordered_json> objects;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) objects.push_back(nlohmann::ordered_json::parse(line));
    return objects;
  }

  kelvora::test::TempFolder folder;
};

// Two blocks of N = 2048 at 51200 Hz: column 1 a sine of amplitude 2 at line 100
// (2500 Hz), column 2 silence.
std::string SineAndSilence() {
  std::string text;
  char line[64];
  for (int i = 0; i < 2 * 2048; ++i) {
    const double x = 2.0 * std::sin(2.0 * std::numbers::pi * 100.0 * i / 2048.0);
    // Each line holds two tab-separated columns, the sine and a zero, ending in CRLF.
    std::snprintf(line, sizeof line, "%.9g\t0\r\n", x);
    text += line;
  }
  return text;
}

TEST_F(AnalyzeCommandTest, PrintsOneObjectPerChannelAfterTheLastBlock) {
  // 1024 lines means blocks of 2048 samples, so the file holds exactly two blocks.
  const CommandRun run = Analyze({Samples("two.txt", SineAndSilence()), "--rate", "51200", "--lines", "1024", "--band", "100,20000"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto objects = Objects(run.out);
  // One object per column, printed only after the last block.
  ASSERT_EQ(objects.size(), 2u);
  for (const auto& o : objects) {
    std::vector<std::string> keys;
    for (const auto& item : o.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"rms", "velocityRms", "fatigueRate", "psd", "frequency", "sigma",
                                              "sigmaAxis"}));
    EXPECT_EQ(o["psd"].size(), 1024u);
    EXPECT_EQ(o["frequency"].size(), 1024u);
    EXPECT_EQ(o["sigma"].size(), 321u);
    EXPECT_EQ(o["sigmaAxis"].front(), -10.0);
    EXPECT_EQ(o["sigmaAxis"].back(), 10.0);
    EXPECT_EQ(o["frequency"][0], 12.5);
    EXPECT_EQ(o["frequency"][1], 25.0);
  }
  // The RMS of a sine of amplitude 2 is 2 / √2 = √2.
  EXPECT_NEAR(objects[0]["rms"].get<double>(), std::sqrt(2.0), 1e-3);
  EXPECT_GT(objects[0]["velocityRms"].get<double>(), 0.0);
  EXPECT_GT(objects[0]["fatigueRate"].get<double>(), 0.0);   // the second block had the first's RMS
  // The silent channel reports the floor value 1e-20 instead of zero, for its RMS and for every
  // PSD line.
  EXPECT_EQ(objects[1]["rms"], 1e-20);
  for (const auto& p : objects[1]["psd"]) ASSERT_EQ(p, 1e-20);
  // The sine's power sits on its line.
  const auto& psd = objects[0]["psd"];
  EXPECT_GT(psd[100].get<double>(), 1000.0 * psd[300].get<double>());
}

TEST_F(AnalyzeCommandTest, OptionsReachTheAnalysis) {
  std::string square;
  // A square wave, 8 samples high and 8 low, 512 samples in all: one block for 256 lines.
  for (int i = 0; i < 512; ++i) square += (i / 8) % 2 == 0 ? "1\n" : "-1\n";
  const CommandRun run = Analyze({Samples("one.txt", square), "--rate", "1000", "--lines", "256", "--bins", "33", "--beta", "2",
                                   "--fatigue", "velocity", "--averaging", "90", "--band", "0,500"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto objects = Objects(run.out);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0]["sigma"].size(), 33u);
  EXPECT_EQ(objects[0]["sigmaAxis"].front(), -1.0);
  EXPECT_EQ(objects[0]["psd"].size(), 256u);
  // Line spacing is rate / (2 × lines) = 1000 / 512 Hz.
  EXPECT_NEAR(objects[0]["frequency"][1].get<double>(), 1000.0 / 512.0, 1e-9);
}

TEST_F(AnalyzeCommandTest, LimitsAreAppliedAndSaid) {
  // Both the rate and the band are out of range, yet the command still succeeds and only reports
  // the limits it applied.
  const CommandRun run = Analyze({Samples("one.txt", SineAndSilence()), "--rate", "90000", "--lines", "1024", "--band", "30000,40000"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("sample rate 90000 limited to 51200"), std::string::npos) << run.err;
  // The band's low end is clamped to 25599, one below half the clamped rate of 51200.
  EXPECT_NE(run.err.find("band low 30000 limited to 25599"), std::string::npos) << run.err;
  EXPECT_EQ(Objects(run.out).size(), 2u);
}

TEST_F(AnalyzeCommandTest, BadInputGetsAClearErrorAndNoOutput) {
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string message;
  };
  // Exit 1 is for unreadable or bad data and 2 for a bad command line. In every case stdout stays
  // empty.
  const std::vector<Case> cases = {
      {{Samples("bad.txt", "1\n2\nabc\n")}, 1, "line 3: 'abc' is not a finite number"},
      {{Samples("short.txt", "1\n2\n3\n")}, 1, "fewer than one block of 4096"},
      {{(folder / "missing.txt").string()}, 1, "cannot read"},
      {{Samples("ok.txt", "1\n"), "--lines"}, 2, "--lines needs a value"},
      {{Samples("ok2.txt", "1\n"), "--fatigue", "stress"}, 2, "bad value 'stress' for --fatigue"},
      {{Samples("ok3.txt", "1\n"), "--band", "10"}, 2, "bad value '10' for --band"},
      {{Samples("ok4.txt", "1\n"), "--speed", "3"}, 2, "unknown option --speed"},
      {{}, 2, "no SAMPLES file"},
  };
  for (const auto& c : cases) {
    // A failure is labelled by its last argument, or "(none)" for the empty argument list.
    SCOPED_TRACE(c.arguments.empty() ? std::string("(none)") : c.arguments.back());
    const CommandRun run = Analyze(c.arguments);
    EXPECT_EQ(run.status, c.exitCode);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
