#pragma once
// The "Channel Labels" page: the names of the temperature, humidity and vibration
// channels and of the event outputs ([Labels] "Temp%d", "Hum%d", "Vib%d", "Aux%d").
#include <functional>
#include <string>
#include <vector>

#include "chamber/ChannelLabels.h"
#include "ui/config/ConfigPage.h"

class QLineEdit;

namespace kelvora::platform { class Prompt; }

namespace kelvora::ui {

class CChannelLabels : public ConfigPage {
  Q_OBJECT

 public:
  CChannelLabels(std::string iniPath, platform::Prompt& prompt,
                 std::function<void(const chamber::ChannelLabels&)> applied, QWidget* parent = nullptr);

  bool changed() const override { return changed_; }
  PageGuard guard() const override { return PageGuard::ShiftHead; }
  bool Apply() override;

  // The field of channel `channel` (1-based) of a group.
  QLineEdit* field(chamber::LabelGroup group, int channel) const;

 private:
  struct Field {
    chamber::LabelGroup group;
    int channel;
    QLineEdit* edit;
  };
  QWidget* Group(const QString& title, chamber::LabelGroup group, int count, int columns);

  std::string iniPath_;
  platform::Prompt& prompt_;
  std::function<void(const chamber::ChannelLabels&)> applied_;
  std::vector<Field> fields_;
  bool changed_ = false;
};

}  // namespace kelvora::ui
