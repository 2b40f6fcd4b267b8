/*
 * These boxes show and collect per-channel on/off flags: one check box per label, and Show and
 * Store copy between the boxes and a byte span, up to the shorter of the two.
 */
#include "ui/define/ChannelFlags.h"

#include <QCheckBox>
#include <QGridLayout>

namespace kelvora::ui {

ChannelFlags::ChannelFlags(const QString& title, const QStringList& labels, QWidget* parent)
    : QGroupBox(title, parent) {
  auto* grid = new QGridLayout(this);
  for (int c = 0; c < labels.size(); ++c) {
    auto* box = new QCheckBox(labels[c], this);
    boxes_.push_back(box);
    // For example, label 10 goes to row 2, column 1; more than sixteen labels add further columns.
    grid->addWidget(box, c % 8, c / 8);   // two columns of eight
  }
}

void ChannelFlags::Show(std::span<const std::uint8_t> flags) {
  for (std::size_t c = 0; c < boxes_.size() && c < flags.size(); ++c) boxes_[c]->setChecked(flags[c] != 0);
}

bool ChannelFlags::Store(std::span<std::uint8_t> flags) const {
  bool changed = false;
  for (std::size_t c = 0; c < boxes_.size() && c < flags.size(); ++c) {
    const std::uint8_t value = boxes_[c]->isChecked() ? 1 : 0;
    // Store writes only 0 or 1, so a stored 2 becomes 1 and counts as a change.
    changed = changed || flags[c] != value;
    flags[c] = value;
  }
  return changed;
}

}  // namespace kelvora::ui
