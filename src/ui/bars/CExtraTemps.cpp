/*
 * Builds the 14 temperature channels from 0-based channel 2, in two columns, docked only left or
 * right.
 */
#include "ui/bars/CExtraTemps.h"

namespace kelvora::ui {

CExtraTemps::CExtraTemps(QWidget* parent)
    : ChannelBar("Temps 3-16", ChannelQuantity::Temperature, kFirstChannel, kChannels, 2, parent) {
  setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
}

}  // namespace kelvora::ui
