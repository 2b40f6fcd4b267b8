/*
 * Builds the chamber dock: a grid of run buttons whose clicks are re-emitted as the widget's own
 * signals, a state banner, stop text, elapsed and remaining time, set point and process value
 * rows, and dew-point and communication indicators, all in a vertically scrolling body. The owner
 * calls Refresh with the document and an optional engine. Refresh redoes the banner and button
 * states only when the run state changes, and updates the other labels through SetIfChanged.
 * ShowCommunication is driven separately and touches only the communication label.
 */
#include "ui/ChamberControlBar.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "chamber/ChamberDoc.h"
#include "chamber/RunEngine.h"
#include "config/Units.h"
#include "platform/Text.h"
#include "ui/WindowFit.h"

namespace kelvora::ui {
namespace {

// Shows one decimal, or "OFF" for a value chamber::IsOff reports; for example, 23.456 shows as
// "23.5".
QString Value(float v) {
  return chamber::IsOff(v) ? QString("OFF") : QString::fromStdString(platform::FormatC("%.1f", v));
}

// Unit names are Windows-1252 bytes and are converted to UTF-8 before Qt sees them.
QString Unit(const config::UnitFactors& units, config::Quantity q) {
  return QString::fromStdString(platform::Cp1252ToUtf8(units.Name(q)));
}

// Skips setText when the text is unchanged, so repeated Refresh calls with the same values leave
// the label alone.
void SetIfChanged(QLabel* label, const QString& text) {
  if (label->text() != text) label->setText(text);
}

// Makes a value label three points larger than the default and bold, right-aligned with a 70-pixel
// minimum width so the columns line up. It reads "--" until a Refresh with a document fills it.
QLabel* Big(QWidget* parent) {
  auto* l = new QLabel("--", parent);
  QFont f = l->font();
  f.setPointSize(f.pointSize() + 3);
  f.setBold(true);
  l->setFont(f);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  l->setMinimumWidth(70);
  return l;
}

}  // namespace

CChamberControlButtons::CChamberControlButtons(QWidget* parent) : QDockWidget("Chamber", parent) {
  setObjectName("ChamberControlBar");
  setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);

  // The owner connects to this widget's signals of the same names, or reaches the buttons through
  // the accessors.
  run_ = new QPushButton(style()->standardIcon(QStyle::SP_MediaPlay), "Run", body);
  stop_ = new QPushButton(style()->standardIcon(QStyle::SP_MediaStop), "Stop", body);
  advance_ = new QPushButton(style()->standardIcon(QStyle::SP_MediaSkipForward), "Advance", body);
  resetData_ = new QPushButton("Reset Data", body);
  manualEdit_ = new QPushButton("Manual Edit", body);
  auto* buttons = new QGridLayout;
  buttons->addWidget(run_, 0, 0);
  buttons->addWidget(stop_, 0, 1);
  buttons->addWidget(advance_, 1, 0);
  buttons->addWidget(resetData_, 1, 1);
  // Manual Edit spans both columns of the third row.
  buttons->addWidget(manualEdit_, 2, 0, 1, 2);
  layout->addLayout(buttons);
  connect(run_, &QPushButton::clicked, this, &CChamberControlButtons::runClicked);
  connect(stop_, &QPushButton::clicked, this, &CChamberControlButtons::stopClicked);
  connect(advance_, &QPushButton::clicked, this, &CChamberControlButtons::advanceClicked);
  connect(resetData_, &QPushButton::clicked, this, &CChamberControlButtons::resetDataClicked);
  connect(manualEdit_, &QPushButton::clicked, this, &CChamberControlButtons::manualEditClicked);

  state_ = new QLabel(body);
  state_->setAlignment(Qt::AlignCenter);
  state_->setAutoFillBackground(true);
  layout->addWidget(state_);
  stopText_ = new QLabel(body);
  stopText_->setWordWrap(true);
  stopText_->setFrameShape(QFrame::StyledPanel);
  // The minimum height keeps the stop text box from collapsing while it is empty.
  stopText_->setMinimumHeight(36);
  layout->addWidget(stopText_);

  auto* times = new QGroupBox("Time", body);
  auto* tg = new QGridLayout(times);
  elapsed_ = new QLabel("0:00:00", times);
  remaining_ = new QLabel("0:00:00", times);
  tg->addWidget(new QLabel("Elapsed", times), 0, 0);
  tg->addWidget(elapsed_, 0, 1, Qt::AlignRight);
  tg->addWidget(new QLabel("Remaining", times), 1, 0);
  tg->addWidget(remaining_, 1, 1, Qt::AlignRight);
  layout->addWidget(times);

  auto* values = new QGroupBox("Chamber", body);
  auto* vg = new QGridLayout(values);
  vg->addWidget(new QLabel("SetPoint", values), 0, 1, Qt::AlignRight);
  vg->addWidget(new QLabel("Process Var", values), 0, 2, Qt::AlignRight);
  // Fills grid row r with name, set point, process value and unit, and writes the new labels into
  // the referenced members. It returns all four widgets so a whole row can be disabled or hidden
  // together.
  auto row = [&](int r, const QString& name, QLabel*& sp, QLabel*& pv, QLabel*& unit) {
    auto* n = new QLabel(name, values);
    sp = Big(values);
    pv = Big(values);
    unit = new QLabel(values);
    vg->addWidget(n, r, 0);
    vg->addWidget(sp, r, 1);
    vg->addWidget(pv, r, 2);
    vg->addWidget(unit, r, 3);
    return QList<QWidget*>{n, sp, pv, unit};
  };
  // The temperature row's widget list is dropped because Refresh never disables or hides that row.
  row(1, "Temperature", tempSP_, tempPV_, tempUnit_);
  humidityRow_ = row(2, "Humidity", humiditySP_, humidityPV_, humidityUnit_);
  vibrationRow_ = row(3, "Vibration", vibrationSP_, vibrationPV_, vibrationUnit_);
  layout->addWidget(values);

  dew_ = new QLabel("Dew Point", body);
  dew_->setAlignment(Qt::AlignCenter);
  dew_->setFrameShape(QFrame::StyledPanel);
  dew_->setToolTip("On when the chamber is too close to its dew point");
  layout->addWidget(dew_);
  comm_ = new QLabel(body);
  comm_->setAlignment(Qt::AlignCenter);
  comm_->setFrameShape(QFrame::StyledPanel);
  comm_->setToolTip("The controller's communication state and error count");
  layout->addWidget(comm_);
  layout->addStretch(1);
  // A window shorter than the bar (a laptop at 1.5 times the size) scrolls it rather than
  // squeezing the boxes into each other; it is never narrower than its widest row.
  setWidget(VerticallyScrollable(body));
  // Tool tips start on; the owner can switch them off later.
  SetToolTipsEnabled(true);
}

void CChamberControlButtons::SetToolTipsEnabled(bool on) {
  // An empty QString removes a button's tool tip.
  run_->setToolTip(on ? "Run Test (F9)" : QString());
  stop_->setToolTip(on ? "Stop Test (F10)" : QString());
  advance_->setToolTip(on ? "Advance to next segment (F11)" : QString());
  resetData_->setToolTip(on ? "Clear the recorded data" : QString());
  manualEdit_->setToolTip(on ? "Change the set points by hand" : QString());
}

// Rounds the minutes to whole seconds and clamps negatives to zero. For example, 1500.5 minutes is
// 90030 seconds, which is 1 day, 1 hour, 0 minutes and 30 seconds, giving "1 Days 1:00:30". Hours
// are not padded; minutes and seconds are padded to two digits.
QString CChamberControlButtons::DurationText(double minutes) {
  const long long total = std::max(0LL, static_cast<long long>(std::llround(minutes * 60.0)));
  const long long days = total / 86400, h = (total / 3600) % 24, m = (total / 60) % 60, s = total % 60;
  const QString hms = QString("%1:%2:%3").arg(h).arg(m, 2, 10, QChar('0')).arg(s, 2, 10, QChar('0'));
  return days > 0 ? QString("%1 Days %2").arg(days).arg(hms) : hms;
}

QString CChamberControlButtons::stopText() const { return stopText_->text(); }
QString CChamberControlButtons::elapsedText() const { return elapsed_->text(); }

void CChamberControlButtons::Refresh(const chamber::CChamberDoc* doc, const chamber::RunEngine* engine,
                                     const config::UnitFactors& units, bool hasHumidity, bool hasVibration) {
  // With no engine the bar reads as stopped.
  const bool running = engine && engine->IsRunning();
  // shownRunning_ starts at -1, so the first Refresh always sets the banner and the buttons; after
  // that they change only when the run state flips.
  if (shownRunning_ != static_cast<int>(running)) {
    shownRunning_ = running;
    state_->setText(running ? "RUNNING" : "STOPPED");
    state_->setStyleSheet(running ? "background:#2e7d32;color:white;font-weight:bold;"
                                  : "background:#9e9e9e;color:white;font-weight:bold;");
    run_->setEnabled(!running);
    stop_->setEnabled(running);
    // Run is enabled only while stopped, Stop and Advance only while running.
    advance_->setEnabled(running);
  }
  // The humidity row stays visible but greyed out, while the vibration row is hidden outright.
  // Both are applied before the null-document return, so they take effect even with no document.
  for (QWidget* w : humidityRow_) w->setEnabled(hasHumidity);
  for (QWidget* w : vibrationRow_) w->setVisible(hasVibration);
  // With no document, the times, values and units keep their previous text.
  if (!doc) return;
  SetIfChanged(stopText_, QString::fromStdString(platform::Cp1252ToUtf8(doc->stopText)));
  SetIfChanged(elapsed_, DurationText(doc->elapsedMinutes));
  // Remaining goes negative once elapsed passes total, and DurationText shows that as 0:00:00.
  SetIfChanged(remaining_, DurationText(doc->totalMinutes - doc->elapsedMinutes));
  // Control loop 1 picks lastTemp[0], otherwise lastTemp[1], the same choice BigDisplayValue makes
  // for the controller.
  const float tempPV = doc->controlLoop == 1 ? doc->lastTemp[0] : doc->lastTemp[1];
  SetIfChanged(tempPV_, Value(tempPV));
  SetIfChanged(humidityPV_, Value(doc->lastHumidity[0]));
  SetIfChanged(vibrationPV_, Value(doc->lastVibController));
  // Without an engine the set-point labels keep their last text; they do not fall back to the
  // demand curve.
  if (engine) {
    SetIfChanged(tempSP_, Value(engine->currentTempSP()));
    SetIfChanged(humiditySP_, Value(engine->currentHumiditySP()));
    SetIfChanged(vibrationSP_, Value(engine->currentVibrationSP()));
  }
  SetIfChanged(tempUnit_, Unit(units, config::Quantity::Temperature));
  SetIfChanged(humidityUnit_, Unit(units, config::Quantity::Humidity));
  SetIfChanged(vibrationUnit_, Unit(units, config::Quantity::Acceleration));
  // The dew indicator is off without an engine. Its style sheet is reapplied only when it differs.
  const bool dew = engine && engine->dewWarning();
  const QString dewStyle = dew ? "background:#c62828;color:white;font-weight:bold;" : "color:#9e9e9e;";
  if (dew_->styleSheet() != dewStyle) dew_->setStyleSheet(dewStyle);
}

// Only this method sets the communication label. An empty style sheet clears the alarm look once
// the problem goes.
void CChamberControlButtons::ShowCommunication(const QString& text, bool problem) {
  SetIfChanged(comm_, text);
  const QString style = problem ? "background:#c62828;color:white;font-weight:bold;" : QString();
  if (comm_->styleSheet() != style) comm_->setStyleSheet(style);
}

QString CChamberControlButtons::communicationText() const { return comm_->text(); }

}  // namespace kelvora::ui
