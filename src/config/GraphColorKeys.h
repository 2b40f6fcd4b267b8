#pragma once
// The [Graph Colors] keys of chamber.ini and the colour index each one holds, written
// once for the start-up reader, the Graph Colors dialog and its writer.
#include <string>
#include <vector>

#include "config/Settings.h"
#include "platform/IniFile.h"

namespace kelvora::config {

struct GraphColorField {
  std::string key;
  int* value;
};

// Every key with the field of `colors` it sets, in the order the dialog shows them.
std::vector<GraphColorField> GraphColorFields(GraphColors& colors);

// Missing keys keep the defaults of GraphColors.
GraphColors ReadGraphColors(const platform::IniFile& ini);
// Writes every key ("%d"); false when the file could not be written.
bool WriteGraphColors(const platform::IniFile& ini, const GraphColors& colors);

}  // namespace kelvora::config
