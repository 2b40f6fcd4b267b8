#pragma once
// The status bar's security-level pane, 100 pixels wide: "Operator" black on green,
// "Shift Head" black on yellow, "Section Head" white on red, empty with security off.
#include <QColor>
#include <QWidget>
#include <optional>

namespace kelvora::security { class Security; }

namespace kelvora::ui {

struct LevelPaneColours {
  QColor background;
  QColor text;
};

class SecurityLevelPane : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 100;

  explicit SecurityLevelPane(QWidget* parent = nullptr);

  // nullopt for security off (and any value that is not a level).
  static std::optional<LevelPaneColours> ColoursFor(int level);

  int level() const { return level_; }
  void setLevel(int level);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int level_ = -1;
};

// Shows `security`'s level in `pane` now and after every change. It takes the core's
// one level listener; the pane may be destroyed before `security`.
void FollowSecurityLevel(security::Security& security, SecurityLevelPane* pane);

}  // namespace kelvora::ui
