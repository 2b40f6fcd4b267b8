#pragma once
// The pages of "Chamber Define" besides the segment table. Each shows the working copy
// in Load and writes it back in Accept, marking the profile changed only when a value
// differs.
#include <array>
#include <vector>

#include "ui/define/DefinePage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableWidget;

namespace kelvora::ui {

// Sixteen check boxes in a titled group, for per-channel flags.
class ChannelFlags;

// Accels: the vibration channels in use and those the controlled vibration comes from.
class CChamberDefineChannels : public DefinePage {
  Q_OBJECT
 public:
  CChamberDefineChannels(chamber::CChamberDoc& doc, platform::Prompt& prompt, QWidget* parent = nullptr);
  void Load() override;
  bool Accept() override;
 private:
  ChannelFlags* enabled_;
  ChannelFlags* control_;
};

// Temps: the temperature channels in use and the thermocouple type of the inputs.
class CChamberDefineTempChannels : public DefinePage {
  Q_OBJECT
 public:
  CChamberDefineTempChannels(chamber::CChamberDoc& doc, platform::Prompt& prompt, QWidget* parent = nullptr);
  void Load() override;
  bool Accept() override;
  QComboBox* thermocoupleType() const { return type_; }
 private:
  ChannelFlags* enabled_;
  QComboBox* type_;
};

// Data Storage: the data folder, the saving policy and the three annotation lines.
class CChamberDefineData : public DefinePage {
  Q_OBJECT
 public:
  CChamberDefineData(chamber::CChamberDoc& doc, platform::Prompt& prompt, QWidget* parent = nullptr);
  void Load() override;
  bool Accept() override;
  void Browse();
  void CopyFromTestName();
  QLineEdit* folder() const { return folder_; }
  QLineEdit* minutes() const { return minutes_; }
  QCheckBox* every() const { return every_; }
 private:
  QLineEdit* folder_;
  QCheckBox* every_;
  QLineEdit* minutes_;
  QCheckBox* afterSegment_;
  QCheckBox* afterTest_;
  QCheckBox* afterCompression_;
  QCheckBox* overwrite_;
  QCheckBox* promptFolder_;
  std::array<QLineEdit*, 3> notes_{};
};

// Limits: the profile's limits in the units in force.
class CChamberDefineLimits : public DefinePage {
  Q_OBJECT
 public:
  CChamberDefineLimits(chamber::CChamberDoc& doc, platform::Prompt& prompt, QWidget* parent = nullptr);
  void Load() override;
  bool Accept() override;
  QLineEdit* field(int index) const { return fields_[static_cast<std::size_t>(index)]; }
 private:
  // Maximum vibration, maximum temperature, minimum temperature, maximum humidity.
  std::array<QLineEdit*, 4> fields_{};
};

// Discrete Outputs: per segment, a check box for each event output.
class CChamberDefineOuts : public DefinePage {
  Q_OBJECT
 public:
  CChamberDefineOuts(chamber::CChamberDoc& doc, platform::Prompt& prompt, QWidget* parent = nullptr);
  void Load() override;
  bool Accept() override;
  QTableWidget* table() const { return table_; }
 private:
  QTableWidget* table_;
};

// Parameters: the analysis settings, the loop mode, the soak band and the repeat count.
class CChamberDefineParameters : public DefinePage {
  Q_OBJECT
 public:
  CChamberDefineParameters(chamber::CChamberDoc& doc, platform::Prompt& prompt, QWidget* parent = nullptr);
  void Load() override;
  bool Accept() override;
  QComboBox* sampleFrequency() const { return rate_; }
  QComboBox* samples() const { return samples_; }
  QLineEdit* repeat() const { return repeat_; }
  QLineEdit* soakMinus() const { return soakMinus_; }
  QLineEdit* bandHigh() const { return bandHigh_; }
 private:
  QComboBox* rate_;
  QComboBox* samples_;
  QComboBox* averaging_;
  QLineEdit* bandLow_;
  QLineEdit* bandHigh_;
  QLineEdit* beta_;
  QComboBox* fatigue_;
  QComboBox* loopMode_;
  QLineEdit* soakMinus_;
  QLineEdit* soakPlus_;
  QLineEdit* repeat_;
};

// Vibration PID: the PID set of each step and the values of the sets.
class CChamberDefinePid : public DefinePage {
  Q_OBJECT
 public:
  CChamberDefinePid(chamber::CChamberDoc& doc, platform::Prompt& prompt, QWidget* parent = nullptr);
  void Load() override;
  bool Accept() override;
  QTableWidget* steps() const { return steps_; }
 private:
  QTableWidget* steps_;
  // PID #1..#4: proportional, integral, derivative.
  std::array<std::array<QLineEdit*, 3>, 4> values_{};
};

}  // namespace kelvora::ui
