#pragma once
// The cold-junction values window: the cold-junction temperature the thermocouple
// device measures for each of the 16 channels, in the temperature unit chosen, with
// the channels' labels; refreshed once a second and on demand.
#include <QDialog>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>

#include "config/Units.h"

class QLabel;
class QTableWidget;

namespace kelvora::ui {

class CColdJunctionValues : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kChannels = 16;
  static constexpr int kRefreshMs = 1000;
  using Values = std::array<double, kChannels>;   // °C; NaN: no value for the channel

  struct Source {
    std::function<std::optional<Values>()> values;            // nullopt: no measurement device
    std::function<std::array<QString, kChannels>()> labels;   // the temperature channels' labels
  };

  CColdJunctionValues(Source source, config::UnitFactors units, QWidget* parent = nullptr);

  void Refresh();
  void SetUnits(const config::UnitFactors& units);
  QString valueText(int channel) const;
  QString labelText(int channel) const;
  QString statusText() const;
  QString unitHeader() const;

 private:
  Source source_;
  config::UnitFactors units_;
  QTableWidget* table_;
  QLabel* status_;
  QTimer timer_;
};

}  // namespace kelvora::ui
