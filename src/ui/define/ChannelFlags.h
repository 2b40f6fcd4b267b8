#pragma once
// A titled group of one check box per channel, labelled with the channel labels.
#include <QGroupBox>
#include <cstdint>
#include <span>
#include <vector>

class QCheckBox;

namespace kelvora::ui {

class ChannelFlags : public QGroupBox {
  Q_OBJECT
 public:
  ChannelFlags(const QString& title, const QStringList& labels, QWidget* parent = nullptr);
  void Show(std::span<const std::uint8_t> flags);
  // Writes the boxes into `flags`; true when any value differs.
  bool Store(std::span<std::uint8_t> flags) const;
  QCheckBox* box(int channel) const { return boxes_.at(static_cast<std::size_t>(channel)); }
 private:
  std::vector<QCheckBox*> boxes_;
};

}  // namespace kelvora::ui
