// The Parameters page: analysis settings, loop mode, soak band and repeat count.
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "chamber/ChamberDoc.h"
#include "chamber/VibrationRecompute.h"
#include "platform/Text.h"
#include "ui/define/DefinePages.h"

namespace kelvora::ui {
namespace {

// Block lengths offered; a stored length missing from this list is shown and saved as
// kDefaultBlockLength, 4096.
constexpr int kBlockLengths[] = {2048, 4096, 8192, 16384, 32768, 65536};
constexpr int kDefaultBlockLength = 4096;

// Formats one double through FormatC with a printf-style format.
QString Format(const char* format, double value) { return QString::fromStdString(platform::FormatC(format, value)); }

// Selects the item whose value is `value`; a stored value the list does not offer is
// added, so opening and accepting the page never changes it unasked.
void SelectOrAdd(QComboBox* combo, double value, const QString& text) {
  for (int i = 0; i < combo->count(); ++i) {
    // Matches within 0.5, so a stored rate of 5120.3 selects the 5120 item.
    if (std::fabs(combo->itemData(i).toDouble() - value) < 0.5) {
      combo->setCurrentIndex(i);
      return;
    }
  }
  // The added item keeps value as its data, so accepting stores the same value back.
  combo->addItem(text, value);
  combo->setCurrentIndex(combo->count() - 1);
}

QLineEdit* Field(QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setMaximumWidth(120);
  return field;
}

}  // namespace

CChamberDefineParameters::CChamberDefineParameters(chamber::CChamberDoc& doc, platform::Prompt& prompt,
                                                   QWidget* parent)
    : DefinePage(doc, prompt, parent) {
  rate_ = new QComboBox(this);
  samples_ = new QComboBox(this);
  averaging_ = new QComboBox(this);
  fatigue_ = new QComboBox(this);
  loopMode_ = new QComboBox(this);
  bandLow_ = Field(this);
  bandHigh_ = Field(this);
  beta_ = Field(this);
  soakMinus_ = Field(this);
  soakPlus_ = Field(this);
  repeat_ = Field(this);
  auto* vibration = new QGroupBox("Vibration analysis", this);
  auto* left = new QFormLayout(vibration);
  left->addRow("Sample frequency", rate_);
  left->addRow("Number of Samples", samples_);
  left->addRow("PSD Sample Averaging (%)", averaging_);
  left->addRow("Minimum Vibration Frequency", bandLow_);
  left->addRow("Maximum Vibration Frequency", bandHigh_);
  left->addRow("Material Beta", beta_);
  left->addRow("Calculate Fatigue Using", fatigue_);
  auto* chamber = new QGroupBox("Chamber", this);
  auto* right = new QFormLayout(chamber);
  right->addRow("Temperature Loop Mode", loopMode_);
  right->addRow("Guar Soak -Window", soakMinus_);
  right->addRow("Guar Soak +Window", soakPlus_);
  right->addRow("Times to repeat the sequence", repeat_);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(vibration, 0, Qt::AlignTop);
  layout->addWidget(chamber, 0, Qt::AlignTop);
  layout->addStretch();
  Load();
}

void CChamberDefineParameters::Load() {
  rate_->clear();
  // Rates are 51200 divided by 10 down to 1, rounded: 5120, 5689, 6400, and so on up to 51200.
  for (int divisor = 10; divisor >= 1; --divisor) {
    const double rate = std::round(51200.0 / divisor);
    rate_->addItem(Format("%.0f", rate), rate);
  }
  SelectOrAdd(rate_, doc_.sampleRate, Format("%.0f", doc_.sampleRate));
  samples_->clear();
  for (int n : kBlockLengths) samples_->addItem(QString::number(n), n);
  const bool offered = std::find(std::begin(kBlockLengths), std::end(kBlockLengths), doc_.blockLength) !=
                       std::end(kBlockLengths);
  // Unlike rate and averaging, an unlisted block length is not added to the list; the default item
  // is selected in its place.
  samples_->setCurrentIndex(samples_->findData(offered ? doc_.blockLength : kDefaultBlockLength));
  averaging_->clear();
  // Averaging percentages run from 0 to 90 in steps of 10.
  for (int a = 0; a <= 90; a += 10) averaging_->addItem(QString::asprintf("%d", a), a);
  SelectOrAdd(averaging_, doc_.psdAveraging, QString::asprintf("%d", doc_.psdAveraging));
  // Band edges show as whole numbers; Accept compares with the same format.
  bandLow_->setText(Format("%1.0f", doc_.bandLow));
  bandHigh_->setText(Format("%1.0f", doc_.bandHigh));
  beta_->setText(Format("%g", doc_.fatigueExponent));
  fatigue_->clear();
  fatigue_->addItem("Accel", 0);
  fatigue_->addItem("Velocity", 1);
  // Any option other than 1 shows as Accel and is saved as 0.
  fatigue_->setCurrentIndex(doc_.fatigueOption == 1 ? 1 : 0);
  loopMode_->clear();
  loopMode_->addItem("Single Loop", 0);
  loopMode_->addItem("Cascaded", 1);
  // Any nonzero loop mode shows as Cascaded and is saved as 1.
  loopMode_->setCurrentIndex(doc_.controlLoop == 0 ? 0 : 1);
  soakMinus_->setText(Format("%g", doc_.soakWindowMinus));
  soakPlus_->setText(Format("%g", doc_.soakWindowPlus));
  repeat_->setText(QString::number(doc_.repeatCount));
}

bool CChamberDefineParameters::Accept() {
  // Every field is checked before the document is touched; the first refusal ends Accept with
  // nothing changed.
  const auto low = NumberIn(bandLow_, "Minimum Vibration Frequency", 0, 1e9);
  if (!low) return false;
  const auto high = NumberIn(bandHigh_, "Maximum Vibration Frequency", 0, 1e9);
  if (!high) return false;
  const auto beta = NumberIn(beta_, "Material Beta", 1e-20, 20);
  if (!beta) return false;
  const auto minus = NumberIn(soakMinus_, "Guar Soak -Window", 0, 100);
  if (!minus) return false;
  const auto plus = NumberIn(soakPlus_, "Guar Soak +Window", 0, 100);
  if (!plus) return false;
  const auto repeat = WholeNumberIn(repeat_, "Times to repeat the sequence", 1, 99);
  if (!repeat) return false;

  // Snapshot of the profile part of the document, compared after the edits to decide whether
  // anything changed.
  const chamber::ChamberProfile before = doc_;
  doc_.sampleRate = static_cast<float>(rate_->currentData().toDouble());
  doc_.blockLength = samples_->currentData().toInt();
  // Spectrum length is kept at half the block length, e.g. 8192 gives 4096.
  doc_.spectrumLength = doc_.blockLength / 2;
  doc_.psdAveraging = averaging_->currentData().toInt();
  // An unchanged field keeps its exact stored value, not the value of its shown text.
  auto typed = [](float stored, double entered, const char* format) {
    // Example: a stored band edge of 99.6 shows as "100", and accepting 100 keeps 99.6; typing 101
    // stores 101.
    return platform::FormatC(format, static_cast<double>(stored)) == platform::FormatC(format, entered)
               ? stored
               : static_cast<float>(entered);
  };
  doc_.bandLow = typed(doc_.bandLow, *low, "%1.0f");
  doc_.bandHigh = typed(doc_.bandHigh, *high, "%1.0f");
  doc_.fatigueExponent = typed(doc_.fatigueExponent, *beta, "%g");
  doc_.fatigueOption = static_cast<std::uint8_t>(fatigue_->currentData().toInt());
  doc_.controlLoop = loopMode_->currentData().toInt();
  doc_.soakWindowMinus = typed(doc_.soakWindowMinus, *minus, "%g");
  doc_.soakWindowPlus = typed(doc_.soakWindowPlus, *plus, "%g");
  doc_.repeatCount = *repeat;
  // The limits run after the edits, so the comparison below sees any value they adjusted.
  chamber::ApplyAnalysisLimits(doc_);
  // Compared as ChamberProfile, the same type as the snapshot, so only profile fields count.
  if (!(static_cast<const chamber::ChamberProfile&>(doc_) == before)) {
    // The curve is rebuilt, the document marked and listeners told only when the profile really
    // changed; Load then reshows every field.
    doc_.BuildDemandCurve();
    doc_.SetModified();
    emit profileChanged();
    Load();   // the limits may have moved the band
  }
  return true;
}

}  // namespace kelvora::ui
