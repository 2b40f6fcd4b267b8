// Every graph kind drawn from a document with known data; the cursors, annotations,
// autoscale and data strip of a graph window.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "GraphChecks.h"
#include "QtTestApp.h"
#include "SyntheticChamber.h"
#include "chamber/ChamberDoc.h"
#include "platform/MachineStore.h"
#include "support/TempFolder.h"
#include "ui/graphs/ChamberGraph.h"
#include "ui/graphs/DataBottom.h"
#include "ui/graphs/GraphPalette.h"

namespace kelvora::ui {
namespace {

constexpr double kPi = std::numbers::pi;

using kelvora::testing::SeriesNames;

// Three vibration channels in use, each with a sine block of amplitude 1, 2, 3 G at
// 480 Hz (40 whole cycles in 4096 samples at 49152 Hz), a flat spectrum and a constant
// fatigue rate of c + 1 per second.
std::unique_ptr<chamber::CChamberDoc> VibrationChamber() {
  auto doc = kelvora::testing::SyntheticChamber(600, 3);
  doc->sampleRate = 49152.0f;
  doc->blockLength = 4096;
  doc->spectrumLength = 2048;
  for (int c = 0; c < 3; ++c) {
    const double amplitude = c + 1.0;
    for (int i = 0; i < 4096; ++i) doc->vibBlock[c][i] = static_cast<float>(amplitude * std::sin(2 * kPi * 480.0 * i / 49152.0));
    for (int i = 0; i < 2048; ++i) doc->spectrum[c][i] = 0.001f * (c + 1);
    doc->lastVibRms[c] = static_cast<float>(amplitude / std::sqrt(2.0));
    for (int k = 0; k < doc->recordCount; ++k) doc->recordFatigueRate[c][k] = c + 1.0f;
  }
  return doc;
}

class GraphKinds : public ::testing::Test {
 protected:
  GraphKinds() { kelvora::testing::TestApplication(); }
  GraphSettings Kind(int kind) {
    GraphSettings s;
    s.kind = kind;
    return s;
  }
  std::unique_ptr<chamber::CChamberDoc> doc = VibrationChamber();
  GraphEnvironment env;
};

struct KindCase {
  int kind;
  const char* title;
  const char* x;
  const char* y;
};

TEST_F(GraphKinds, EachKindHasItsTitlesAxesAndOneTracePerChannelInUse) {
  const KindCase cases[] = {
      {kFatigueGraph, "Accumulated Fatigue", "Time (minutes)", "Fatigue"},
      {kSigmaGraph, "Sigma Profile", "Sigma Level", "Counts"},
      {kSpectrumGraph, "Spectral Density", "Frequency (Hz)", "Spectral Density (G\u00B2/Hz)"},
      {kWaveformGraph, "Vibration Waveform", "Time (ms)", "Acceleration (G)"},
      {kVelocityGraph, "Velocity Waveform", "Time (ms)", "Velocity (in/s)"},
      {kDisplacementGraph, "Displacement Waveform", "Time (ms)", "Displacement (in)"},
  };
  for (const KindCase& c : cases) {
    CChamberGraph graph(*doc, env, Kind(c.kind));
    const Chart& chart = graph.chart();
    EXPECT_EQ(chart.Title(), c.title);
    EXPECT_EQ(chart.AxisTitle(ChartAxis::X), c.x) << c.kind;
    EXPECT_EQ(chart.AxisTitle(ChartAxis::Y), QString::fromUtf8(c.y)) << c.kind;
    EXPECT_EQ(SeriesNames(chart), (QStringList{"Vibration 1", "Vibration 2", "Vibration 3"})) << c.kind;
    EXPECT_EQ(chart.SeriesColor(1), PaletteColor(env.colors.variableLines[1])) << c.kind;
    for (int s = 0; s < 3; ++s) EXPECT_GT(chart.SeriesPointCount(s), 10) << c.kind;
  }
}

TEST_F(GraphKinds, WaveformsAndSpectraSpanTheirBlockAndFatigueAccumulates) {
  // The block: 4096 samples at 49152 Hz, just over 83 ms.
  CChamberGraph waveform(*doc, env, Kind(kWaveformGraph));
  EXPECT_DOUBLE_EQ(waveform.chart().Axis(ChartAxis::X).minimum, 0.0);
  EXPECT_NEAR(waveform.chart().Axis(ChartAxis::X).maximum, 4095 * 1000.0 / 49152, 1e-3);
  EXPECT_LE(waveform.chart().Axis(ChartAxis::Y).minimum, -3.0);
  EXPECT_GE(waveform.chart().Axis(ChartAxis::Y).maximum, 3.0);

  // Lines up to half the sample rate.
  CChamberGraph spectrum(*doc, env, Kind(kSpectrumGraph));
  EXPECT_NEAR(spectrum.chart().Axis(ChartAxis::X).maximum, 2047 * 49152.0 / 4096, 1e-2);

  // The sigma axis runs over -10..+10 sixteenths-binned RMS levels.
  CChamberGraph sigma(*doc, env, Kind(kSigmaGraph));
  EXPECT_NEAR(sigma.chart().Axis(ChartAxis::X).minimum, -10.0, 1e-6);
  EXPECT_NEAR(sigma.chart().Axis(ChartAxis::X).maximum, 10.0, 1e-6);

  // Fatigue: rate c + 1 per second for 599 seconds, read at the last record.
  CChamberGraph fatigue(*doc, env, Kind(kFatigueGraph));
  fatigue.SetCurrentCursor(1e9);
  const QString text = fatigue.ReadoutText();
  EXPECT_TRUE(text.contains("Vibration 1:\t599\taccumulated fatigue\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("Vibration 3:\t1797\taccumulated fatigue\n")) << text.toStdString();
}

TEST_F(GraphKinds, VelocityAndDisplacementOfASineHaveTheIntegratedAmplitudes) {
  // a = A sin(wt) in G: velocity A g / w, displacement A g / w^2 (inches, in/s).
  const double w = 2 * kPi * 480.0;
  const double g = 386.22;
  struct Expect {
    int kind;
    double amplitude;
  };
  for (const Expect& e : {Expect{kVelocityGraph, 3 * g / w}, Expect{kDisplacementGraph, 3 * g / (w * w)}}) {
    CChamberGraph graph(*doc, env, Kind(e.kind));
    // Half the swing over the last 25 ms, once the integrator's start has died down.
    auto third = [&](CursorKind kind) {
      graph.SetCursorKind(kind);
      graph.SetCurrentCursor(58.0);
      graph.SetBaseCursor();
      graph.SetCurrentCursor(1e9);
      const QStringList lines = graph.ReadoutText().split('\n', Qt::SkipEmptyParts);
      return lines.size() == 3 ? lines[2].split('\t')[1].toDouble() : 0.0;
    };
    const double swing = (third(CursorKind::Maximum) - third(CursorKind::Minimum)) / 2.0;
    // The velocity's damped integrator still carries some of its start-up swing.
    EXPECT_NEAR(swing, e.amplitude, (e.kind == kVelocityGraph ? 0.2 : 0.05) * e.amplitude) << e.kind;
  }
}

TEST_F(GraphKinds, ToleranceLinesFollowTheSetPointByTheSegmentDeviation) {
  for (int j = 0; j < doc->demand.count; ++j) doc->demand.deviation[j] = j < 300 ? 2.0f : 5.0f;
  GraphSettings s = Kind(kTemperatureGraph);
  s.tolerance = true;
  CChamberGraph graph(*doc, env, s);
  EXPECT_EQ(SeriesNames(graph.chart()).mid(0, 3),
            (QStringList{"Temperature Setpoint", "Tolerance High", "Tolerance Low"}));
  EXPECT_EQ(graph.chart().SeriesColor(1), PaletteColor(env.colors.toleranceLines));
  // Set point 80 in the first half (deviation 2), -20 in the second (deviation 5).
  graph.SetCursorKind(CursorKind::Dual);
  graph.SetCurrentCursor(1.0);
  graph.SetBaseCursor();
  graph.SetCurrentCursor(9.0);
  const QString text = graph.ReadoutText();
  EXPECT_TRUE(text.contains("Tolerance High:\t82\t-15\t")) << text.toStdString();
  EXPECT_TRUE(text.contains("Tolerance Low:\t78\t-25\t")) << text.toStdString();
}

TEST_F(GraphKinds, CursorsReadOutAndAnnotationsAreLimitedToTen) {
  CChamberGraph graph(*doc, env, Kind(kTemperatureGraph));
  EXPECT_TRUE(graph.ReadoutText().isEmpty());
  EXPECT_FALSE(graph.AddAnnotation()) << "no cursor yet";
  graph.SetCurrentCursor(2.0);
  EXPECT_TRUE(graph.ReadoutText().startsWith("Temperature Setpoint:\t80\t"));
  graph.SetBaseCursor();
  graph.SetCurrentCursor(6.0);
  graph.NextDifferentialCursor(1);
  EXPECT_EQ(graph.cursorKind(), CursorKind::Delta);
  graph.NextDifferentialCursor(-1);
  EXPECT_EQ(graph.cursorKind(), CursorKind::Rms) << "wraps round";
  graph.SetCursorKind(CursorKind::Slope);
  EXPECT_TRUE(graph.ReadoutText().contains("\u00B0C/min\n")) << graph.ReadoutText().toStdString();

  for (int i = 0; i < CChamberGraph::kMaxAnnotations; ++i) {
    graph.StepCurrentCursor(10);
    EXPECT_TRUE(graph.AddAnnotation()) << i;
  }
  EXPECT_FALSE(graph.AddAnnotation()) << "the eleventh";
  EXPECT_EQ(graph.chart().AnnotationCount(), 10);
  EXPECT_TRUE(graph.RemoveAnnotation());
  EXPECT_EQ(graph.annotationCount(), 9);
  // Redraws keep them; another kind drops them with the cursors.
  graph.Redraw();
  EXPECT_EQ(graph.chart().AnnotationCount(), 9);
  graph.RemoveAllAnnotations();
  EXPECT_EQ(graph.chart().AnnotationCount(), 0);
  EXPECT_TRUE(graph.AddAnnotation());
  GraphSettings other = graph.settings();
  other.kind = kHumidityGraph;
  graph.SetSettings(other);
  EXPECT_EQ(graph.annotationCount(), 0);
  EXPECT_FALSE(graph.currentCursor().has_value());
}

TEST_F(GraphKinds, AutoscaleFitsTheDataShown) {
  GraphSettings s = Kind(kHumidityGraph);
  s.yMinimum = -500;
  s.yMaximum = 500;
  CChamberGraph graph(*doc, env, s);
  graph.AutoscaleY();
  // Humidity from 50 up to about 75 and a set point of 60: out to whole steps of 5.
  EXPECT_DOUBLE_EQ(graph.settings().yMinimum, 50.0);
  EXPECT_DOUBLE_EQ(graph.settings().yMaximum, 80.0);

  GraphSettings spectrum = Kind(kSpectrumGraph);
  spectrum.logX = spectrum.logY = true;
  CChamberGraph log(*doc, env, spectrum);
  EXPECT_NEAR(log.chart().Axis(ChartAxis::Y).maximum, 1.0, 1e-12) << "stored maximum 0";
  log.AutoscaleFull();
  // 0.001..0.003 G^2/Hz, lines from 6 Hz to 24.6 kHz, each widened to whole decades.
  EXPECT_NEAR(log.chart().Axis(ChartAxis::Y).minimum, 0.001, 1e-12);
  EXPECT_NEAR(log.chart().Axis(ChartAxis::Y).maximum, 0.01, 1e-12);
  EXPECT_NEAR(log.chart().Axis(ChartAxis::X).minimum, 1.0, 1e-9);
  EXPECT_NEAR(log.chart().Axis(ChartAxis::X).maximum, 100000.0, 1e-6);
}

TEST_F(GraphKinds, AFlatOrEmptyVibrationGraphGetsAReadableRange) {
  // No vibration at all: the set point off, the readings zero or rounding noise.
  struct FlatCase {
    const char* name;
    float reading;
    double low, high;
  };
  const FlatCase cases[] = {
      {"zero", 0.0f, -1.0, 1.0},
      {"noise", 3e-10f, -1.0, 1.0},
      {"negative noise", -2e-12f, -1.0, 1.0},
      {"a steady 3 G", 3.0f, 2.7, 3.3},
  };
  for (const FlatCase& c : cases) {
    for (int k = 0; k < doc->recordCount; ++k) {
      for (int ch = 0; ch < 3; ++ch) doc->recordVibRms[ch][k] = c.reading;
      doc->recordVibController[k] = c.reading;
    }
    for (int j = 0; j < doc->demand.count; ++j) doc->demand.vibration[j] = chamber::kOffMarker;
    CChamberGraph graph(*doc, env, Kind(kVibrationGraph));
    const ChartAxisSetup y = graph.chart().Axis(ChartAxis::Y);
    EXPECT_NEAR(y.minimum, c.low, 1e-9) << c.name;
    EXPECT_NEAR(y.maximum, c.high, 1e-9) << c.name;
    // Ctrl+A comes to the same range.
    graph.AutoscaleY();
    EXPECT_NEAR(graph.settings().yMinimum, c.low, 1e-9) << c.name;
    EXPECT_NEAR(graph.settings().yMaximum, c.high, 1e-9) << c.name;
  }
}

TEST_F(GraphKinds, TheDataStripShowsItsFieldsAndKeepsThemPerGraphKind) {
  test::TempFolder temp;
  platform::MachineStore store(temp.path() / "machine.reg");
  env.machine = &store;
  chamber::SetFixedText(doc->tempLabels[1], "Product");
  doc->lastTemp[1] = 23.456f;
  doc->stopText = "Stop Button Pressed";
  doc->profilePath = "/data/Profiles/Soak.qcp";
  GraphSettings s = Kind(kTemperatureGraph);
  s.dataAtBottom = true;
  CChamberGraph graph(*doc, env, s);
  EXPECT_FALSE(graph.dataBottomStrip()->isHidden());
  // The first choice: channels 1 and 2, the set point, time, profile, stop code.
  EXPECT_EQ(graph.DataBottomFieldText(1), QString::fromUtf8(" Product:  23.5\u00B0C"));
  EXPECT_EQ(graph.DataBottomFieldText(4), "Soak.qcp");
  EXPECT_EQ(graph.DataBottomFieldText(5), "Stop Button Pressed");

  graph.SetDataBottomField(6, DataBottomField{10, 2});
  EXPECT_TRUE(graph.DataBottomFieldText(6).startsWith("Vib Ave 1-3: ")) << graph.DataBottomFieldText(6).toStdString();
  // Kept for the temperature graph, not for the humidity graph.
  EXPECT_EQ(LoadDataBottom(&store, kTemperatureGraph)[6].kind, 10);
  EXPECT_EQ(LoadDataBottom(&store, kHumidityGraph)[6].kind, 9);
  // Stored values out of range read as a blank on channel 0.
  std::vector<std::uint8_t> bad(48, 0xFF);
  store.SetBinary("Graph Type 701\\Bottom Data", "Description", bad);
  store.SetBinary("Graph Type 701\\Bottom Data", "Channels", bad);
  for (const DataBottomField& f : LoadDataBottom(&store, kHumidityGraph)) {
    EXPECT_EQ(f.kind, 9);
    EXPECT_EQ(f.channel, 0);
  }
  s.dataAtBottom = false;
  graph.SetSettings(s);
  EXPECT_TRUE(graph.dataBottomStrip()->isHidden());
}

TEST_F(GraphKinds, EveryKindDrawsItsTracesIntoAPicture) {
  doc->tempHighLimit = 90.0f;
  for (int kind = kTemperatureGraph; kind <= kDisplacementGraph; ++kind) {
    GraphSettings s = Kind(kind);
    s.abort = true;
    s.tolerance = true;
    s.dataAtBottom = true;
    if (kind == kSpectrumGraph) s.logX = s.logY = true;
    CChamberGraph graph(*doc, env, s);
    if (kind == kSpectrumGraph) graph.AutoscaleFull();
    graph.SetCurrentCursor(IsTimeGraph(kind) ? 4.0 : 0.0);
    graph.AddAnnotation();
    const QImage image = graph.RenderImage(QSize(1000, 600));
    const int coloured = kelvora::testing::ColouredPixels(image);
    EXPECT_GT(coloured, 100) << kind;
    if (const char* dir = std::getenv("KELVORA_GRAPH_PNG_DIR")) {
      graph.resize(1000, 650);
      graph.grab().save(QString("%1/kind%2.png").arg(dir).arg(kind));
    }
  }
}

}  // namespace
}  // namespace kelvora::ui

namespace kelvora::ui {
namespace {

// Distance between two colours as the eye roughly weighs it (red-mean weighting).
double ColourDistance(const QColor& a, const QColor& b) {
  const double r = (a.red() + b.red()) / 2.0;
  const double dr = a.red() - b.red(), dg = a.green() - b.green(), db = a.blue() - b.blue();
  return std::sqrt((2 + r / 256) * dr * dr + 4 * dg * dg + (2 + (255 - r) / 256) * db * db);
}

TEST(GraphPalette, DefaultTracesAreToldApartAndNamed) {
  const config::GraphColors defaults;
  const QColor setPoint = PaletteColor(defaults.demandLine);
  // The set point against channels 1 to 5 and the plot.
  for (int c = 0; c < 5; ++c) {
    EXPECT_GT(ColourDistance(setPoint, PaletteColor(defaults.variableLines[static_cast<std::size_t>(c)])), 250.0) << c;
  }
  for (int c = 0; c < 16; ++c) {
    EXPECT_GT(ColourDistance(PaletteColor(defaults.mainGraph), PaletteColor(defaults.variableLines[static_cast<std::size_t>(c)])),
              150.0) << "visible on the plot: channel " << c + 1;
  }
  QStringList names;
  for (int i = 0; i < kPaletteSize; ++i) names << PaletteColorName(i);
  names.removeDuplicates();
  EXPECT_EQ(names.size(), kPaletteSize);
  EXPECT_EQ(PaletteColor(99), QColor(Qt::black));
}

}  // namespace
}  // namespace kelvora::ui
