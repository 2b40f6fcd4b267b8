// kelvora-cli demand FILE: the demand curve of a chamber file's profile as CSV.
#include <charconv>
#include <cstdio>
#include <string>

#include "cli/ChamberInput.h"

namespace kelvora::cli {

namespace {

void AppendFloat(std::string& line, float value) {
  char text[32];
  // to_chars without a format gives the shortest text that reads back to the same float; 32
  // characters hold any float.
  const auto result = std::to_chars(text, text + sizeof text, value);
  line.append(text, result.ptr);
}

int RunDemand(CliContext& context, const std::vector<std::string>& args) {
  if (args.size() != 1) return CliError("demand", "usage: demand FILE", 2);
  // Checked first, so a folder, a device or an oversized file never reaches the document.
  if (!CheckInput("demand", args[0])) return 1;
  auto doc = MakeChamberDoc(context, context.prompt);
  if (!doc) return CliError("demand", "out of memory");
  if (!doc->OpenFile(args[0], false)) return CliError("demand", "cannot read " + args[0]);

  const chamber::DemandCurve& d = doc->demand;
  std::string out = "index,time,temperature,humidity,vibration,events,pidSet,deviation,marker,segment,segmentEnd\n";
  // About 80 characters per row is only a capacity guess; longer rows simply grow the string.
  out.reserve(static_cast<std::size_t>(d.count) * 80);
  // One row per demand point, with the columns in the header's order. Integer columns use
  // to_string and float columns use AppendFloat.
  for (int j = 0; j < d.count; ++j) {
    out += std::to_string(j);
    out += ',';
    AppendFloat(out, d.time[j]);
    out += ',';
    AppendFloat(out, d.temperature[j]);
    out += ',';
    AppendFloat(out, d.humidity[j]);
    out += ',';
    AppendFloat(out, d.vibration[j]);
    out += ',' + std::to_string(d.events[j]) + ',' + std::to_string(d.pidSet[j]) + ',';
    AppendFloat(out, d.deviation[j]);
    out += ',' + std::to_string(d.marker[j]) + ',' + std::to_string(d.segment[j]) + ',';
    AppendFloat(out, d.segmentEnd[j]);
    out += '\n';
  }
  // Written in one call after the whole text is built, so nothing reaches stdout when an earlier
  // step fails.
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace

KELVORA_CLI_COMMAND(demand, "demand", "demand FILE        print the demand curve of a chamber file as CSV",
                    RunDemand);

}  // namespace kelvora::cli
