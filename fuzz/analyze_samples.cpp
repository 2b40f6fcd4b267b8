// The sample files of `kelvora-cli analyze`: parse, then run what was read through a
// small analysis, block by block, as the command does.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "analysis/AnalysisState.h"
#include "analysis/SampleText.h"

// Each input is cut into whole blocks of the configured length, and every parsed channel is copied
// into the analysis for each block.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parsed = kelvora::analysis::ParseSampleText(std::span<const uint8_t>(data, size));
  // Inputs the parser rejects stop here, so only parsed sample text reaches the analysis.
  if (!parsed.error.empty()) return 0;
  // The analysis state and its configuration are static, so they are set up once per process and
  // reused by every later input.
  static kelvora::analysis::AnalysisState state;
  static const bool configured = [] {
    kelvora::analysis::AnalysisSettings settings;
    settings.blockLength = 8;
    settings.lines = 4;
    settings.sampleRate = 1000;
    settings.histogramBins = 33;
    settings.channelEnabled.fill(true);
    return state.Configure(settings);
  }();
  // If Configure refuses these settings, no input is ever analysed.
  if (!configured) return 0;
  const size_t block = static_cast<size_t>(state.Settings().blockLength);
  const size_t length = parsed.channels[0].size();
  // Only whole blocks run, and a short tail is dropped. For example, 20 samples with a block of 8
  // give blocks at 0 and 8, and the last 4 samples are never processed.
  for (size_t start = 0; start + block <= length; start += block) {
    for (size_t c = 0; c < parsed.channels.size(); ++c) {
      const auto& column = parsed.channels[c];
      // Each block fills the state's buffer for channel c before ProcessBlock runs.
      std::copy(column.begin() + static_cast<long>(start), column.begin() + static_cast<long>(start + block),
                state.Samples(static_cast<int>(c)).begin());
    }
    state.ProcessBlock();
  }
  return 0;
}
