#pragma once
// The read-outs of a graph's cursors: for each trace the value at the current cursor,
// or a figure between the base cursor (s) and the current cursor (e): difference,
// slope, minimum, maximum, mean, both values, RMS. Pure arithmetic and text.
#include <span>
#include <string>
#include <vector>

namespace kelvora::ui {

enum class CursorKind { Standard, Delta, Slope, Minimum, Maximum, Mean, Dual, Rms };
inline constexpr int kCursorKindCount = 8;

// Unit choices of a slope on a logarithmic axis: 1 "dB", 2 "oct", 3 "dec"; anything
// else is decibels of power ("dB").
struct SlopeUnits {
  int x = 2;
  int y = 2;
};

// What the read-outs need to know of the graph.
struct ReadoutAxes {
  bool logX = false;
  bool logY = false;
  std::string xUnit;
  std::string yUnit;
  bool spectralDensity = false;   // RMS integrates the density over frequency
  bool fatigue = false;           // the value reads "accumulated <unit>"
};

struct ReadoutTrace {
  std::string name;
  std::span<const float> x;   // not decreasing
  std::span<const float> y;
};

// The index of the point nearest to `x` (-1 for an empty trace).
int NearestIndex(std::span<const float> xs, double x);

// The slope from point s to point e, by the rules of the axes (0 where it is not
// defined; below 1e-10 in magnitude it is 0).
double CursorSlope(const ReadoutTrace& trace, int s, int e, const ReadoutAxes& axes, SlopeUnits units);
// The "Y/X" unit text of a slope.
std::string SlopeUnitText(const ReadoutAxes& axes, SlopeUnits units);

// One line of the read-out for point indexes s (base) and e (current).
std::string ReadoutLine(CursorKind kind, const ReadoutTrace& trace, int s, int e, const ReadoutAxes& axes,
                        SlopeUnits units);

// The whole read-out: one line per trace, cursors given as X positions.
std::string Readout(CursorKind kind, const std::vector<ReadoutTrace>& traces, double baseX, double currentX,
                    const ReadoutAxes& axes, SlopeUnits units);

const char* CursorKindName(CursorKind kind);

}  // namespace kelvora::ui
