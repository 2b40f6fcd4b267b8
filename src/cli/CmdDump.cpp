// kelvora-cli dump FILE: a chamber file as JSON, with what the load said.
#include <cstdio>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "chamber/ChamberJson.h"
#include "chamber/ChamberJsonStream.h"
#include "chamber/OpenAnyChamberFile.h"
#include "cli/ChamberInput.h"
#include "cli/JsonText.h"

namespace kelvora::cli {

namespace {

using nlohmann::json;

int RunDump(CliContext& context, const std::vector<std::string>& args) {
  if (args.size() != 1) return CliError("dump", "usage: dump FILE", 2);
  const std::string& path = args[0];
  // Anything but a regular file is refused before a document is created.
  if (!std::filesystem::is_regular_file(path)) return CliError("dump", "cannot open " + path);
  // Messages the load would show the operator are collected instead, and printed in the messages
  // array.
  platform::RecordingPrompt recorder;
  auto doc = MakeChamberDoc(context, &recorder);
  if (!doc) return CliError("dump", "out of memory");
  const chamber::OpenResult opened =
      chamber::OpenAnyChamberFile(*doc, path, chamber::OpenMode::AsTest, false);
  // The JSON is printed even when the load was incomplete; that case only turns the exit code into
  // 1.
  const bool complete = opened.complete;

  json out = chamber::ProfileToJson(*doc);
  out["totalMinutes"] = doc->totalMinutes;
  out["complete"] = complete;
  json messages = json::array();
  for (const auto& m : recorder.messages) {
    // Captions and texts are CP1252 and are converted before going into JSON.
    messages.push_back({{"caption", FromCp1252(m.caption)}, {"text", FromCp1252(m.text)}});
  }
  out["messages"] = messages;
  if (opened.dataFile) {
    // A full data file's records are written as they are formatted, not built first.
    if (!chamber::WriteJsonWithRecords(stdout, std::move(out), *doc)) return CliError("dump", "writing failed");
  } else {
    // A profile has no records, so it is printed in one piece with a two-space indent.
    const std::string text = out.dump(2) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  return complete ? 0 : 1;
}

}  // namespace

KELVORA_CLI_COMMAND(dump, "dump", "dump FILE          print a chamber file (.qcp, .qcd, old .chm, .rsk) as JSON", RunDump);

}  // namespace kelvora::cli
