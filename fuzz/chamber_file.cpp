// Fuzz target: the chamber-file reader, then the demand curve, the JSON form and a
// write-and-read-back of whatever was read.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "chamber/ChamberDoc.h"
#include "chamber/ChamberJson.h"
#include "platform/Log.h"
#include "platform/Prompt.h"

using namespace kelvora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::RecordingPrompt prompt;
  static std::unique_ptr<chamber::CChamberDoc> doc = [] {
    platform::SetLogLevel(platform::LogLevel::Error);
    chamber::ChamberDocContext context;
    context.prompt = &prompt;
    context.folders.data = "/nonexistent-kelvora-fuzz/";
    return chamber::CreateChamberDoc(context);
  }();
  static std::unique_ptr<chamber::CChamberDoc> second = [] {
    chamber::ChamberDocContext context;
    context.prompt = &prompt;
    context.folders.data = "/nonexistent-kelvora-fuzz/";
    return chamber::CreateChamberDoc(context);
  }();
  prompt.messages.clear();

  const bool complete = doc->Serialize(std::span(data, size));
  doc->BuildDemandCurve();
  (void)chamber::ProfileToJson(*doc).dump();
  (void)doc->SegmentText(doc->pointCount - 1);
  if (complete) {
    // What the reader accepted, the writer writes and the reader accepts again.
    const std::vector<std::uint8_t> bytes =
        doc->lastLoad().dataFile ? doc->BuildDataFile() : doc->BuildProfileFile();
    if (!second->Serialize(bytes)) std::abort();
  }
  return 0;
}
