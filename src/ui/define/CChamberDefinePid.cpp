// The Vibration PID page: the PID set of each step and the values of PID #1..#4.
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include "chamber/ChamberDoc.h"
#include "platform/Text.h"
#include "ui/define/DefinePages.h"

namespace kelvora::ui {
namespace {

// Only the first four entries of doc_.pidSets are shown and accepted here; a step's pidSet may
// still name a set outside them.
constexpr int kShownSets = 4;
// The index into this array is the term index that Term takes: 0 is P, 1 is I, and 2 is D.
const char* const kTerms[] = {"Proportional", "Integral", "Derivative"};

// It returns a reference, so the same call reads a term in Load and writes one in Accept; any t
// other than 0 or 1 gives D.
float& Term(chamber::PidValues& pid, int t) { return t == 0 ? pid.P : t == 1 ? pid.I : pid.D; }

}  // namespace

CChamberDefinePid::CChamberDefinePid(chamber::CChamberDoc& doc, platform::Prompt& prompt, QWidget* parent)
    : DefinePage(doc, prompt, parent) {
  steps_ = new QTableWidget(this);
  steps_->setObjectName("pidSteps");
  steps_->setColumnCount(2);
  steps_->setHorizontalHeaderLabels({"Step Action", "Select PID"});
  steps_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  steps_->setMinimumHeight(steps_->horizontalHeader()->sizeHint().height() +
                           10 * steps_->verticalHeader()->defaultSectionSize() + 4);   // ten steps in view
  auto* sets = new QGroupBox("PID sets", this);
  auto* grid = new QGridLayout(sets);
  for (int t = 0; t < 3; ++t) grid->addWidget(new QLabel(kTerms[t], sets), 0, t + 1);
  for (int s = 0; s < kShownSets; ++s) {
    grid->addWidget(new QLabel(QString("PID #%1").arg(s + 1), sets), s + 1, 0);
    for (int t = 0; t < 3; ++t) {
      auto* field = new QLineEdit(sets);
      field->setMaximumWidth(90);
      // values_[s][t] has one row per set and one column per term; Load and Accept walk it with
      // the same indices.
      values_[static_cast<std::size_t>(s)][static_cast<std::size_t>(t)] = field;
      grid->addWidget(field, s + 1, t + 1);
    }
  }
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(steps_, 1);
  layout->addWidget(sets, 0, Qt::AlignTop);
  Load();
}

void CChamberDefinePid::Load() {
  // setItem and setCellWidget replace what a row held before, so a reload with the same count
  // rebuilds each row in place.
  steps_->setRowCount(doc_.pointCount);
  for (int k = 0; k < doc_.pointCount; ++k) {
    auto* action = new QTableWidgetItem(FromCoreText(doc_.SegmentText(k)));
    // With only ItemIsEnabled the step text can be neither selected nor edited.
    action->setFlags(Qt::ItemIsEnabled);
    steps_->setItem(k, 0, action);
    auto* choice = new QComboBox(steps_);
    // The text is one-based and the item data is the zero-based set index: "PID #3" carries 2, and
    // Accept stores that data.
    for (int s = 0; s < kShownSets; ++s) choice->addItem(QString("PID #%1").arg(s + 1), s);
    // A set the page does not show (read from a file) stays selectable as it is.
    if (doc_.pidSet[k] < 0 || doc_.pidSet[k] >= kShownSets) {
      // For example, pidSet[k] of 6 adds "PID #7" with data 6, so findData below always finds the
      // step's set.
      choice->addItem(QString("PID #%1").arg(doc_.pidSet[k] + 1), doc_.pidSet[k]);
    }
    choice->setCurrentIndex(choice->findData(doc_.pidSet[k]));
    steps_->setCellWidget(k, 1, choice);
  }
  for (int s = 0; s < kShownSets; ++s) {
    for (int t = 0; t < 3; ++t) {
      // "%g" gives at most six significant digits, so 1.2345678 shows as "1.23457"; Accept
      // compares against this same form.
      const float value = Term(doc_.pidSets[static_cast<std::size_t>(s)], t);
      values_[static_cast<std::size_t>(s)][static_cast<std::size_t>(t)]->setText(
          QString::fromStdString(platform::FormatC("%g", static_cast<double>(value))));
    }
  }
}

bool CChamberDefinePid::Accept() {
  // All twelve values are checked into typed before any is written, so a refused field returns
  // with the document unchanged.
  std::array<chamber::PidValues, kShownSets> typed{};
  for (int s = 0; s < kShownSets; ++s) {
    for (int t = 0; t < 3; ++t) {
      QLineEdit* field = values_[static_cast<std::size_t>(s)][static_cast<std::size_t>(t)];
      // The name, such as "PID #2 Integral", goes into the refusal message, and the range 0 to
      // 9999.9 is inclusive.
      const auto value = NumberIn(field, QString("PID #%1 %2").arg(s + 1).arg(kTerms[t]), 0, 9999.9);
      if (!value) return false;
      const float stored = Term(doc_.pidSets[static_cast<std::size_t>(s)], t);
      // An untouched field keeps its exact stored value.
      const bool same = platform::FormatC("%g", static_cast<double>(stored)) == platform::FormatC("%g", *value);
      Term(typed[static_cast<std::size_t>(s)], t) = same ? stored : static_cast<float>(*value);
    }
  }
  bool changed = false;
  for (int s = 0; s < kShownSets; ++s) {
    // Only the sets that differ are copied, and each one marks the page as changed.
    if (!(doc_.pidSets[static_cast<std::size_t>(s)] == typed[static_cast<std::size_t>(s)])) {
      doc_.pidSets[static_cast<std::size_t>(s)] = typed[static_cast<std::size_t>(s)];
      changed = true;
    }
  }
  // Both bounds are checked, so a row count left over from the last Load never indexes past the
  // document's steps.
  for (int k = 0; k < doc_.pointCount && k < steps_->rowCount(); ++k) {
    // A row without a combo box gives null and is skipped.
    auto* choice = qobject_cast<QComboBox*>(steps_->cellWidget(k, 1));
    if (choice && choice->currentData().toInt() != doc_.pidSet[k]) {
      // currentData is the set index, including an out-of-range one read from a file.
      doc_.pidSet[k] = choice->currentData().toInt();
      changed = true;
    }
  }
  if (changed) {
    // The demand curve is rebuilt and the document marked modified only on a real change; true is
    // returned either way, so the sheet can move on.
    doc_.BuildDemandCurve();
    doc_.SetModified();
  }
  return true;
}

}  // namespace kelvora::ui
