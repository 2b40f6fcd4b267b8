#pragma once
// "Chamber Graph Selection": what one graph window shows — its kind, colour or black and
// white, the data strip, the set-point, tolerance, abort and process-value traces, the
// sixteen channels, the axis limits with their log boxes, and three legend lines.
#include <QDialog>
#include <array>

#include "ui/graphs/GraphSettings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace kelvora::platform { class Prompt; }

namespace kelvora::ui {

class CChamberGraphSelection : public QDialog {
  Q_OBJECT

 public:
  CChamberGraphSelection(const GraphSettings& settings, platform::Prompt& prompt, QWidget* parent = nullptr);

  // The choices; valid once the dialog was accepted.
  const GraphSettings& settings() const { return result_; }

  // Refuses, with a message, an axis limit that is not a number.
  void accept() override;

  QComboBox* kindBox() const { return kind_; }
  QCheckBox* channelBox(int channel) const { return channels_.at(static_cast<std::size_t>(channel)); }
  QLineEdit* limitField(int index) const { return limits_.at(static_cast<std::size_t>(index)); }  // X min, X max, Y min, Y max
  QCheckBox* logBox(bool y) const { return y ? logY_ : logX_; }
  QLineEdit* legendField(int line) const { return legend_.at(static_cast<std::size_t>(line)); }

 private:
  platform::Prompt& prompt_;
  GraphSettings result_;
  QComboBox* kind_;
  QRadioButton* color_;
  QRadioButton* blackAndWhite_;
  QCheckBox* dataAtBottom_;
  QCheckBox* setPoint_;
  QCheckBox* tolerance_;
  QCheckBox* abort_;
  QCheckBox* processVariable_;
  std::array<QCheckBox*, 16> channels_{};
  std::array<QLineEdit*, 4> limits_{};
  QCheckBox* logX_;
  QCheckBox* logY_;
  std::array<QLineEdit*, 3> legend_{};
};

}  // namespace kelvora::ui
