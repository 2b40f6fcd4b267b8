#pragma once
// Windows that fit the screen they open on, at any scaling: pages that scroll when the
// screen is smaller than they are, a first size no larger than the screen, and a width
// that leaves the title whole.
#include <QSize>

class QScrollArea;
class QWidget;

namespace kelvora::ui {

// `page` inside a frameless scroll area that asks for the page's whole size but can be
// made smaller (scroll bars then appear); the area owns the page.
QScrollArea* ScrollablePage(QWidget* page);

// `body` in a frameless area that scrolls up and down when it is shorter than `body`,
// and is never narrower than `body` can be (a bar docked beside the graphs).
QScrollArea* VerticallyScrollable(QWidget* body);

// Sizes a top-level window to `wanted`, but no larger than most of the screen it is on
// (or will open on, beside `anchor`).
void ResizeWithinScreen(QWidget& window, QSize wanted, const QWidget* anchor = nullptr);

// Sizes a top-level window to its size hint, but no larger than most of the screen it is
// on (or will open on, beside `anchor`).
void FitToScreen(QWidget& window, const QWidget* anchor = nullptr);

// Makes the window at least wide enough for its title beside the title bar's buttons.
void KeepTitleWhole(QWidget& window);

}  // namespace kelvora::ui
