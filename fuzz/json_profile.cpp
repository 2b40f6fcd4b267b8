// Fuzz target: a profile in its JSON form, as convert reads it. Whatever is accepted
// writes back to JSON that reads again to the same JSON.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "chamber/ChamberDoc.h"
#include "chamber/ChamberJson.h"
#include "platform/Log.h"
#include "platform/Prompt.h"

using namespace kelvora;

namespace {

std::unique_ptr<chamber::CChamberDoc> MakeDoc(platform::Prompt* prompt) {
  chamber::ChamberDocContext context;
  context.prompt = prompt;
  context.folders.data = "/nonexistent-kelvora-fuzz/";
  return chamber::CreateChamberDoc(context);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::RecordingPrompt prompt;
  static std::unique_ptr<chamber::CChamberDoc> doc = [] {
    platform::SetLogLevel(platform::LogLevel::Error);
    return MakeDoc(&prompt);
  }();
  static std::unique_ptr<chamber::CChamberDoc> second = MakeDoc(&prompt);
  prompt.messages.clear();

  const nlohmann::json j =
      nlohmann::json::parse(std::string_view(reinterpret_cast<const char*>(data), size), nullptr, false);
  if (j.is_discarded()) return 0;
  if (!chamber::ProfileFromJson(j, *doc).empty()) return 0;
  const nlohmann::json written = chamber::ProfileToJson(*doc);
  if (!chamber::ProfileFromJson(written, *second).empty()) std::abort();
  if (chamber::ProfileToJson(*second) != written) std::abort();
  return 0;
}
