// Text and MAT exports of a chamber document. The MAT file is read back by matio and,
// where Python's scipy is installed, by scipy.io.loadmat: readers no one here wrote.
#include <gtest/gtest.h>
#include <matio.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../chamber/ChamberFixture.h"
#include "chamber/Recorder.h"
#include "output/ExportData.h"
#include "output/MatExport.h"
#include "output/TextExport.h"
#include "support/CliProcess.h"

namespace kelvora::output {
namespace {

using chamber::testing::ChamberFixture;

class DataExportTest : public ChamberFixture {
 protected:
  DataExportTest() {
    // Every channel starts unused, so each test turns on only what it checks. The records give
    // three rows, at times 0, 0.5 and 1.
    doc->tempInUse.fill(0);
    doc->humidityInUse.fill(0);
    doc->vibInUse.fill(0);
    doc->recordCount = 3;
    for (int i = 0; i < 3; ++i) {
      doc->recordTime[i] = 0.5f * i;
      doc->recordVibController[i] = 1.25f + i;
      doc->recordTemp[2][i] = 20.0f + i;
      doc->recordHumidity[0][i] = 50.0f;
      doc->recordVibRms[1][i] = 0.001f * (i + 1);
      doc->recordFatigueRate[1][i] = 0.01f;
    }
    // Two demand points at times 0 and 2 make the demand columns linear. Vibration is 1 + t, so
    // 0.5 gives 1.5; temperature is 20 + 10t, so 0.5 gives 25.
    doc->demand.count = 2;
    doc->demand.time[0] = 0.0f;
    doc->demand.time[1] = 2.0f;
    doc->demand.temperature[0] = 20.0f;
    doc->demand.temperature[1] = 40.0f;
    doc->demand.vibration[0] = 1.0f;
    doc->demand.vibration[1] = 3.0f;
    doc->demand.humidity[0] = 50.0f;
    doc->demand.humidity[1] = 50.0f;
    doc->blockLength = 4;
    doc->spectrumLength = 2;
    doc->sampleRate = 1000.0f;
    // Four waveform samples and two spectrum values on vibration index 1, which the later sections
    // print once that channel is in use.
    for (int i = 0; i < 4; ++i) doc->vibBlock[1][i] = static_cast<float>(i) - 1.5f;
    doc->spectrum[1][0] = 1e-6f;
    doc->spectrum[1][1] = 2e-6f;
    chamber::SetFixedText(doc->tempLabels[2], "Product");
    chamber::SetFixedText(doc->vibLabels[1], "Table");
    chamber::SetFixedText(doc->humidityLabels[0], "Air");
    doc->profilePath = "/data/Run.qcp";
    doc->stopText = "End of Timed Test";
    doc->dataFolder = "/data/";
    doc->lastTickText = "Dec 08, 2026 13:42:05";
    doc->elapsedMinutes = 1.0f;
  }

  // Builds the export in memory, without a file, and turns its bytes into a string. csv chooses
  // commas and quoted texts over tabs.
  std::string Text(bool csv) {
    const std::vector<std::uint8_t> bytes = BuildTextExport(*doc, csv).value();
    return std::string(bytes.begin(), bytes.end());
  }
};

TEST_F(DataExportTest, NoChannelInUseGivesTheControllerSectionOnly) {
  // With every channel off, only the controller section is written: the demand column comes from
  // the demand curve, the process column from the recorded controller values.
  EXPECT_EQ(Text(false),
            "Vibration (G rms)\r\n"
            "Time\tDemand\tProcess\r\n"
            "0\t1\t1.25\r\n"
            "0.5\t1.5\t2.25\r\n"
            "1\t2\t3.25\r\n");
  // The CSV form quotes the texts but not the numbers.
  EXPECT_EQ(Text(true),
            "\"Vibration (G rms)\"\r\n"
            "\"Time\",\"Demand\",\"Process\"\r\n"
            "0,1,1.25\r\n"
            "0.5,1.5,2.25\r\n"
            "1,2,3.25\r\n");
}

TEST_F(DataExportTest, SectionsFollowTheChannelsInUse) {
  // Temperature index 2 and vibration index 1 are turned on; humidity stays off.
  doc->tempInUse[2] = 1;
  doc->vibInUse[1] = 1;
  const std::string text = Text(true);
  // Every line ends in CR LF; no bare line feed.
  for (std::size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1)) {
    ASSERT_GT(i, 0u);
    ASSERT_EQ(text[i - 1], '\r') << "at " << i;
  }
  // Each section after the first is set off by a blank line. The fatigue column grows by 0.3 per
  // row, and the waveform section is indexed by sample rather than by time.
  const std::string expected =
      "\"Vibration (G rms)\"\r\n"
      "\"Time\",\"Demand\",\"Process\",\"Table\"\r\n"
      "0,1,1.25,0.001\r\n0.5,1.5,2.25,0.002\r\n1,2,3.25,0.003\r\n"
      "\r\n\"Temperature (\xB0" "C)\"\r\n"
      "\"Time\",\"Demand\",\"Product\"\r\n"
      "0,20,20\r\n0.5,25,21\r\n1,30,22\r\n"
      "\r\n\"Fatigue \"\r\n"
      "\"Time\",\"Table\"\r\n"
      "0,1e-20\r\n0.5,0.3\r\n1,0.6\r\n"
      "\r\n\"Vibration (G)\"\r\n"
      "\"Time\",\"Table\"\r\n"
      "0,-1.5\r\n1,-0.5\r\n2,0.5\r\n3,1.5\r\n"
      "\r\n\"PSD (G\xB2/Hz)\"\r\n"
      "\"Freq\",\"Table\"\r\n"
      "125,1e-06\r\n250,2e-06\r\n";
  EXPECT_EQ(text, expected) << "the humidity section is left out, the later ones are not";
}

TEST(TextExportName, CommasOnlyForCsvNames) {
  struct Case {
    const char* name;
    bool csv;
  };
  // The check ignores case and looks only at the last extension. ".csv" alone, with nothing before
  // the dot, is not a CSV name.
  for (const Case& c : {Case{"DATA.CSV", true}, Case{"a.csv", true}, Case{".csv", false},
                        Case{"data.csv.txt", false}, Case{"data.txt", false}, Case{"/x/y.CsV", true}}) {
    EXPECT_EQ(IsCsvName(c.name), c.csv) << c.name;
  }
}

TEST(DemandAt, InterpolatesAsStated) {
  auto doc = chamber::CreateChamberDoc({});
  chamber::DemandCurve& d = doc->demand;
  d.count = 1;
  d.time[0] = 0.0f;
  d.temperature[0] = 10.0f;
  EXPECT_EQ(DemandAt(d, DemandQuantity::Temperature, 0.0), 0.0) << "fewer than two points";
  d.count = 4;
  // Two points share time 10, making a step from 20 to 50.
  const float times[] = {0.0f, 10.0f, 10.0f, 20.0f};
  const float values[] = {10.0f, 20.0f, 50.0f, 30.0f};
  for (int i = 0; i < 4; ++i) {
    d.time[i] = times[i];
    d.temperature[i] = values[i];
  }
  struct Case {
    double t, expected;
  };
  // Before the first point, the first segment is extended: -5 gives 10 - 5 = 5. 5 gives 15,
  // halfway to 20. At 10 the later of the two points wins, giving 50. 15 lies halfway from 50 to
  // 30, giving 40. At or past the last time the result is zero.
  for (const Case& c : {Case{-5.0, 5.0}, Case{0.0, 10.0}, Case{5.0, 15.0}, Case{10.0, 50.0}, Case{15.0, 40.0},
                        Case{20.0, 0.0}, Case{25.0, 0.0}}) {
    EXPECT_DOUBLE_EQ(DemandAt(d, DemandQuantity::Temperature, c.t), c.expected) << "t=" << c.t;
  }
}

TEST_F(DataExportTest, ExportTellsWhenTheFileCannotBeWritten) {
  // Both writers fail on a missing parent folder, and each shows its own message, hence two.
  EXPECT_FALSE(ExportText(*doc, (folder / "missing" / "out.csv").string()));
  EXPECT_FALSE(ExportMat(*doc, (folder / "missing" / "out.mat").string()));
  ASSERT_EQ(prompt.messages.size(), 2u);
  for (const platform::Message& m : prompt.messages) {
    EXPECT_EQ(m.text, "Unable to open output file");
    EXPECT_EQ(m.caption, "File access error");
    EXPECT_TRUE(m.topmost);
  }
  EXPECT_TRUE(ExportText(*doc, (folder / "out.txt").string()));
  // A .txt name gives the tab form, so the title is not quoted.
  EXPECT_EQ(test::ReadBytes(folder / "out.txt").substr(0, 19), "Vibration (G rms)\r\n");
}

// A stop from the progress callback, at any point up to the last call before the write,
// leaves the older file as it was and no temporary file beside it.
TEST_F(DataExportTest, StoppedExportLeavesTheOlderFileUntouched) {
  doc->tempInUse[2] = 1;
  doc->recordCount = 500;
  const std::filesystem::path out = folder / "out.csv";
  // Counts every entry in the folder, so a temporary file left beside the output would raise the
  // count.
  auto fileCount = [&] {
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++files;
    return files;
  };
  test::WriteBytes(out, "older");
  const int files = fileCount();
  using Writer = ExportOutcome (*)(const chamber::CChamberDoc&, const std::string&, const ExportProgress&);
  for (Writer write : {&WriteTextExport, &WriteMatExport}) {
    // A stop is tried at the very first call, halfway through, and at 1.0, the fraction of the
    // last call before the write.
    for (double stopAt : {0.0, 0.5, 1.0}) {
      test::WriteBytes(out, "older");
      std::vector<double> seen;
      // Returning false stops the export. With stopAt 0.0 the first call already returns false,
      // since 0 is not below 0.
      const ExportOutcome outcome = write(*doc, out.string(), [&](double fraction) {
        seen.push_back(fraction);
        return fraction < stopAt;
      });
      EXPECT_EQ(outcome.status, ExportStatus::Cancelled) << stopAt;
      EXPECT_EQ(test::ReadBytes(out), "older") << stopAt;
      ASSERT_FALSE(seen.empty());
      EXPECT_GE(seen.back(), stopAt) << "stops at the first call past the point";
      EXPECT_EQ(fileCount(), files) << "no temporary file left, stop at " << stopAt;
    }
    std::vector<double> seen;
    const ExportOutcome written = write(*doc, out.string(), [&](double fraction) {
      seen.push_back(fraction);
      return true;
    });
    EXPECT_EQ(written.status, ExportStatus::Written);
    EXPECT_NE(test::ReadBytes(out), "older");
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // The full run reports nondecreasing fractions that end at exactly 1.0.
    EXPECT_EQ(seen.back(), 1.0);
  }
}

// The snapshot an export reads on its worker is the whole document, cut loose from it.
TEST_F(DataExportTest, SnapshotCopiesTheRecordsAndTellsNoOne) {
  doc->tempInUse[2] = 1;
  // Snapshot gives a separate document whose context carries no prompt.
  const std::unique_ptr<chamber::CChamberDoc> copy = doc->Snapshot();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->context().prompt, nullptr);
  const std::string before = Text(true);
  // Changes to the original after the snapshot must not reach the copy: its value stays 21, and
  // its export still matches the text taken before.
  doc->recordTemp[2][1] = 99.0f;
  doc->recordCount = 2;
  EXPECT_EQ(copy->recordTemp[2][1], 21.0f);
  const ExportBytes bytes = BuildTextExport(*copy, true);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), before);
}

// A variable as matio reads it: its dimensions and its values as doubles.
struct MatVariable {
  // The name, matio's type code, the first two dimensions and every element widened to double.
  std::string name;
  int type = 0;   // matio's data type
  std::size_t rows = 0, columns = 0;
  std::vector<double> values;
  std::string Text() const {
    std::string s;
    // Texts are stored one character per element, so each value is cast back to a char.
    for (double v : values) s.push_back(static_cast<char>(v));
    return s;
  }
};

// Reads every variable in file order until Mat_VarReadNext returns null, converting the numeric
// types handled here to doubles. A file that cannot be opened gives an empty list; other types
// keep their dimensions but get no values.
std::vector<MatVariable> ReadWithMatio(const std::string& path) {
  std::vector<MatVariable> out;
  mat_t* mat = Mat_Open(path.c_str(), MAT_ACC_RDONLY);
  if (!mat) return out;
  while (matvar_t* v = Mat_VarReadNext(mat)) {
    MatVariable var;
    var.name = v->name ? v->name : "";
    var.type = v->data_type;
    var.rows = v->dims[0];
    var.columns = v->dims[1];
    // Only the first two dimensions are read, so the element count is rows times columns; a
    // variable without data yields no values.
    const std::size_t n = var.rows * var.columns;
    for (std::size_t i = 0; i < n && v->data; ++i) {
      switch (v->data_type) {
        case MAT_T_DOUBLE: var.values.push_back(static_cast<const double*>(v->data)[i]); break;
        case MAT_T_SINGLE: var.values.push_back(static_cast<const float*>(v->data)[i]); break;
        case MAT_T_UINT8: var.values.push_back(static_cast<const std::uint8_t*>(v->data)[i]); break;
        case MAT_T_INT8: var.values.push_back(static_cast<const std::int8_t*>(v->data)[i]); break;
        case MAT_T_UINT16: var.values.push_back(static_cast<const std::uint16_t*>(v->data)[i]); break;
        default: break;
      }
    }
    out.push_back(var);
    Mat_VarFree(v);
  }
  Mat_Close(mat);
  return out;
}

TEST_F(DataExportTest, MatFileReadsBackWithMatio) {
  doc->tempInUse[2] = 1;
  doc->vibInUse[1] = 1;
  doc->humidityInUse[0] = 1;
  const std::string path = (folder / "out.mat").string();
  // All three kinds of channel are on, so every optional variable appears. The expected list fixes
  // their order as well as their names.
  ASSERT_TRUE(ExportMat(*doc, path));
  const std::vector<MatVariable> vars = ReadWithMatio(path);
  std::vector<std::string> names;
  for (const MatVariable& v : vars) names.push_back(v.name);
  const std::vector<std::string> expected = {
      "frequency", "filename", "stopcode", "datadirectory", "currenttime", "demandtemperature",
      "demandhumidity", "demandvibration", "demandtime", "starttime", "runtime", "vibration", "fatigue",
      "vibrationwaveform", "psd", "temperature", "humidity", "vibrationfeedback", "accelunit", "accelscale",
      "tempunit", "tempscale", "tempoffset", "humidityunit", "humidityscale", "densityunit", "densityscale",
      "temperaturech1", "humiditych1", "vibrationch1"};
  ASSERT_EQ(names, expected);
  std::map<std::string, MatVariable> byName;
  for (const MatVariable& v : vars) byName[v.name] = v;

  EXPECT_EQ(byName["frequency"].values, std::vector<double>{1000.0});
  EXPECT_EQ(byName["filename"].Text(), "/data/Run.qcp");
  EXPECT_EQ(byName["stopcode"].Text(), "End of Timed Test");
  EXPECT_EQ(byName["currenttime"].Text(), "Dec 08, 2026 13:42:05");
  EXPECT_EQ(byName["demandtemperature"].values, (std::vector<double>{20.0, 40.0}));
  EXPECT_EQ(byName["demandtime"].rows, 2u);
  EXPECT_EQ(byName["starttime"].columns, 8u) << "HH:MM:SS";
  EXPECT_EQ(byName["runtime"].values, std::vector<double>{1.0});
  const MatVariable& vibration = byName["vibration"];
  EXPECT_EQ(vibration.rows, 3u);
  EXPECT_EQ(vibration.columns, 1u);
  // The values are stored in single precision, so they equal only the float literals widened to
  // double.
  EXPECT_EQ(vibration.values, (std::vector<double>{0.001f, 0.002f, 0.003f}));
  const std::vector<float> fatigue = chamber::AccumulatedFatigueHistory(*doc, 1);
  // The fatigue variable holds the accumulated history for vibration index 1, not the stored
  // rates.
  EXPECT_EQ(byName["fatigue"].values, std::vector<double>(fatigue.begin(), fatigue.end()));
  EXPECT_EQ(byName["vibrationwaveform"].values, (std::vector<double>{-1.5, -0.5, 0.5, 1.5}));
  EXPECT_EQ(byName["psd"].values, (std::vector<double>{1e-6f, 2e-6f}));
  EXPECT_EQ(byName["temperature"].values, (std::vector<double>{20.0, 21.0, 22.0}));
  EXPECT_EQ(byName["vibrationfeedback"].values, (std::vector<double>{1.25, 2.25, 3.25}));
  // The degree sign is the single byte 0xB0, as in the text export.
  EXPECT_EQ(byName["tempunit"].Text(), "\xB0" "C");
  EXPECT_EQ(byName["temperaturech1"].Text(), "Product");
  EXPECT_EQ(byName["vibrationch1"].Text(), "Table");
}

TEST_F(DataExportTest, MatTextsAndScalarsHaveTheirStoredLayout) {
  const std::vector<std::uint8_t> mat = BuildMatExport(*doc).value();
  // Reads a little-endian signed 32-bit integer at a byte offset.
  auto i32 = [&](std::size_t at) {
    return static_cast<std::int32_t>(mat[at] | (mat[at + 1] << 8) | (mat[at + 2] << 16) | (mat[at + 3] << 24));
  };
  // "frequency": type 0, 1 x 1, not imaginary, name of 9 + 1, then one double.
  EXPECT_EQ((std::vector<std::int32_t>{i32(0), i32(4), i32(8), i32(12), i32(16)}),
            (std::vector<std::int32_t>{0, 1, 1, 0, 10}));
  EXPECT_EQ(std::string(mat.begin() + 20, mat.begin() + 30), std::string("frequency\0", 10));
  // The filename entry starts after frequency's 20-byte header, its 10-byte name and its 8-byte
  // double, at offset 38. 13 is the length of "/data/Run.qcp".
  const std::size_t filename = 20 + 10 + 8;
  EXPECT_EQ(i32(filename), 1) << "text";
  EXPECT_EQ(i32(filename + 8), 13) << "columns: the text's length";
  // No vibration channel: the channel matrices are left out.
  const std::vector<std::uint8_t> none = BuildMatExport(*doc).value();
  const std::string bytes(none.begin(), none.end());
  // The int32 length 10 before the name makes the search match "vibration" alone, so
  // "vibrationfeedback", which must be present, cannot satisfy it.
  EXPECT_EQ(bytes.find(std::string("\x0a\0\0\0vibration\0", 14)), std::string::npos);
  EXPECT_NE(bytes.find(std::string("vibrationfeedback\0", 18)), std::string::npos);
  // Texts hold each byte as a double of its signed value.
  const std::size_t tempunit = bytes.find(std::string("tempunit\0", 9)) + 9;
  double degree = 0.0;
  // Reads the double right after the "tempunit" name, which is the unit's first character.
  std::memcpy(&degree, none.data() + tempunit, 8);
  // 0xB0 is 176; read as a signed byte it is 176 - 256 = -80.
  EXPECT_EQ(degree, -80.0) << "0xB0";
  // A text of 3 characters takes 20 + name length + 24 bytes.
  doc->stopText = "abc";
  // "End of Timed Test" has 17 characters and "abc" has 3, so the file shrinks by 14 doubles.
  EXPECT_EQ(BuildMatExport(*doc)->size(), none.size() - 17 * 8 + 3 * 8);
}

TEST_F(DataExportTest, ScipyReadsTheSameNumbers) {
  const char* python = "/usr/bin/python3";
  test::TempFolder probe;
  // The test is skipped unless python3 can import scipy.io; the probe folder serves only as the
  // working directory.
  if (test::RunProgram({python, "-c", "import scipy.io"}, probe.path()).status != 0) {
    GTEST_SKIP() << "python3-scipy is not installed";
  }
  doc->vibInUse[1] = 1;
  doc->tempInUse[2] = 1;
  const std::string path = (folder / "out.mat").string();
  ASSERT_TRUE(ExportMat(*doc, path));
  const test::CliOutcome run = test::RunProgram(
      {python, "-c",
       "import sys, scipy.io\n"
       "m = scipy.io.loadmat(sys.argv[1])\n"
       "print(m['vibration'].shape, m['vibration'].dtype, repr(float(m['vibration'][2][0])))\n"
       "print(m['temperature'][:,0].tolist(), m['runtime'][0][0], m['stopcode'][0])\n",
       path},
      probe.path());
  ASSERT_EQ(run.status, 0) << run.err;
  // scipy sees float32 data, so 0.003 comes back as the nearest single-precision value widened to
  // double.
  EXPECT_EQ(run.out,
            "(3, 1) float32 " + std::string("0.003000000026077032") + "\n"
            "[20.0, 21.0, 22.0] 1.0 End of Timed Test\n");
}

}  // namespace
}  // namespace kelvora::output
