#pragma once
// The graph description of a report's graph tag ("psd,d,p,ch1,w120") and of
// kelvora-cli graph --options: the kind by its first three letters and the options that
// pick traces, axes and the picture's size. Parsing only; the graphs apply the result.
#include <array>
#include <optional>
#include <string_view>

namespace kelvora::output {

// 705 for "psd", 704 "sig", 706 "tim", 707 "vel", 708 "dis", 703 "fat", 700 "tem",
// 701 "hum", 702 "vib" (any case); anything else the temperature graph, 700.
int GraphKindOfTag(std::string_view text);

struct GraphTagOptions {
  bool abort = false;            // a
  bool blackAndWhite = false;    // b
  bool setPoint = false;         // d
  bool processVariable = false;  // p, and a c option without a valid channel
  bool tolerance = false;        // t
  std::array<bool, 16> channels{};   // c with a channel number from its 3rd character (ch5)
  bool logX = false;             // l with 4th character x ("logx")
  bool logY = false;             // any other l
  double widthMm = 150.0;        // w; below 10 or missing: 150
  double heightMm = 100.0;       // h; below 10 or missing: 100
  std::optional<double> xMinimum, xMaximum, yMinimum, yMaximum;   // xmin0, xmax60, ymin.., ymax..
};

// Options separated by commas; the text ends at "]", a line feed or a carriage return.
// Unknown options are passed over.
GraphTagOptions ParseGraphTagOptions(std::string_view options);

}  // namespace kelvora::output
