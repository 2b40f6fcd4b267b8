// Fuzz target: the old ".chm" profile import, then the demand curve, the JSON form and a
// write-and-read-back of the imported profile in the current format.
#include <cstdint>
#include <cstdlib>
#include <span>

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

  doc->ImportOldProfileText(std::span(data, size), "fuzz.chm");
  // An import never asks anything and always leaves a profile a run and a file can hold.
  if (!prompt.messages.empty()) std::abort();
  if (doc->pointCount < 1 || doc->pointCount > doc->maxPoints) std::abort();
  if (doc->repeatCount < 1 || doc->repeatCount > 1000) std::abort();
  for (int k = 0; k < doc->pointCount; ++k) {
    if (doc->events[k] < 0 || doc->events[k] > 0xFF) std::abort();
    if (doc->kind[k] != chamber::kNorm && doc->kind[k] != chamber::kShort) std::abort();
  }
  (void)chamber::ProfileToJson(*doc).dump();
  (void)doc->SegmentText(doc->pointCount - 1);
  if (!second->Serialize(doc->BuildProfileFile())) std::abort();
  if (second->pointCount != doc->pointCount) std::abort();
  return 0;
}
