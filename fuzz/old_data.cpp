// Fuzz target: the old ".rsk" data import with its vibration recompute and unit
// conversion (the document shows degrees Fahrenheit, the file holds base units). The sizes an import gives are fixed whatever the input, so writing the
// result as a current data file is left to the tests; each run here stays short.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <span>

#include "chamber/ImportOldData.h"
#include "support/FuzzDoc.h"

using namespace kelvora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::RecordingPrompt prompt;
  // A document in other units than the file's, so the conversion runs too.
  static std::unique_ptr<chamber::CChamberDoc> doc = [] {
    // Each input allocates the same large blocks again: kept in the heap instead of being
    // mapped and unmapped every time, a run makes several times more executions.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    config::UnitChoices fahrenheit;
    fahrenheit.temperature = 1;
    return fuzz::MakeFuzzDoc(&prompt, config::ComputeUnitFactors(fahrenheit));
  }();
  prompt.messages.clear();

  chamber::OldDataGraphValues graph;
  if (!doc->ImportOldDataText(std::span(data, size), &graph)) std::abort();
  if (!prompt.messages.empty()) std::abort();
  if (doc->recordCount < 1 || doc->recordCount > doc->recordCapacity) std::abort();
  if (doc->demand.count != chamber::kOldHistoryLength) std::abort();
  if (!(graph.timeSpanMinutes == doc->recordTime[doc->recordCapacity - 1]) &&
      !std::isnan(graph.timeSpanMinutes)) {
    std::abort();
  }
  for (int c = 0; c < doc->vibChannelCount; ++c) {
    if (std::isnan(doc->lastVibRms[c]) || std::isnan(doc->lastFatigueRate[c])) std::abort();
  }
  return 0;
}
