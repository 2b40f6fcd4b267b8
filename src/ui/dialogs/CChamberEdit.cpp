/*
 * Builds the Manual Edit dialog from a ManualEditState and, on OK, turns its fields into
 * ManualEditAnswers for core_.Apply. Humidity and vibration rows are disabled when the state lacks
 * them, and disabled rows keep the state's values in the answers. accept runs in a fixed order:
 * the dew-point check may stop it, TakeRates clips rates and stores them in the INI file, then
 * setpoints and event bits are gathered, the dialog closes and the answers are applied.
 */
#include "ui/dialogs/CChamberEdit.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "platform/Text.h"

namespace kelvora::ui {
namespace {

constexpr const char* kRows[3] = {"Temperature", "Humidity", "Vibration"};
constexpr const char* kRateKeys[3] = {"TemperatureRate", "HumidityRate", "VibrationRate"};
constexpr int kVisibleEvents = 8;
constexpr int kEventColumns = 2;

// Core text is Windows-1252 and widgets take UTF-8 through QString, so every value crosses these
// two helpers.
QString Q(const std::string& cp1252) { return QString::fromStdString(platform::Cp1252ToUtf8(cp1252)); }
std::string Cp(const QString& text) { return platform::Utf8ToCp1252(text.toStdString()); }

}  // namespace

CChamberEdit::CChamberEdit(ManualEditState state, std::string iniPath, platform::Prompt& prompt,
                           ManualEditCore& core, QWidget* parent)
    : QDialog(parent), state_(std::move(state)), iniPath_(std::move(iniPath)), prompt_(prompt), core_(core) {
  setWindowTitle("Manual Edit");
  auto* layout = new QVBoxLayout(this);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Setpoint", this), 0, 1);
  grid->addWidget(new QLabel("Rate (per minute)", this), 0, 2);
  // The temperature row is always enabled.
  const std::array<bool, 3> enabled{true, state_.hasHumidity, state_.hasVibration};
  for (int q = 0; q < 3; ++q) {
    auto* label = new QLabel(kRows[q], this);
    setPoints_[q] = new QLineEdit(Q(state_.setPoints[q]), this);
    setPoints_[q]->setObjectName(QString(kRows[q]).toLower() + "SetPoint");
    rates_[q] = new QLineEdit(QString::number(state_.rates[q], 'g', 6), this);
    rates_[q]->setObjectName(QString(kRows[q]).toLower() + "Rate");
    for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(setPoints_[q]),
                       static_cast<QWidget*>(rates_[q])}) {
      w->setEnabled(enabled[q]);
    }
    grid->addWidget(label, q + 1, 0);
    grid->addWidget(setPoints_[q], q + 1, 1);
    grid->addWidget(rates_[q], q + 1, 2);
  }
  layout->addLayout(grid);

  // Only as many events as there are labels are shown; a count below zero gives none.
  const int eventCount = std::clamp(state_.eventCount, 0, static_cast<int>(state_.eventLabels.size()));
  if (eventCount > 0) {
    auto* group = new QGroupBox("Events", this);
    auto* groupLayout = new QVBoxLayout(group);
    auto* scroll = new QScrollArea(group);
    auto* inner = new QWidget(scroll);
    auto* boxes = new QGridLayout(inner);
    for (int e = 0; e < eventCount; ++e) {
      QString text = Q(state_.eventLabels[e]);
      if (text.isEmpty()) text = QString("Event %1").arg(e + 1);
      auto* box = new QCheckBox(text, inner);
      box->setObjectName(QString("event%1").arg(e + 1));
      // Bit e of state_.events checks box e; accept packs the boxes back the same way.
      box->setChecked((state_.events >> e) & 1);
      boxes->addWidget(box, e / kEventColumns, e % kEventColumns);
      events_.push_back(box);
    }
    scroll->setWidget(inner);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Eight outputs in view; the scroll bar moves one row, two outputs, at a time.
    const int rowHeight = events_.front()->sizeHint().height() + boxes->verticalSpacing();
    // Four rows of two in view: with rowHeight 22 the area is 88 pixels plus twice the frame width
    // plus 8.
    scroll->setFixedHeight(rowHeight * (kVisibleEvents / kEventColumns) + 2 * scroll->frameWidth() + 8);
    scroll->verticalScrollBar()->setSingleStep(rowHeight);
    groupLayout->addWidget(scroll);
    layout->addWidget(group);
  }

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &CChamberEdit::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CChamberEdit::reject);
}

bool CChamberEdit::DewPointRefused() {
  // No check without a dew mode or humidity; a setpoint text that parses to -299.9 skips it as
  // well.
  if (state_.dewMode == 0 || !state_.hasHumidity) return false;
  const float t = ParseSetPointText(Cp(setPoints_[kManualTemperature]->text()));
  const float rh = ParseSetPointText(Cp(setPoints_[kManualHumidity]->text()));
  if (t == -299.9f || rh == -299.9f) return false;
  // Too close means the temperature is not below the dew point plus dewOffset.
  if (!(t < core_.DewPoint(t, rh) + state_.dewOffset)) return false;
  prompt_.Show("This temperature and humidity combination is too close to the dew point", "Error",
               platform::Buttons::Ok, platform::Icon::Error);
  // Modes 2 and 3 keep the dialog open; any other nonzero mode only warns and lets OK go on.
  return state_.dewMode == 2 || state_.dewMode == 3;
}

void CChamberEdit::TakeRates() {
  const platform::IniFile ini(iniPath_);
  for (int q = 0; q < 3; ++q) {
    answers_.rates[q] = state_.rates[q];
    if (!rates_[q]->isEnabled()) continue;
    double rate = platform::ParseDoubleLikeAtof(Cp(rates_[q]->text()));
    // The comparison comes before clipping, so an unchanged rate is neither clipped nor written to
    // the INI file, even above its limit.
    if (rate == state_.rates[q]) continue;
    // A limit of 0 or less means none; a limit of 5 turns a typed 7.25 into 5, shown and saved as
    // 5.0.
    if (state_.rateLimits[q] > 0.0 && rate > state_.rateLimits[q]) {
      rate = state_.rateLimits[q];
      rates_[q]->setText(QString::fromStdString(platform::FormatC("%.1f", rate)));
    }
    answers_.rates[q] = rate;
    ini.WriteString("Manual Edit", kRateKeys[q], Cp(rates_[q]->text()));
  }
}

void CChamberEdit::accept() {
  if (DewPointRefused()) return;
  TakeRates();
  for (int q = 0; q < 3; ++q) {
    answers_.setPoints[q] = Cp(setPoints_[q]->text());
    answers_.changed[q] = setPoints_[q]->isEnabled() && answers_.setPoints[q] != state_.setPoints[q];
  }
  int events = 0;
  for (std::size_t e = 0; e < events_.size(); ++e) {
    // Box e sets bit e: events 1 and 3 (e = 0 and 2) give 5.
    if (events_[e]->isChecked()) events |= 1 << e;
  }
  answers_.events = events;
  QDialog::accept();
  core_.Apply(answers_);
}

}  // namespace kelvora::ui
