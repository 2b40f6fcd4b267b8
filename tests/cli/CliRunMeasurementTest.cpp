#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "chamber/ChamberDoc.h"
#include "platform/IniFile.h"
#include "CliRunFixture.h"

namespace kelvora::cli {
namespace {

// The measurement device on the simulated back end, named in the settings as on a real
// machine: a dry run at any speed records what its accelerometers and thermocouples
// measured, never times out, and repeats itself to the byte with the same seed.
class CliRunMeasurement : public CliRun {
 protected:
  void SetUp() override {
    platform::IniFile ini(data() / "chamber.ini");
    ini.WriteString("System Parameters", "VIB0", "SimDAQ1");
    ini.WriteString("System Parameters", "TEMP0", "SimDAQ2");
    ini.WriteString("System Parameters", "Measurement Backend", "simulated");
    ini.WriteInt("System Parameters", "IO Update Rate", 1000);
    profile_ = MakeProfile();
    // Every thermocouple in use, vibration channels 1 to 4 (the default) analysed at a
    // rate the device offers.
    chamber::CChamberDoc doc(Context());
    ASSERT_TRUE(doc.OpenFile(profile_, false));
    doc.tempInUse.fill(1);
    doc.sampleRate = 51200.0f;
    doc.blockLength = 8192;
    doc.bandHigh = 20000.0f;
    ASSERT_TRUE(doc.SaveProfileFile(profile_));
  }

  chamber::ChamberDocContext Context() const {
    chamber::ChamberDocContext context;
    context.folders.data = data().string() + "/";
    return context;
  }

  // Runs the whole profile at a million times real time; the data file saved at its end.
  std::filesystem::path RunToTheEnd(const std::string& seed, const std::string& keepAs) {
    const Outcome o = Run({"run", profile_, "--speed", "1000000", "--seed", seed});
    EXPECT_EQ(o.status, 0) << o.err;   // "End of Timed Test", no device time-out
    EXPECT_EQ(o.err.find("Timeout"), std::string::npos) << o.err;
    const auto files = DataFiles();
    EXPECT_FALSE(files.empty());
    if (files.empty()) return {};
    // The files of one run move aside, so the next run's numbering starts afresh.
    const std::filesystem::path kept = root / keepAs;
    std::filesystem::create_directories(kept);
    for (const auto& f : files) std::filesystem::rename(out() / f, kept / f);
    return kept / files.back();
  }

  // The bytes of the data file at `path` with its run's date blanked: the start and the
  // time of its last tick, each with its section's checksum (the 4 bytes before it).
  std::string WithoutTheDate(const std::filesystem::path& path) {
    std::string bytes = test::ReadBytes(path);
    chamber::CChamberDoc doc(Context());
    EXPECT_TRUE(doc.OpenFile(path.string(), false));
    std::string start(8, '\0');
    for (std::size_t i = 0; i < 8; ++i) start[i] = static_cast<char>((doc.runStartTime >> (8 * i)) & 0xFF);
    for (const std::string& value : {doc.lastTickText, start}) {
      const std::size_t at = bytes.find(value);
      EXPECT_TRUE(at != std::string::npos && at >= 4);
      if (at != std::string::npos && at >= 4) bytes.replace(at - 4, value.size() + 4, value.size() + 4, '\0');
    }
    return bytes;
  }

  std::string profile_;
};

TEST_F(CliRunMeasurement, ADryRunAtAnySpeedRecordsTheDeviceAndRepeatsWithTheSameSeed) {
  const std::filesystem::path a = RunToTheEnd("5", "a");
  const std::filesystem::path b = RunToTheEnd("5", "b");
  const std::filesystem::path c = RunToTheEnd("6", "c");
  ASSERT_FALSE(a.empty() || b.empty() || c.empty());

  chamber::CChamberDoc doc(Context());
  ASSERT_TRUE(doc.OpenFile(a.string(), false));
  EXPECT_EQ(doc.stopText, "End of Timed Test");
  ASSERT_GT(doc.recordCount, 1000);
  for (int r : {30, doc.recordCount - 1}) {
    for (int ch = 0; ch < 16; ++ch) {
      SCOPED_TRACE(testing::Message() << "record " << r << " channel " << ch);
      if (doc.vibInUse[ch]) {
        EXPECT_GT(doc.recordVibRms[ch][r], 1e-6f);
        EXPECT_GT(doc.recordFatigueRate[ch][r], 1e-12f);
      }
      // Channels 3 to 16 are the device's thermocouples, which follow the chamber's air.
      if (ch >= 2) {
        EXPECT_GT(doc.recordTemp[ch][r], 5.0f);
        EXPECT_LT(doc.recordTemp[ch][r], 60.0f);
      }
    }
  }
  EXPECT_TRUE(doc.vibInUse[0]);

  // The same seed gives the same bytes but for the run's date (the clock starts at the
  // real one). Another seed, other samples.
  const std::string bytesA = WithoutTheDate(a);
  EXPECT_TRUE(WithoutTheDate(b) == bytesA);
  EXPECT_FALSE(WithoutTheDate(c) == bytesA);
}

}  // namespace
}  // namespace kelvora::cli
