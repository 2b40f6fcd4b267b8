// The Discrete Outputs page: one row per segment, one check box per event output.
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "chamber/ChamberDoc.h"
#include "ui/define/DefinePages.h"

namespace kelvora::ui {
namespace {

// Output columns: eventCount held to 1..kAuxChannels, so a count of 0 still shows one output
// column.
int Outputs(const chamber::CChamberDoc& doc) { return std::clamp(doc.eventCount, 1, chamber::kAuxChannels); }

}  // namespace

CChamberDefineOuts::CChamberDefineOuts(chamber::CChamberDoc& doc, platform::Prompt& prompt, QWidget* parent)
    : DefinePage(doc, prompt, parent) {
  table_ = new QTableWidget(this);
  table_->setObjectName("outputs");
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_);
  Load();
}

void CChamberDefineOuts::Load() {
  const int outputs = Outputs(doc_);
  // clear() drops the old items and header labels before the table is rebuilt for the current
  // segment count.
  table_->clear();
  table_->setRowCount(doc_.pointCount);
  table_->setColumnCount(outputs + 1);
  QStringList titles{"Segment"};
  for (int e = 0; e < outputs; ++e) {
    // Each header shows the 1-based output number with the output's label on a second line.
    titles << QString("%1\n%2").arg(e + 1).arg(FromCoreText(chamber::FixedText(doc_.auxLabels[e])));
  }
  table_->setHorizontalHeaderLabels(titles);
  for (int k = 0; k < doc_.pointCount; ++k) {
    auto* text = new QTableWidgetItem(FromCoreText(doc_.SegmentText(k)));
    // Segment text cells are enabled but neither editable nor selectable.
    text->setFlags(Qt::ItemIsEnabled);
    table_->setItem(k, 0, text);
    for (int e = 0; e < outputs; ++e) {
      auto* box = new QTableWidgetItem;
      box->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
      // Output e is bit e of the segment's events word; for example, events 5 checks outputs 1 and
      // 3.
      box->setCheckState((static_cast<std::uint32_t>(doc_.events[k]) >> e) & 1u ? Qt::Checked : Qt::Unchecked);
      table_->setItem(k, e + 1, box);
    }
  }
}

bool CChamberDefineOuts::Accept() {
  const int outputs = Outputs(doc_);
  bool changed = false;
  // Bounded by both the document's segment count and the table's rows, so a table built for fewer
  // segments is read only as far as it goes.
  for (int k = 0; k < doc_.pointCount && k < table_->rowCount(); ++k) {
    // Starts from the stored word, so bits beyond the shown outputs are kept as they were.
    std::uint32_t mask = static_cast<std::uint32_t>(doc_.events[k]);
    for (int e = 0; e < outputs && e + 1 < table_->columnCount(); ++e) {
      const bool on = table_->item(k, e + 1)->checkState() == Qt::Checked;
      mask = on ? mask | (1u << e) : mask & ~(1u << e);
    }
    // Only a word that actually differs counts as a change.
    if (static_cast<std::int32_t>(mask) != doc_.events[k]) {
      doc_.events[k] = static_cast<std::int32_t>(mask);
      changed = true;
    }
  }
  if (changed) {
    // The demand curve is rebuilt before listeners receive profileChanged.
    doc_.BuildDemandCurve();
    doc_.SetModified();
    emit profileChanged();
  }
  return true;
}

}  // namespace kelvora::ui
