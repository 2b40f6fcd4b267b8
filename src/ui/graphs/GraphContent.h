#pragma once
// What a graph of a chamber document shows: its titles and its traces, as views into
// the document's arrays. No drawing here, so the choice of traces can be checked alone.
#include <span>
#include <string>
#include <vector>

#include "ui/graphs/GraphSettings.h"

namespace kelvora::chamber { class CChamberDoc; }

namespace kelvora::ui {

struct GraphTitles {
  std::string title;    // Windows-1252, like the units' names
  std::string xAxis;
  std::string yAxis;
};

struct GraphTrace {
  std::string name;
  int colorIndex = 0;
  std::span<const float> x;   // minutes
  std::span<const float> y;   // the off marker means no value there
  bool limitLine = false;     // a horizontal line across the whole X range
};

GraphTitles TitlesFor(const GraphSettings& settings, const GraphEnvironment& env);

// The traces of the settings' kind, in drawing order: set point, process value,
// channels in use that the settings select, then limit lines.
std::vector<GraphTrace> TracesFor(const chamber::CChamberDoc& doc, const GraphSettings& settings,
                                  const GraphEnvironment& env);

// Longest time the document covers: the profile length or the last record, at least 1.
double DocumentMinutes(const chamber::CChamberDoc& doc);

}  // namespace kelvora::ui
