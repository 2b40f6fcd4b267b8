#pragma once
// The chamber document the fuzz targets read into: no data folder to touch, only errors
// logged, in the given units.
#include <memory>

#include "chamber/ChamberDoc.h"
#include "config/Units.h"
#include "platform/Log.h"
#include "platform/Prompt.h"

namespace kelvora::fuzz {

inline std::unique_ptr<chamber::CChamberDoc> MakeFuzzDoc(platform::Prompt* prompt,
                                                        const config::UnitFactors& units = {}) {
  platform::SetLogLevel(platform::LogLevel::Error);
  chamber::ChamberDocContext context;
  context.prompt = prompt;
  context.folders.data = "/nonexistent-kelvora-fuzz/";
  context.units = units;
  return chamber::CreateChamberDoc(context);
}

// A document to read into, a second one to read its writing back, and their prompt:
// made once per process, the prompt emptied for each input.
struct FuzzDocs {
  platform::RecordingPrompt prompt;
  std::unique_ptr<chamber::CChamberDoc> doc, second;
};

inline FuzzDocs& FreshDocs() {
  static FuzzDocs docs;
  if (!docs.doc) {
    docs.doc = MakeFuzzDoc(&docs.prompt);
    docs.second = MakeFuzzDoc(&docs.prompt);
  }
  docs.prompt.messages.clear();
  return docs;
}

}  // namespace kelvora::fuzz
