#pragma once
// A column of channels with a gain and an offset each ("%8.6f"), checked against their
// ranges when the page is accepted. The system and temperature calibration pages use it.
#include <QGroupBox>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "config/Settings.h"

#include "daq/CalibrationPages.h"

class QGridLayout;
class QLineEdit;

namespace kelvora::platform { class Prompt; }

namespace kelvora::ui {

class GainOffsetGrid : public QGroupBox {
  Q_OBJECT

 public:
  // Field names are `prefix` + "Gain"/"Offset" + channel (1-based).
  GainOffsetGrid(const QString& title, const QString& prefix, int channels, daq::Range gainRange,
                 daq::Range offsetRange, QWidget* parent = nullptr);

  void Show(const std::array<double, 16>& gains, const std::array<double, 16>& offsets);
  // Every field checked in channel order; false at the first refusal (message shown,
  // field focused).
  bool Read(platform::Prompt& prompt, std::array<double, 16>& gains, std::array<double, 16>& offsets) const;

  QLineEdit* gain(int channel) const { return gains_.at(static_cast<std::size_t>(channel - 1)); }
  QLineEdit* offset(int channel) const { return offsets_.at(static_cast<std::size_t>(channel - 1)); }
  // Puts a widget (a button) at the end of a channel's row.
  void AddToRow(int channel, QWidget* widget);

 signals:
  void edited();

 private:
  QGridLayout* grid_;
  daq::Range gainRange_;
  daq::Range offsetRange_;
  std::vector<QLineEdit*> gains_;
  std::vector<QLineEdit*> offsets_;
};

// Applying a page of such columns: `read` fills a copy of the working calibration from
// the page, `write` stores it, and only then does the copy become the working one. False
// (with the message shown) when an entry was refused or chamber.ini was not written.
bool ApplyGainsAndOffsets(platform::Prompt& prompt, const std::string& iniPath, config::Calibration& calibration,
                          const std::function<bool(config::Calibration&)>& read,
                          bool (*write)(const platform::IniFile&, const config::Calibration&));

}  // namespace kelvora::ui
