/*
 * MeasurementDeviceStatusText turns a device state into one line of text. The bar is a ChannelBar
 * for accelerometer channels 0 to 3 in one column. Below the readouts it adds a group box with
 * that line, the "received / missed" counts of each task, and an I/O Check button whose click is
 * passed on as ioCheckClicked. ShowDevice sets a label or tooltip only when its text changed.
 */
#include "ui/bars/CRepShockControlButtons.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvora::ui {
namespace {

void SetIfChanged(QLabel* label, const QString& text) {
  if (label->text() != text) label->setText(text);
}

// Received 120 and missed 3 give "120 / 3".
QString Counts(const daq::TaskCounters& c) { return QString("%1 / %2").arg(c.received).arg(c.missed); }

}  // namespace

// Checked in order: absent, not yet configured, then the tasks running; both tasks give "Vibration
// and temperature running", and only temperature gives "Temperature running".
std::string MeasurementDeviceStatusText(const MeasurementDeviceState& state) {
  if (!state.present) return "No measurement device";
  if (!state.configured) return "Configuring...";
  std::string running;
  if (state.vibration.running) running = "Vibration";
  if (state.temperature.running) running += running.empty() ? "Temperature" : " and temperature";
  return running.empty() ? "No task running" : running + " running";
}

CRepShockControlButtons::CRepShockControlButtons(QWidget* parent)
    : ChannelBar("RepShock", ChannelQuantity::Acceleration, 0, kChannels, 1, parent) {
  auto* device = new QGroupBox("Measurement Device", this);
  auto* grid = new QGridLayout(device);
  grid->setContentsMargins(6, 4, 6, 4);
  status_ = new QLabel(device);
  status_->setObjectName("deviceStatus");
  status_->setFrameShape(QFrame::StyledPanel);
  status_->setAlignment(Qt::AlignCenter);
  grid->addWidget(status_, 0, 0, 1, 2);
  grid->addWidget(new QLabel("Vibration blocks", device), 1, 0);
  vibrationCounts_ = new QLabel(device);
  vibrationCounts_->setObjectName("vibrationBlocks");
  grid->addWidget(vibrationCounts_, 1, 1, Qt::AlignRight);
  grid->addWidget(new QLabel("Temperature blocks", device), 2, 0);
  temperatureCounts_ = new QLabel(device);
  temperatureCounts_->setObjectName("temperatureBlocks");
  grid->addWidget(temperatureCounts_, 2, 1, Qt::AlignRight);
  ioCheck_ = new QPushButton("I/O Check...", device);
  ioCheck_->setObjectName("ioCheck");
  grid->addWidget(ioCheck_, 3, 0, 1, 2);
  for (QLabel* counts : {vibrationCounts_, temperatureCounts_}) {
    counts->setToolTip("Blocks received / blocks missed");
  }
  // Keeps the box at its own size rather than stretching with the dock.
  device->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
  bodyLayout()->addWidget(device);
  connect(ioCheck_, &QPushButton::clicked, this, &CRepShockControlButtons::ioCheckClicked);
  // A default-constructed state, so the labels have text before the first update.
  ShowDevice({});
}

void CRepShockControlButtons::ShowDevice(const MeasurementDeviceState& state) {
  SetIfChanged(status_, QString::fromStdString(MeasurementDeviceStatusText(state)));
  // The tooltip names the back end only when one is known.
  const QString tip = state.backend.empty() ? QString() : "Back end: " + QString::fromStdString(state.backend);
  if (status_->toolTip() != tip) status_->setToolTip(tip);
  // The counts show "--" while there is no device.
  SetIfChanged(vibrationCounts_, state.present ? Counts(state.vibration) : QString("--"));
  SetIfChanged(temperatureCounts_, state.present ? Counts(state.temperature) : QString("--"));
}

QString CRepShockControlButtons::statusText() const { return status_->text(); }
QString CRepShockControlButtons::vibrationCountText() const { return vibrationCounts_->text(); }
QString CRepShockControlButtons::temperatureCountText() const { return temperatureCounts_->text(); }

}  // namespace kelvora::ui
