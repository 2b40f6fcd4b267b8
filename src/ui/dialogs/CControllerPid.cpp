/*
 * Edits the controller's PID sets and cascade limits held in the serial driver. The constructor
 * builds a seven-row table and the cascade fields, then fills them from the driver's atomic
 * values. Read raises the driver's read event and starts a timer; CheckReadDone then polls the
 * done event without blocking and refreshes the fields when it is set. Write parses every field,
 * stores the values in the driver and raises its write event. The timer stops when the read
 * completes or the window is hidden.
 */
#include "ui/dialogs/CControllerPid.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

#include "controllers/SerialController.h"
#include "platform/Prompt.h"
#include "platform/Text.h"

namespace kelvora::ui {
namespace {

// Poll period for the done event, so a finished read shows up at most about this long after the
// worker sets it.
constexpr int kReadCheckMs = 100;

QString Number(float value) { return QString::fromStdString(platform::FormatC("%g", static_cast<double>(value))); }

// Rejects what ParseFiniteNumber rejects and any magnitude above float's maximum, so the narrowing
// cast cannot overflow; 1e39, for example, is refused.
std::optional<float> ParseNumber(const QString& text) {
  const auto value = platform::ParseFiniteNumber(text.toStdString());
  if (!value || std::abs(*value) > std::numeric_limits<float>::max()) return std::nullopt;
  return static_cast<float>(*value);
}

}  // namespace

CControllerPid::CControllerPid(controllers::CSerialController& driver, platform::Prompt& prompt, QWidget* parent)
    : QDialog(parent), driver_(driver), prompt_(prompt) {
  setWindowTitle("Controller PID");
  table_ = new QTableWidget(kSets, 3, this);
  table_->setHorizontalHeaderLabels({"Proportional Band", "Reset", "Rate"});
  QStringList rows;
  for (int set = 1; set <= kSets; ++set) rows << QString("Set %1").arg(set);
  table_->setVerticalHeaderLabels(rows);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  cascadeHigh_ = new QLineEdit(this);
  cascadeLow_ = new QLineEdit(this);
  // Shown only for a controller with cascade control.
  auto* cascadeBox = new QWidget(this);
  auto* cascade = new QFormLayout(cascadeBox);
  cascade->setContentsMargins(0, 0, 0, 0);
  cascade->addRow("Cascade High", cascadeHigh_);
  cascade->addRow("Cascade Low", cascadeLow_);
  // The flag is read once here, so the box does not follow a later change; Write reads the flag
  // again.
  cascadeBox->setVisible(driver_.hasCascade.load() != 0);
  status_ = new QLabel(this);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* read = buttons->addButton("Read", QDialogButtonBox::ActionRole);
  QPushButton* write = buttons->addButton("Write", QDialogButtonBox::ActionRole);
  buttons->addButton(QDialogButtonBox::Close);
  connect(read, &QPushButton::clicked, this, &CControllerPid::Read);
  connect(write, &QPushButton::clicked, this, [this] { Write(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_);
  layout->addWidget(cascadeBox);
  layout->addWidget(status_);
  layout->addWidget(buttons);
  resize(460, 400);

  // The timer runs only from Read until the done event or a hide, so an idle window does no
  // polling.
  readTimer_.setInterval(kReadCheckMs);
  connect(&readTimer_, &QTimer::timeout, this, &CControllerPid::CheckReadDone);
  ShowTable();   // what the driver holds now, until a read brings the controller's
}

QString CControllerPid::statusText() const { return status_->text(); }

void CControllerPid::Read() {
  status_->setText("Reading the PID table from the controller...");
  // The worker does the serial work; this thread only looks for the done event afterwards.
  driver_.readPidEvent.Set();
  readTimer_.start();
}

void CControllerPid::CheckReadDone() {
  // A zero wait only tests the event, so the GUI thread never blocks; until the event is set, the
  // timer simply fires again.
  if (!driver_.readPidDoneEvent.Wait(std::chrono::milliseconds(0))) return;
  readTimer_.stop();
  ShowTable();
  status_->setText("Read from the controller.");
  // Emitted after the fields hold the new values, so a listener reading the table sees what was
  // read.
  emit readDone();
}

void CControllerPid::hideEvent(QHideEvent* event) {
  readTimer_.stop();
  QDialog::hideEvent(event);
}

void CControllerPid::ShowTable() {
  for (int set = 0; set < kSets; ++set) {
    const auto i = static_cast<std::size_t>(set);
    const float values[] = {driver_.pidP[i].load(), driver_.pidI[i].load(), driver_.pidD[i].load()};
    // Cells get fresh items on each call, so an edit that has not been written is lost when a read
    // completes.
    for (int column = 0; column < 3; ++column) table_->setItem(set, column, new QTableWidgetItem(Number(values[column])));
  }
  cascadeHigh_->setText(Number(driver_.cascadeHigh.load()));
  cascadeLow_->setText(Number(driver_.cascadeLow.load()));
}

bool CControllerPid::Write() {
  // Everything is checked before anything is handed over: a half-written table would
  // leave the controller with a mixture of old and new sets.
  float values[kSets][3];
  const char* names[] = {"Proportional Band", "Reset", "Rate"};
  for (int set = 0; set < kSets; ++set) {
    for (int column = 0; column < 3; ++column) {
      const QTableWidgetItem* item = table_->item(set, column);
      // A cell with no item reads as empty text, which ParseNumber refuses.
      const auto value = ParseNumber(item ? item->text() : QString());
      if (!value) {
        // The message counts sets from one: set index 2 is reported as Set 3.
        prompt_.Show(platform::FormatC("Set %d, %s: please enter a number.", set + 1, names[column]), "Controller PID",
                     platform::Buttons::Ok, platform::Icon::Error);
        return false;
      }
      values[set][column] = *value;
    }
  }
  // Without cascade control the hidden fields are ignored, and the driver's present limits are
  // written back unchanged.
  std::optional<float> high = driver_.cascadeHigh.load(), low = driver_.cascadeLow.load();
  if (driver_.hasCascade.load() != 0) {
    high = ParseNumber(cascadeHigh_->text());
    low = ParseNumber(cascadeLow_->text());
    if (!high || !low) {
      prompt_.Show("Cascade limits: please enter a number.", "Controller PID", platform::Buttons::Ok,
                   platform::Icon::Error);
      return false;
    }
  }
  // The values are stored before the write event is raised, so the worker woken by it finds the
  // whole new table.
  for (int set = 0; set < kSets; ++set) {
    const auto i = static_cast<std::size_t>(set);
    driver_.pidP[i] = values[set][0];
    driver_.pidI[i] = values[set][1];
    driver_.pidD[i] = values[set][2];
  }
  driver_.cascadeHigh = *high;
  driver_.cascadeLow = *low;
  driver_.writePidEvent.Set();
  status_->setText("Sent to the controller.");
  return true;
}

}  // namespace kelvora::ui
