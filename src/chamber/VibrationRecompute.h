#pragma once
// The chamber document's side of the vibration analysis after a load: the settings it
// hands to the analysis, and the recomputation of every channel's derived values from
// the waveform block the document holds.
#include <memory>

#include "analysis/AnalysisSettings.h"

namespace kelvora::analysis { class AnalysisState; }

namespace kelvora::chamber {

class CChamberDoc;

// The document's analysis settings in its current units. A load has no earlier block,
// so no RMS smoothing applies; the vibration application supplies no channel here.
analysis::AnalysisSettings AnalysisSettingsOf(const CChamberDoc& doc);
// Puts the document's analysis settings within their limits (a load, an accepted
// Parameters page) and returns them as limited.
analysis::AnalysisSettings ApplyAnalysisLimits(CChamberDoc& doc);

// Applies the analysis limits to the document's settings (sample rate, band, exponent,
// bins, averaging), then recomputes every vibration channel from its block in the order
// a load asks (velocity, spectrum and RMS, sigma profile and fatigue rate) and stores
// the spectrum, the RMS, the velocity RMS and the fatigue rate; values that are not
// numbers become 0, an accumulated fatigue that is not a number 1e-20. False, with the
// derived values unchanged, when memory for the analysis runs out.
bool RecomputeVibrationAfterLoad(CChamberDoc& doc);

// A fresh analysis configured with `settings`; null, with the error logged naming
// `purpose`, when memory for it runs out.
std::unique_ptr<analysis::AnalysisState> ConfiguredAnalysis(const analysis::AnalysisSettings& settings,
                                                           const char* purpose);

}  // namespace kelvora::chamber
