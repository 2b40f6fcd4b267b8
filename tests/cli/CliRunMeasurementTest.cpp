#include <gtest/gtest.h>

#include <string>

#include "chamber/ChamberDoc.h"
#include "platform/IniFile.h"
#include "CliRunFixture.h"

namespace kelvora::cli {
namespace {

// The measurement device on the simulated back end, named in the settings as on a real
// machine: the run records what its accelerometers and thermocouples measured.
TEST_F(CliRun, SimulatedMeasurementDeviceIsRecordedInTheDataFile) {
  platform::IniFile ini(data() / "chamber.ini");
  ini.WriteString("System Parameters", "VIB0", "SimDAQ1");
  ini.WriteString("System Parameters", "TEMP0", "SimDAQ2");
  ini.WriteString("System Parameters", "Measurement Backend", "simulated");
  ini.WriteInt("System Parameters", "IO Update Rate", 1000);
  const std::string path = MakeProfile();
  {
    // Every thermocouple in use, vibration channels 1 to 4 (the default) analysed at a
    // rate the device offers.
    chamber::ChamberDocContext context;
    context.folders.data = data().string() + "/";
    chamber::CChamberDoc doc(context);
    ASSERT_TRUE(doc.OpenFile(path, false));
    doc.tempInUse.fill(1);
    doc.sampleRate = 51200.0f;
    doc.blockLength = 8192;
    doc.bandHigh = 20000.0f;
    ASSERT_TRUE(doc.SaveProfileFile(path));
  }

  const Outcome o = Run({"run", path, "--speed", "10", "--until-minutes", "1"});
  ASSERT_EQ(o.status, 3) << o.err;   // ended by --until-minutes, not by a device time-out
  EXPECT_EQ(o.err.find("Timeout"), std::string::npos) << o.err;
  const auto files = DataFiles();
  ASSERT_EQ(files.size(), 1u);

  chamber::ChamberDocContext context;
  context.folders.data = data().string() + "/";
  chamber::CChamberDoc doc(context);
  ASSERT_TRUE(doc.OpenFile((out() / files[0]).string(), false));
  ASSERT_GT(doc.recordCount, 30);
  const int last = doc.recordCount - 1;
  for (int c = 0; c < 16; ++c) {
    SCOPED_TRACE(c);
    if (doc.vibInUse[c]) {
      EXPECT_GT(doc.recordVibRms[c][last], 1e-6f);
      EXPECT_GT(doc.recordFatigueRate[c][last], 1e-12f);
      EXPECT_GT(doc.lastVibRms[c], 1e-6f);
    }
    // Channels 3 to 16 are the device's thermocouples, which follow the chamber's air.
    if (c >= 2) {
      EXPECT_GT(doc.recordTemp[c][last], 5.0f);
      EXPECT_LT(doc.recordTemp[c][last], 60.0f);
    }
  }
  EXPECT_TRUE(doc.vibInUse[0]);
}

}  // namespace
}  // namespace kelvora::cli
