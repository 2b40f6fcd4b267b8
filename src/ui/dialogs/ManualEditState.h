#pragma once
// What the manual-edit dialog starts from, taken from the run engine, its document and
// the start-up settings.
#include "ui/dialogs/ManualEditInput.h"

namespace kelvora::config { struct GlobalSettings; }
namespace kelvora::chamber { class RunEngine; }

namespace kelvora::ui {

// Set points as "OFF" or "%.1f"; the remembered rates, each held to its limit when the
// limit is above 0; the events of the last poll; the aux labels; the driver's
// capabilities as the document holds them; the dew-point mode and offset.
ManualEditState ManualEditStateFrom(chamber::RunEngine& engine,
                                    const config::GlobalSettings& settings);

}  // namespace kelvora::ui
