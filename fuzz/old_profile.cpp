// Fuzz target: the old ".chm" profile import, then the demand curve, the JSON form and a
// write-and-read-back of the imported profile in the current format.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "chamber/ChamberJson.h"
#include "support/FuzzDoc.h"

using namespace kelvora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzDocs& docs = fuzz::FreshDocs();
  const platform::RecordingPrompt& prompt = docs.prompt;
  chamber::CChamberDoc* doc = docs.doc.get();
  chamber::CChamberDoc* second = docs.second.get();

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
