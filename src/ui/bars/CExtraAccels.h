#pragma once
// The "Accels 5-8", "Accels 9-12" and "Accels 13-16" bars: four accelerometer channels
// each, beyond the measurement-device bar's first four.
#include "ui/bars/ChannelBar.h"

namespace kelvora::ui {

class CExtraAccels : public ChannelBar {
  Q_OBJECT

 public:
  static constexpr int kChannels = 4;

  // `bar` 1..3: channels 4 * bar + 1 .. 4 * bar + 4.
  explicit CExtraAccels(int bar, QWidget* parent = nullptr);
  static QString Title(int bar);
};

}  // namespace kelvora::ui
