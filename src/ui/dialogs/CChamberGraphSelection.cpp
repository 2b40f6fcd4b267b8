/*
 * Edits a copy of one graph window's GraphSettings: the constructor fills each control from the
 * settings passed in, and accept reads them back into result_. Only fields with a control here are
 * written; any other field passes through as given. The four axis limits are parsed first, and the
 * first one that is not a finite number stops accept with a message and the focus on that field,
 * leaving result_ and the dialog as they were.
 */
#include "ui/dialogs/CChamberGraphSelection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <optional>

#include "platform/Prompt.h"
#include "platform/Text.h"
#include "ui/graphs/GraphSettingsRecord.h"

namespace kelvora::ui {
namespace {

// Pairs a graph kind with its text; the combo box keeps the kind as item data, so the list order
// is free.
struct KindChoice {
  int kind;
  const char* text;
};

// The kinds a graph window can be set to here (the displacement waveform is reached only
// through reports and saved layouts).
constexpr KindChoice kKinds[] = {
    {kTemperatureGraph, "Temperature vs. Time"}, {kHumidityGraph, "Humidity vs. Time"},
    {kVibrationGraph, "Vibration vs. Time"},     {kFatigueGraph, "Accumulated Fatigue"},
    {kSigmaGraph, "Sigma Profile"},              {kSpectrumGraph, "Spectral Density"},
    {kWaveformGraph, "Vibration Waveform"},      {kVelocityGraph, "Velocity Waveform"},
};

// %g drops trailing zeros, so 10.0 shows as 10 and 0.5 as 0.5.
QString Number(double value) { return QString::fromStdString(platform::FormatC("%g", value)); }

}  // namespace

CChamberGraphSelection::CChamberGraphSelection(const GraphSettings& settings, platform::Prompt& prompt,
                                               QWidget* parent)
    : QDialog(parent), prompt_(prompt), result_(settings) {
  setWindowTitle("Chamber Graph Selection");

  kind_ = new QComboBox(this);
  for (const KindChoice& choice : kKinds) kind_->addItem(choice.text, choice.kind);
  // A kind not in kKinds gives -1 from findData, so the first entry is shown and accept then
  // stores that kind.
  kind_->setCurrentIndex(std::max(0, kind_->findData(settings.kind)));

  color_ = new QRadioButton("Color", this);
  blackAndWhite_ = new QRadioButton("Black and White", this);
  (settings.blackAndWhite ? blackAndWhite_ : color_)->setChecked(true);
  dataAtBottom_ = new QCheckBox("Data at Bottom", this);
  dataAtBottom_->setChecked(settings.dataAtBottom);
  auto* style = new QHBoxLayout;
  style->addWidget(color_);
  style->addWidget(blackAndWhite_);
  style->addStretch();
  style->addWidget(dataAtBottom_);

  auto* traces = new QGroupBox("Traces", this);
  auto* traceGrid = new QGridLayout(traces);
  setPoint_ = new QCheckBox("Setpoint", traces);
  tolerance_ = new QCheckBox("Tolerance", traces);
  abort_ = new QCheckBox("Abort", traces);
  processVariable_ = new QCheckBox("Process Var", traces);
  setPoint_->setChecked(settings.setPoint);
  tolerance_->setChecked(settings.tolerance);
  abort_->setChecked(settings.abort);
  processVariable_->setChecked(settings.processVariable);
  tolerance_->setToolTip("Temperature graphs: the set point plus and minus the deviation of its segment");
  traceGrid->addWidget(setPoint_, 0, 0);
  traceGrid->addWidget(tolerance_, 0, 1);
  traceGrid->addWidget(abort_, 0, 2);
  traceGrid->addWidget(processVariable_, 0, 3);
  for (int c = 0; c < 16; ++c) {
    auto* box = new QCheckBox(QString("Channel %1").arg(c + 1), traces);
    box->setChecked(settings.channels[static_cast<std::size_t>(c)]);
    channels_[static_cast<std::size_t>(c)] = box;
    // Four channels a row under the traces row: Channel 10 (c = 9) sits in row 3, column 1.
    traceGrid->addWidget(box, 1 + c / 4, c % 4);
  }

  auto* axes = new QGroupBox("Axes", this);
  auto* axisGrid = new QGridLayout(axes);
  axisGrid->addWidget(new QLabel("Minimum", axes), 0, 1);
  axisGrid->addWidget(new QLabel("Maximum", axes), 0, 2);
  const double values[] = {settings.xMinimum, settings.xMaximum, settings.yMinimum, settings.yMaximum};
  for (int i = 0; i < 4; ++i) {
    limits_[static_cast<std::size_t>(i)] = new QLineEdit(Number(values[i]), axes);
    // i / 2 picks the X or Y row and i % 2 the minimum or maximum column, matching the order of
    // values here and of limits and names in accept.
    axisGrid->addWidget(limits_[static_cast<std::size_t>(i)], 1 + i / 2, 1 + i % 2);
  }
  logX_ = new QCheckBox("Log", axes);
  logY_ = new QCheckBox("Log", axes);
  logX_->setChecked(settings.logX);
  logY_->setChecked(settings.logY);
  axisGrid->addWidget(new QLabel("X", axes), 1, 0);
  axisGrid->addWidget(new QLabel("Y", axes), 2, 0);
  axisGrid->addWidget(logX_, 1, 3);
  axisGrid->addWidget(logY_, 2, 3);
  axisGrid->addWidget(new QLabel("A maximum not above the minimum follows the data.", axes), 3, 0, 1, 4);

  auto* legend = new QGroupBox("Legend", this);
  auto* legendForm = new QFormLayout(legend);
  for (int line = 0; line < 3; ++line) {
    auto* field = new QLineEdit(QString::fromStdString(platform::Cp1252ToUtf8(settings.legend[static_cast<std::size_t>(line)])), legend);
    // Typed text is held to one character below kGraphLegendField.
    field->setMaxLength(static_cast<int>(kGraphLegendField) - 1);
    legend_[static_cast<std::size_t>(line)] = field;
    legendForm->addRow(QString("Line %1").arg(line + 1), field);
  }

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CChamberGraphSelection::accept);
  // Cancel goes straight to QDialog::reject, leaving result_ as the settings passed in.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* form = new QFormLayout;
  form->addRow("Graph type", kind_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(style);
  layout->addWidget(traces);
  layout->addWidget(axes);
  layout->addWidget(legend);
  layout->addWidget(buttons);
}

void CChamberGraphSelection::accept() {
  // Work on a copy so an early return leaves result_ untouched.
  GraphSettings s = result_;
  double* limits[] = {&s.xMinimum, &s.xMaximum, &s.yMinimum, &s.yMaximum};
  const char* names[] = {"X minimum", "X maximum", "Y minimum", "Y maximum"};
  for (std::size_t i = 0; i < 4; ++i) {
    // The loop stops at the first field that ParseFiniteNumber does not take as a number.
    const auto value = platform::ParseFiniteNumber(limits_[i]->text().toStdString());
    if (!value) {
      prompt_.Show(platform::FormatC("%s: please enter a number.", names[i]), "Chamber Graph Selection",
                   platform::Buttons::Ok, platform::Icon::Error);
      limits_[i]->setFocus();
      return;
    }
    *limits[i] = *value;
  }
  // The current entry's item data, as set from kKinds.
  s.kind = kind_->currentData().toInt();
  s.blackAndWhite = blackAndWhite_->isChecked();
  s.dataAtBottom = dataAtBottom_->isChecked();
  s.setPoint = setPoint_->isChecked();
  s.tolerance = tolerance_->isChecked();
  s.abort = abort_->isChecked();
  s.processVariable = processVariable_->isChecked();
  for (std::size_t c = 0; c < channels_.size(); ++c) s.channels[c] = channels_[c]->isChecked();
  s.logX = logX_->isChecked();
  s.logY = logY_->isChecked();
  for (std::size_t line = 0; line < legend_.size(); ++line) {
    // Legend lines go back to Windows-1252, the form they came in.
    s.legend[line] = platform::Utf8ToCp1252(legend_[line]->text().toStdString());
  }
  // result_ changes only here, after all four limits were read.
  result_ = s;
  QDialog::accept();
}

}  // namespace kelvora::ui
