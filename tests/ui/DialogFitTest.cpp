// Every window the menus open fits a laptop's screen at 1.5 times the size, shows its
// title whole and gives each control at least the room it asks for.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <set>

#include "MainWindowFixture.h"
#include "UiWait.h"

namespace kelvora::ui {
namespace {

// A 1280 x 800 screen at a scale factor of 1.5, in the logical pixels the layouts work
// in (scaling multiplies sizes and fonts alike, so the logical layout is the same at
// every factor and only the room the screen offers shrinks).
constexpr QSize kScaledScreen{1280 * 2 / 3, 800 * 2 / 3};
// Beside the title a window manager draws an icon and three buttons.
constexpr int kTitleBarButtons = 110;

// The nearest enclosing widget of type T between `w` and `window`, if any.
template <typename T>
bool Inside(const QWidget* w, const QWidget* window) {
  for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
    if (qobject_cast<const T*>(p)) return true;
  }
  return false;
}

// What a person would find cut in `window` as shown; empty when nothing is.
std::vector<std::string> FitProblems(QWidget* window) {
  std::vector<std::string> problems;
  const std::string name = window->windowTitle().toStdString();
  auto problem = [&](const std::string& what) { problems.push_back(name + ": " + what); };
  const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
  if (least.width() > kScaledScreen.width() || least.height() > kScaledScreen.height()) {
    problem("needs " + std::to_string(least.width()) + " x " + std::to_string(least.height()) +
            ", more than the screen at 1.5 times");
  }
  if (const QScreen* screen = window->screen(); screen && !screen->availableGeometry().contains(window->frameGeometry())) {
    problem("opens at " + std::to_string(window->width()) + " x " + std::to_string(window->height()) +
            ", past the screen's edge");
  }
  QFont titleFont = QApplication::font();
  titleFont.setBold(true);
  const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(window->windowTitle()) + kTitleBarButtons;
  if (window->width() < titleWidth) {
    problem("title needs " + std::to_string(titleWidth) + " pixels, window is " + std::to_string(window->width()));
  }
  const QRect inside = window->rect();
  for (QWidget* w : window->findChildren<QWidget*>()) {
    // A spin box's editor, a tab bar's scroll arrows and the cells of a table are the
    // framework's own parts.
    if (!w->isVisible() || Inside<QAbstractSpinBox>(w, window) || Inside<QTabBar>(w, window) ||
        Inside<QAbstractItemView>(w, window)) {
      continue;
    }
    const bool control = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                         qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QGroupBox*>(w);
    if (!control) continue;
    const QString text = qobject_cast<QLabel*>(w)           ? qobject_cast<QLabel*>(w)->text()
                         : qobject_cast<QAbstractButton*>(w) ? qobject_cast<QAbstractButton*>(w)->text()
                         : qobject_cast<QGroupBox*>(w)       ? qobject_cast<QGroupBox*>(w)->title()
                                                             : w->objectName();
    const std::string what = std::string(w->metaObject()->className()) + " \"" + text.left(40).toStdString() + "\"";
    const QRect where(w->mapTo(window, QPoint(0, 0)), w->size());
    // Scrolled contents may lie outside the window.
    if (!inside.contains(where) && !Inside<QAbstractScrollArea>(w, window)) problem(what + " reaches past the window's edge");
    const QSize wants = w->minimumSizeHint();
    const auto* label = qobject_cast<QLabel*>(w);
    if (label && (label->wordWrap() || label->text().isEmpty())) continue;
    // A pixel or two less is the framework's own rounding, not a cut.
    if (wants.isValid() && (w->width() < wants.width() - 2 || w->height() < wants.height() - 2)) {
      problem(what + " is " + std::to_string(w->width()) + " x " + std::to_string(w->height()) + ", needs " +
              std::to_string(wants.width()) + " x " + std::to_string(wants.height()));
    }
  }
  return problems;
}

class DialogFit : public MainWindow {
 protected:
  // Triggers `command`; the window it opens (modal or not) is checked and closed.
  // Returns false when the command opened no window.
  bool CheckCommand(Command command) {
    const QWidgetList before = QApplication::topLevelWidgets();
    QWidget* checked = nullptr;
    bool done = false;
    auto inspect = [&](QWidget* window) {
      window->activateWindow();
      QCoreApplication::processEvents();
      for (const std::string& p : FitProblems(window)) problems.push_back(p);
      checked = window;
      window->close();
      done = true;
    };
    // A modal window runs its own loop: look from inside it. The timers belong to `scope`,
    // so none outlives this call (they refer to its locals).
    QObject scope;
    std::function<void()> poll;
    poll = [&] {
      if (done) return;
      if (QWidget* modal = QApplication::activeModalWidget()) return inspect(modal);
      QTimer::singleShot(20, &scope, poll);
    };
    QTimer::singleShot(20, &scope, poll);
    frame->command(command)->trigger();
    if (!done) {
      // A window of its own that stays open.
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w != frame && !before.contains(w)) {
          inspect(w);
          break;
        }
      }
      if (!done) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
          if (w->isVisible() && w != frame && w->isActiveWindow()) inspect(w);
        }
      }
    }
    done = true;   // the poll stops
    QCoreApplication::processEvents();
    return checked != nullptr;
  }

  std::vector<std::string> problems;
};

TEST_F(DialogFit, EveryWindowOfTheMenusFitsAtOneAndAHalfTimesTheSize) {
  Start();
  ASSERT_FALSE(frame->mdiArea()->subWindowList().isEmpty());
  frame->mdiArea()->setActiveSubWindow(frame->mdiArea()->subWindowList().front());
  const Command commands[] = {
      Command::Parameters,  Command::RemoteInputs,    Command::ChannelLabels, Command::SystemCalibration,
      Command::TemperatureCalibration, Command::AccelSensitivity, Command::Units,
      Command::GraphColors, Command::GraphSelection,  Command::GraphUpdateTime, Command::PrintOptions,
      Command::PrintGraph,  Command::TestSchedule,    Command::About,         Command::ControllerPid,
      Command::BigDisplay,  Command::CursorWindow,    Command::SectionHeadPassword, Command::EditTest,
  };
  std::vector<std::string> notOpened;
  int opened = 0;
  for (Command c : commands) {
    QAction* action = frame->command(c);
    if (!action || !action->isEnabled()) continue;
    const std::string name = action->text().remove('&').toStdString();
    if (CheckCommand(c)) {
      ++opened;
    } else {
      notOpened.push_back(name);
    }
  }
  EXPECT_TRUE(notOpened.empty()) << "opened no window: " << ::testing::PrintToString(notOpened);
  EXPECT_GE(opened, 15);
  for (const std::string& p : problems) ADD_FAILURE() << p;
}

}  // namespace
}  // namespace kelvora::ui
