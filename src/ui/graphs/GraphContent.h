#pragma once
// What a graph of a chamber document shows: its titles and its traces, as views into
// the document's arrays or into curves computed for the redraw. No drawing here, so the
// choice of traces can be checked alone.
#include <array>
#include <span>
#include <string>
#include <vector>

#include "chamber/ChamberConstants.h"
#include "chamber/DerivedCurves.h"
#include "ui/graphs/GraphSettings.h"

namespace kelvora::chamber { class CChamberDoc; }

namespace kelvora::ui {

struct GraphTitles {
  std::string title;    // Windows-1252, like the units' names
  std::string xAxis;
  std::string yAxis;
  std::string xUnit;    // for the cursor read-outs: "min", "sigma", "Hz", "ms"
  std::string yUnit;
};

struct GraphTrace {
  std::string name;
  int colorIndex = 0;
  std::span<const float> x;
  std::span<const float> y;   // the off marker means no value there
  bool limitLine = false;     // a horizontal line across the whole X range
};

// Curves a redraw computes from the document; the traces of that redraw point into them.
struct GraphCurves {
  chamber::BlockCurves blocks;
  std::array<std::vector<float>, chamber::kVibChannels> fatigue;
  std::vector<float> toleranceHigh, toleranceLow;
};

GraphTitles TitlesFor(const GraphSettings& settings, const GraphEnvironment& env);

// Computes what the settings' kind needs beyond the document's own arrays.
void ComputeCurves(const chamber::CChamberDoc& doc, const GraphSettings& settings, GraphCurves& curves);

// The traces of the settings' kind, in drawing order: set point, tolerance, process
// value, channels in use that the settings select, then limit lines.
std::vector<GraphTrace> TracesFor(const chamber::CChamberDoc& doc, const GraphSettings& settings,
                                  const GraphEnvironment& env, const GraphCurves& curves);

// Longest time the document covers: the profile length or the last record, at least 1.
double DocumentMinutes(const chamber::CChamberDoc& doc);

}  // namespace kelvora::ui
