// Fuzz target: the old ".rsk" data import with its vibration recompute and unit
// conversion, then the JSON form and a write-and-read-back as a current data file.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "app/Units.h"
#include "chamber/ChamberDoc.h"
#include "chamber/ChamberJson.h"
#include "chamber/ImportOldData.h"
#include "platform/Log.h"
#include "platform/Prompt.h"

using namespace kelvora;

namespace {

std::unique_ptr<chamber::CChamberDoc> MakeDoc(platform::Prompt* prompt, bool fahrenheit) {
  chamber::ChamberDocContext context;
  context.prompt = prompt;
  context.folders.data = "/nonexistent-kelvora-fuzz/";
  app::UnitChoices choices;
  choices.temperature = fahrenheit ? 1 : 0;
  context.units = app::ComputeUnitFactors(choices);
  return chamber::CreateChamberDoc(context);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::RecordingPrompt prompt;
  // A document in other units than the file's, so the conversion runs too.
  static std::unique_ptr<chamber::CChamberDoc> doc = [] {
    platform::SetLogLevel(platform::LogLevel::Error);
    return MakeDoc(&prompt, true);
  }();
  static std::unique_ptr<chamber::CChamberDoc> second = MakeDoc(&prompt, true);
  prompt.messages.clear();

  chamber::OldDataGraphValues graph;
  if (!doc->ImportOldDataText(std::span(data, size), &graph)) std::abort();
  if (!prompt.messages.empty()) std::abort();
  if (doc->recordCount < 1 || doc->recordCount > doc->recordCapacity) std::abort();
  if (doc->demand.count != chamber::kOldHistoryLength) std::abort();
  (void)chamber::ProfileToJson(*doc).dump();
  (void)chamber::RecordsToJson(*doc).dump();
  if (!second->Serialize(doc->BuildDataFile())) std::abort();
  if (second->recordCount > doc->recordCapacity) std::abort();
  return 0;
}
