// The main frame's part of the vibration-application link: the link over the session
// bus seated in the station, the "Switch to Oscivane" command, and the unit text the
// vibration graphs label their axis with.
#include <QAction>
#include <QMdiSubWindow>
#include <QStyle>
#include <QToolBar>

#include "automation/OscivaneLink.h"
#include "ui/MainFrame.h"
#include "ui/OscivaneBus.h"

namespace kelvora::ui {

void CMainFrame::BuildOscivaneLink() {
  oscivaneBus_ = std::make_unique<OscivaneBus>(QDBusConnection::sessionBus());
  automation::OscivaneLinkContext link;
  link.vendor = ctx_.settings.vendor;
  link.prompt = ctx_.prompt;
  link.connector = oscivaneBus_.get();
  link.document = [this] { return station_->document(); };
  link.raiseOwnWindow = [this] {
    raise();
    activateWindow();
  };
  link.unitChanged = [this](const std::string& unit) {
    graphEnvironment_.vibrationLinkUnit = unit;
    PushGraphEnvironment();
  };
  oscivane_ = std::make_unique<automation::OscivaneLink>(std::move(link));
  station::StationSeats seats = station_->seats();
  seats.vibrationLink = oscivane_.get();
  station_->SetSeats(std::move(seats));

  auto* a = new QAction(style()->standardIcon(QStyle::SP_ArrowUp), "Switch to Oscivane", this);
  a->setToolTip("Switch to Oscivane");
  a->setEnabled(false);   // while Oscivane runs a test
  a->setVisible(oscivane_->Enabled());
  connect(a, &QAction::triggered, this, [this] { oscivane_->ShowOscivane(); });
  actions_[Command::SwitchToOscivane] = a;
  toolBar_->addAction(a);
  if (QWidget* w = toolBar_->widgetForAction(a)) {
    w->setMinimumSize(40, 40);
    w->installEventFilter(this);
  }
}

void CMainFrame::ConnectOscivane() {
  if (!oscivane_->Connected()) oscivane_->Connect();
}

}  // namespace kelvora::ui
