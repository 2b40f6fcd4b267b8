/*
 * Maps each graph colour to its key in the "Graph Colors" INI section, and reads and writes every
 * colour through that one list. GraphColorFields pairs keys with pointers into a given
 * GraphColors; reading fills a default-built set, and writing walks a copy because the list needs
 * non-const pointers.
 */
#include "config/GraphColorKeys.h"

#include "platform/Text.h"

namespace kelvora::config {
namespace {

constexpr char kSection[] = "Graph Colors";

}  // namespace

std::vector<GraphColorField> GraphColorFields(GraphColors& g) {
  std::vector<GraphColorField> fields = {
      {"Main Graph Color", &g.mainGraph}, {"Arrow Color", &g.arrow},       {"Demand Line", &g.demandLine},
      {"Control Line", &g.controlLine},   {"Border 1", &g.border1},        {"Border 2", &g.border2},
      {"Back Ground 1", &g.background1},  {"Back Ground 2", &g.background2}, {"Grid Lines", &g.gridLines},
      {"Tolerance Lines", &g.toleranceLines}, {"Abort Lines", &g.abortLines}, {"Main Legend", &g.mainLegend},
  };
  // Indexed keys count from 1, so variableLines[0] is "Variable 1 Line".
  for (std::size_t i = 0; i < g.variableLines.size(); ++i) {
    fields.push_back({platform::FormatC("Variable %d Line", static_cast<int>(i + 1)), &g.variableLines[i]});
  }
  for (std::size_t i = 0; i < g.bottomDataFields.size(); ++i) {
    fields.push_back({platform::FormatC("Bottom Data Field %d", static_cast<int>(i + 1)), &g.bottomDataFields[i]});
  }
  return fields;
}

GraphColors ReadGraphColors(const platform::IniFile& ini) {
  GraphColors colors;
  for (const GraphColorField& field : GraphColorFields(colors)) {
    *field.value = ini.GetInt(kSection, field.key, *field.value);   // the default is already there
  }
  return colors;
}

bool WriteGraphColors(const platform::IniFile& ini, const GraphColors& colors) {
  GraphColors copy = colors;
  bool ok = true;
  for (const GraphColorField& field : GraphColorFields(copy)) {
    // ok stays on the right so every key is still written after a failure; the result is false if
    // any write failed.
    ok = ini.WriteString(kSection, field.key, platform::FormatC("%d", *field.value)) && ok;
  }
  return ok;
}

}  // namespace kelvora::config
