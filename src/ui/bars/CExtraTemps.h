#pragma once
// The "Temps 3-16" bar: thermocouple channels 3 to 16 beside the chamber's own two.
#include "ui/bars/ChannelBar.h"

namespace kelvora::ui {

class CExtraTemps : public ChannelBar {
  Q_OBJECT

 public:
  static constexpr int kFirstChannel = 2;
  static constexpr int kChannels = 14;

  explicit CExtraTemps(QWidget* parent = nullptr);
};

}  // namespace kelvora::ui
