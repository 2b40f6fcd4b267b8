// The measurement bars, the I/O check window and the cold-junction values window,
// offscreen, fed from a document and from stand-in report sources.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cmath>

#include "QtTestApp.h"
#include "UiWait.h"
#include "chamber/ChamberDoc.h"
#include "config/Units.h"
#include "ui/bars/CColdJunctionValues.h"
#include "ui/bars/CExtraAccels.h"
#include "ui/bars/CExtraTemps.h"
#include "ui/bars/CIOCheck.h"
#include "ui/bars/CRepShockControlButtons.h"
#include "ui/bars/ChannelReadouts.h"

namespace kelvora::ui {
namespace {

// Unit factors for the tests: index 1 of names is the temperature unit and index 0 the
// acceleration unit, both given as Windows-1252 bytes and expected back as the Unicode "°F" and
// "m/s²". The cold-junction expectations below fit showing (value + offset) / factor, e.g. (20 +
// 32/1.8) × 1.8 = 68.00 and (35 + 17.78) × 1.8 = 95.00.
config::UnitFactors Fahrenheit() {
  config::UnitFactors units;
  units.temperature = 1.0 / 1.8;
  units.temperatureOffset = 32.0 / 1.8;
  units.names[1] = "\xB0" "F";
  units.names[0] = "m/s\xB2";
  return units;
}

class MeasurementBars : public ::testing::Test {
 protected:
  // Every channel starts in use with its own value (temperature 20 + c, vibration 0.5 + c), so an
  // expected number names its channel: temperature 15 reads 35.0 and vibration 4 reads 4.50.
  // Single channels are then overridden for the label, rounding, unused and no-reading cases.
  MeasurementBars() {
    kelvora::testing::TestApplication();
    doc->tempInUse.fill(1);
    doc->vibInUse.fill(1);
    for (int c = 0; c < chamber::kTempChannels; ++c) doc->lastTemp[c] = 20.0f + c;
    for (int c = 0; c < chamber::kVibChannels; ++c) doc->lastVibRms[c] = 0.5f + c;
    // The label is stored as Windows-1252 bytes, and the bar is expected to show it as "Oven
    // étage".
    chamber::SetFixedText(doc->tempLabels[4], "Oven \xE9" "tage");   // Windows-1252 é
    doc->lastTemp[4] = 123.456f;
    doc->tempInUse[5] = 0;
    // Still in use but with no reading: the bar shows "--" while still showing the channel as in
    // use.
    doc->lastTemp[6] = chamber::kOffMarker;   // in use, no reading yet
    chamber::SetFixedText(doc->vibLabels[0], "Table");
    doc->lastVibRms[0] = 1.234f;
    doc->vibInUse[3] = 0;
    chamber::SetFixedText(doc->vibLabels[9], "Fixture");
    doc->lastVibRms[9] = 0.056f;
    doc->vibInUse[15] = 0;
  }

  std::unique_ptr<chamber::CChamberDoc> doc = chamber::CreateChamberDoc(chamber::ChamberDocContext{});
  config::UnitFactors units = Fahrenheit();
};

// The titles are one-based channel ranges, but readouts are indexed by the zero-based document
// channel. RepShock covers vibration 0-3, Temps covers temperature 2-15, and Accels n covers
// vibration 4n to 4n+3.
TEST_F(MeasurementBars, ShowTheDocumentsChannelsWithLabelsUnitsAndUnusedOnesGreyed) {
  CRepShockControlButtons repShock;
  CExtraTemps temps;
  CExtraAccels accels1(1), accels2(2), accels3(3);
  ChannelBar* bars[] = {&repShock, &temps, &accels1, &accels2, &accels3};
  for (ChannelBar* bar : bars) bar->Refresh(doc.get(), units);

  EXPECT_EQ(repShock.windowTitle(), "RepShock");
  EXPECT_EQ(temps.windowTitle(), "Temps 3-16");
  EXPECT_EQ(accels1.windowTitle(), "Accels 5-8");
  EXPECT_EQ(accels3.windowTitle(), "Accels 13-16");
  EXPECT_EQ(accels2.objectName(), "BarAccels 9-12");

  struct Case {
    ChannelBar* bar;
    int channel;
    const char* label;
    const char* value;
    const char* unit;
    bool inUse;
  };
  // Vibration values show two decimals (1.234 to "1.23", 0.056 to "0.06") and temperatures show
  // one (123.456 to "123.5"). The stored number is shown without conversion: 22.0 stays "22.0" and
  // only the unit name comes from the factors. An unused channel gives "--" and is shown as not in
  // use.
  const Case cases[] = {
      {&repShock, 0, "Table", "1.23", "m/s\u00B2", true},
      {&repShock, 3, nullptr, "--", "m/s\u00B2", false},
      {&temps, 2, nullptr, "22.0", "\u00B0F", true},
      {&temps, 4, "Oven \u00E9tage", "123.5", "\u00B0F", true},
      {&temps, 5, nullptr, "--", "\u00B0F", false},
      {&temps, 6, nullptr, "--", "\u00B0F", true},
      {&temps, 15, nullptr, "35.0", "\u00B0F", true},
      {&accels1, 4, nullptr, "4.50", "m/s\u00B2", true},
      {&accels2, 9, "Fixture", "0.06", "m/s\u00B2", true},
      {&accels3, 15, nullptr, "--", "m/s\u00B2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    ChannelReadouts* r = c.bar->readouts();
    // Only channels given a label are checked, because the default label text is left open here.
    if (c.label) {
      EXPECT_EQ(r->labelText(c.channel), QString::fromUtf8(c.label));
    }
    EXPECT_EQ(r->valueText(c.channel), c.value);
    EXPECT_EQ(r->unitText(c.channel), QString::fromUtf8(c.unit));
    EXPECT_EQ(r->shownInUse(c.channel), c.inUse);
  }
  // Each bar holds its own channels only.
  EXPECT_EQ(repShock.readouts()->valueText(4), QString());
  EXPECT_EQ(temps.readouts()->valueText(1), QString());

  // A new reading and a label change show at the next refresh; no test open blanks all.
  doc->lastTemp[2] = -40.04f;
  temps.Refresh(doc.get(), units);
  EXPECT_EQ(temps.readouts()->valueText(2), "-40.0");
  temps.Refresh(nullptr, units);
  EXPECT_EQ(temps.readouts()->valueText(2), "--");
  EXPECT_FALSE(temps.readouts()->shownInUse(2));
}

TEST_F(MeasurementBars, MeasurementDeviceBarShowsTheDevicesStateAndBlockCounts) {
  CRepShockControlButtons bar;
  // Before any device state arrives, the bar shows the "no device" text and "--" counts.
  EXPECT_EQ(bar.statusText(), "No measurement device");
  EXPECT_EQ(bar.vibrationCountText(), "--");

  struct Case {
    MeasurementDeviceState state;
    const char* status;
  };
  // Each state is copied from the one before and changed in one field. The status text is
  // therefore chosen step by step: whether a device is present, then whether it is configured,
  // then which tasks run. An empty state gives "No measurement device".
  MeasurementDeviceState configuring;
  configuring.present = true;
  configuring.backend = "simulated";
  MeasurementDeviceState both = configuring;
  both.configured = true;
  both.vibration = {.received = 12, .missed = 1, .read = 11, .running = true};
  both.temperature = {.received = 3, .missed = 0, .read = 3, .running = true};
  MeasurementDeviceState tempOnly = both;
  tempOnly.vibration.running = false;
  MeasurementDeviceState none = both;
  none.vibration.running = none.temperature.running = false;
  const Case cases[] = {{{}, "No measurement device"},
                        {configuring, "Configuring..."},
                        {both, "Vibration and temperature running"},
                        {tempOnly, "Temperature running"},
                        {none, "No task running"}};
  for (const Case& c : cases) {
    bar.ShowDevice(c.state);
    EXPECT_EQ(bar.statusText(), c.status);
  }
  bar.ShowDevice(both);
  // A count shows as "received / missed"; the read field does not appear (12 received, 1 missed
  // gives "12 / 1").
  EXPECT_EQ(bar.vibrationCountText(), "12 / 1");
  EXPECT_EQ(bar.temperatureCountText(), "3 / 0");

  int asked = 0;
  // The I/O check button emits ioCheckClicked once per click; the bar opens nothing by itself.
  QObject::connect(&bar, &CRepShockControlButtons::ioCheckClicked, [&] { ++asked; });
  bar.ioCheckButton()->click();
  EXPECT_EQ(asked, 1);
}

TEST(IOCheckWindow, ShowsTheReportRefreshesItAndCopiesIt) {
  kelvora::testing::TestApplication();
  int calls = 0;
  // The source counts its own calls, so calls equals the number of times the window has read the
  // report. The constructor reads it once, which gives "1".
  CIOCheck window([&] { return "Vibration Task\nBlocks Received:\t" + std::to_string(++calls) + "\n"; });
  EXPECT_EQ(window.reportText(), "Vibration Task\nBlocks Received:\t1\n");
  EXPECT_FALSE(window.isModal());
  // About once a second by itself.
  ASSERT_TRUE(kelvora::testing::RunEventsUntil([&] { return calls >= 2; }, 5000));
  EXPECT_EQ(window.reportText(), QString("Vibration Task\nBlocks Received:\t%1\n").arg(calls));

  // While the operator selects text the timer leaves it alone; Refresh still reads.
  auto* text = window.findChild<QPlainTextEdit*>("statusReport");
  ASSERT_NE(text, nullptr);
  // With a selection present, Refresh(false) does not call the source (calls stays the same), but
  // the refresh button reads once more.
  text->selectAll();
  const int before = calls;
  window.Refresh(false);
  EXPECT_EQ(calls, before);
  window.findChild<QPushButton*>("refresh")->click();
  EXPECT_EQ(calls, before + 1);

  // Copy puts exactly the shown report on the system clipboard.
  window.findChild<QPushButton*>("copy")->click();
  EXPECT_EQ(QApplication::clipboard()->text(), window.reportText());

  // An empty report function stands for no device and gives the fixed "No measurement device"
  // text.
  CIOCheck noDevice({});
  EXPECT_EQ(noDevice.reportText(), "No measurement device");
}

TEST(ColdJunctionWindow, ShowsTheSixteenValuesInTheTemperatureUnit) {
  kelvora::testing::TestApplication();
  // nullopt means no device, which is a different state from a filled array of NaN values.
  std::optional<CColdJunctionValues::Values> values;
  CColdJunctionValues::Values v{};
  for (int i = 0; i < 16; ++i) v[static_cast<std::size_t>(i)] = 20.0 + i;
  // A single NaN channel shows "--" while the others still show values.
  v[3] = NAN;   // no value for that channel
  CColdJunctionValues::Source source;
  source.values = [&] { return values; };
  source.labels = [] {
    std::array<QString, 16> labels;
    labels[0] = "Product";
    return labels;
  };
  // The constructor already reads the source: the status, the "--" values and the labels are set
  // before any Refresh.
  CColdJunctionValues window(source, Fahrenheit());
  EXPECT_EQ(window.statusText(), "No measurement device");
  EXPECT_EQ(window.valueText(0), "--");
  EXPECT_EQ(window.labelText(0), "Product");
  EXPECT_EQ(window.unitHeader(), QString::fromUtf8("Cold Junction (\u00B0F)"));

  values = v;
  window.Refresh();
  EXPECT_EQ(window.statusText(), "");
  EXPECT_EQ(window.valueText(0), "68.00");    // 20 °C
  EXPECT_EQ(window.valueText(15), "95.00");   // 35 °C
  EXPECT_EQ(window.valueText(3), "--");

  // SetUnits re-renders the last values without a Refresh: 20 °C shows as "20.00", and the header
  // switches to °C.
  window.SetUnits(config::UnitFactors{});
  EXPECT_EQ(window.valueText(0), "20.00");
  EXPECT_EQ(window.unitHeader(), QString::fromUtf8("Cold Junction (\u00B0C)"));

  // All channels NaN means the device answered but the temperature task produced nothing, which
  // gives its own status text.
  values = CColdJunctionValues::Values{};
  values->fill(NAN);
  window.Refresh();
  EXPECT_EQ(window.statusText(), "The temperature task is not running");
}

}  // namespace
}  // namespace kelvora::ui
