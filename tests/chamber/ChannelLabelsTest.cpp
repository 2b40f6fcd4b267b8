// [Labels] read with their defaults, written back, and handed to a document.
#include <gtest/gtest.h>

#include "ChamberFixture.h"
#include "chamber/ChannelLabels.h"

namespace kelvora::chamber::testing {
namespace {

using ChannelLabelsTest = ChamberFixture;

TEST_F(ChannelLabelsTest, HandWrittenFileRoundTripsAndDefaultsFillTheRest) {
  const auto path = folder / "chamber.ini";
  // Keys are matched regardless of case (hum3) and numbered from 1, in a file with CRLF line ends.
  // A label too long for its field is cut.
  test::WriteBytes(path, "[Labels]\r\nTemp2=Oven wall\r\nhum3=Box RH\r\nVib16=Table Z\r\n"
                         "Aux1=Door lock\r\nAux32=Aux label longer than twenty\r\n");
  const platform::IniFile ini(path);
  ChannelLabels labels = LoadChannelLabels(ini);
  // Channels the file leaves out get their defaults: Product for Temp1, CH3 for Temp3, Humidity
  // for hum1.
  EXPECT_EQ(labels.temperature[0], "Product");
  EXPECT_EQ(labels.temperature[1], "Oven wall");
  EXPECT_EQ(labels.temperature[2], "CH3");
  EXPECT_EQ(labels.humidity[0], "Humidity");
  EXPECT_EQ(labels.humidity[2], "Box RH");
  EXPECT_EQ(labels.vibration[15], "Table Z");
  EXPECT_EQ(labels.aux[0], "Door lock");
  EXPECT_EQ(labels.aux[31], "Aux label longer th") << "a 20-byte field";

  labels.vibration[0] = "Fixture X";
  labels.aux[1] = "Fan";
  // Writing stores every label, defaults included, so Temp1 is found in the file and a fresh read
  // gives back the same set.
  ASSERT_TRUE(WriteChannelLabels(ini, labels));
  EXPECT_EQ(ini.Find("Labels", "Vib1"), "Fixture X");
  EXPECT_EQ(ini.Find("Labels", "Temp1"), "Product");
  EXPECT_EQ(LoadChannelLabels(ini), labels);

  // A new document starts with them; an open one takes them when handed over.
  auto fresh = MakeDoc();
  EXPECT_EQ(FixedText(fresh->vibLabels[0]), "Fixture X");
  labels.temperature[0] = "DUT";
  // Handing labels to an open document copies them into its fixed-size label fields.
  CopyChannelLabels(labels, *doc);
  EXPECT_EQ(FixedText(doc->tempLabels[0]), "DUT");
  EXPECT_EQ(FixedText(doc->auxLabels[1]), "Fan");
}

}  // namespace
}  // namespace kelvora::chamber::testing
