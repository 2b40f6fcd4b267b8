#pragma once
// Asked at a start when the last run stopped part-way: from which run time to go on.
// The offset is shown and typed as a time ("1:30:00", "2d 3h", "90" minutes); the
// clear-data button starts again from zero.
#include <QDialog>
#include <cstdint>
#include <optional>

class QLineEdit;

namespace kelvora::platform { class Prompt; }

namespace kelvora::ui {

class CChamberStartOffset : public QDialog {
  Q_OBJECT

 public:
  CChamberStartOffset(std::int64_t lastRunSeconds, platform::Prompt& prompt, QWidget* parent = nullptr);

  // The offset chosen, in seconds (valid after the dialog was accepted).
  std::int64_t offsetSeconds() const { return offset_; }

  // Shows the dialog: the offset, or nothing for Cancel. Fits the run engine's
  // askStartOffset hook.
  static std::optional<std::int64_t> Ask(std::int64_t lastRunSeconds, platform::Prompt& prompt,
                                         QWidget* parent = nullptr);

  void accept() override;

 private:
  void ClearData();

  platform::Prompt& prompt_;
  QLineEdit* text_;
  std::int64_t offset_;
};

}  // namespace kelvora::ui
