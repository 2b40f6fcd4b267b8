/*
 * Builds an accelerometer bar of four channels in one column, starting at 0-based channel 4 × bar.
 */
#include "ui/bars/CExtraAccels.h"

namespace kelvora::ui {

// Bar 2 gives "Accels 9-12".
QString CExtraAccels::Title(int bar) {
  return QString("Accels %1-%2").arg(kChannels * bar + 1).arg(kChannels * bar + kChannels);
}

CExtraAccels::CExtraAccels(int bar, QWidget* parent)
    : ChannelBar(Title(bar), ChannelQuantity::Acceleration, kChannels * bar, kChannels, 1, parent) {}

}  // namespace kelvora::ui
