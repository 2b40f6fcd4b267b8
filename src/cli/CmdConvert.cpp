// kelvora-cli convert IN OUT: between chamber files and their JSON form.
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "chamber/ChamberJson.h"
#include "chamber/OpenAnyChamberFile.h"
#include "cli/ChamberInput.h"
#include "platform/AtomicFile.h"

namespace kelvora::cli {

namespace {

using nlohmann::json;

// The chamber file as it is: no demand rebuild, no change of the settings. `dataFile`
// tells whether it brought recorded data.
bool ReadInput(chamber::CChamberDoc& doc, const std::string& path, const std::string& ext,
               bool& dataFile, std::string& error) {
  // Cleared first so every failure path, and every JSON input, leaves it false.
  dataFile = false;
  if (ext == "json") {
    std::string bytes;
    if (!platform::ReadWholeFile(path, bytes, &error)) return false;
    // Parsed with exceptions off, so invalid JSON yields a discarded value instead of throwing.
    const json j = json::parse(bytes, nullptr, false);
    if (j.is_discarded()) {
      error = path + " is not valid JSON";
      return false;
    }
    // ProfileFromJson reports failure as a non-empty message, which gets the path put in front.
    error = chamber::ProfileFromJson(j, doc);
    if (!error.empty()) error = path + ": " + error;
    return error.empty();
  }
  const chamber::OpenResult opened =
      chamber::OpenAnyChamberFile(doc, path, chamber::OpenMode::AsStored, false);
  if (!opened.opened) {
    error = opened.error;
    return false;
  }
  // A file that opens but is incomplete is refused rather than converted.
  if (!opened.complete) {
    error = "cannot read " + path + " as a complete chamber file";
    return false;
  }
  dataFile = opened.dataFile;
  return true;
}

bool IsInputExtension(const std::string& ext) {
  return ext == "qcp" || ext == "qcd" || ext == "json" || ext == "chm" || ext == "rsk";
}

int RunConvert(CliContext& context, const std::vector<std::string>& args) {
  if (args.size() != 2) return CliError("convert", "usage: convert IN OUT", 2);
  const std::string& in = args[0];
  const std::string& out = args[1];
  const std::string inExt = ExtensionOf(in);
  const std::string outExt = ExtensionOf(out);
  // Both extensions are checked before any document is made; a wrong one is a usage error, exit 2.
  if (!IsInputExtension(inExt)) {
    return CliError("convert", "IN must be a .qcp, .qcd, .json, .chm or .rsk file", 2);
  }
  if (outExt != "qcp" && outExt != "qcd" && outExt != "json") {
    return CliError("convert", "OUT must be a .qcp, .qcd or .json file", 2);
  }
  auto doc = MakeChamberDoc(context, context.prompt);
  if (!doc) return CliError("convert", "out of memory");
  std::string error;
  bool dataFile = false;
  if (!ReadInput(*doc, in, inExt, dataFile, error)) return CliError("convert", error);
  // Checked only after reading, since only the read tells whether the input brought recorded data.
  if (outExt == "qcd" && !dataFile) {
    return CliError("convert", "a .qcd file can only be made from a data file", 2);
  }

  std::string written;
  if (outExt == "json") {
    json j = chamber::ProfileToJson(*doc);
    // Record keys are merged into the profile object, and a key present in both takes the records'
    // value.
    if (dataFile) j.update(chamber::RecordsToJson(*doc));
    written = j.dump(2) + "\n";
  } else {
    const std::vector<std::uint8_t> bytes =
        outExt == "qcd" ? doc->BuildDataFile() : doc->BuildProfileFile();
    written.assign(bytes.begin(), bytes.end());
  }
  // Any read or write failure exits 1 with the reason, while usage errors above exit 2.
  if (!platform::WriteFileAtomically(out, written, &error)) {
    return CliError("convert", "cannot write " + out + ": " + error);
  }
  return 0;
}

}  // namespace

KELVORA_CLI_COMMAND(convert, "convert", "convert IN OUT     convert between .qcp, .qcd and .json (IN may be an old .chm or .rsk)", RunConvert);

}  // namespace kelvora::cli
