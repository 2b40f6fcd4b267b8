/*
 * A non-modal table of 16 channels, showing each channel's label and its cold-junction value.
 * Refresh pulls values and labels from the Source callbacks on every timer tick and on the Refresh
 * button. Each finite Celsius value is converted to the shown unit with two decimals, and any
 * other value is shown as "--". SetUnits renames the value column's header and refreshes. The
 * accessors read back the text of cells, status and header.
 */
#include "ui/bars/CColdJunctionValues.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "platform/Text.h"

namespace kelvora::ui {
namespace {

enum Column { kLabelColumn, kValueColumn, kColumns };

// Creates a cell on first use, selectable but not editable, and sets its text only when it
// changed, so the table is not touched on every tick.
void SetCell(QTableWidget* table, int row, int column, const QString& text) {
  QTableWidgetItem* item = table->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (column == kValueColumn) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table->setItem(row, column, item);
  }
  if (item->text() != text) item->setText(text);
}

}  // namespace

CColdJunctionValues::CColdJunctionValues(Source source, config::UnitFactors units, QWidget* parent)
    : QDialog(parent), source_(std::move(source)), units_(std::move(units)) {
  setWindowTitle("Cold-Junction Values");
  setModal(false);
  table_ = new QTableWidget(kChannels, kColumns, this);
  table_->setObjectName("coldJunctionValues");
  QStringList rows;
  for (int i = 1; i <= kChannels; ++i) rows << QString("Ch %1").arg(i);
  table_->setVerticalHeaderLabels(rows);
  table_->horizontalHeader()->setSectionResizeMode(kLabelColumn, QHeaderView::Stretch);
  table_->horizontalHeader()->setSectionResizeMode(kValueColumn, QHeaderView::ResizeToContents);
  // Rows are the font height plus 6 pixels.
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
  status_ = new QLabel(this);
  status_->setObjectName("status");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  QPushButton* refresh = buttons->addButton("&Refresh", QDialogButtonBox::ActionRole);
  connect(refresh, &QPushButton::clicked, this, &CColdJunctionValues::Refresh);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_, 1);
  layout->addWidget(status_);
  layout->addWidget(buttons);
  // Sixteen rows plus the header row, plus 110 pixels for the status and buttons; with 14-pixel
  // text, rows are 20 and the height is 20 × 17 + 110 = 450.
  resize(360, table_->verticalHeader()->defaultSectionSize() * (kChannels + 1) + 110);

  connect(&timer_, &QTimer::timeout, this, &CColdJunctionValues::Refresh);
  timer_.start(kRefreshMs);
  // Comes last because it sets the headers and calls Refresh, which needs both the table and the
  // status label.
  SetUnits(units_);
}

void CColdJunctionValues::SetUnits(const config::UnitFactors& units) {
  units_ = units;
  table_->setHorizontalHeaderLabels(
      {"Channel", QString("Cold Junction (%1)")
                      .arg(QString::fromStdString(platform::Cp1252ToUtf8(units_.Name(config::Quantity::Temperature))))});
  Refresh();
}

void CColdJunctionValues::Refresh() {
  // A missing callback counts as no device, or as empty labels.
  const std::optional<Values> values = source_.values ? source_.values() : std::nullopt;
  const std::array<QString, kChannels> labels = source_.labels ? source_.labels() : std::array<QString, kChannels>{};
  bool any = false;
  for (int ch = 0; ch < kChannels; ++ch) {
    SetCell(table_, ch, kLabelColumn, labels[static_cast<std::size_t>(ch)]);
    // Without values every channel gets NaN and so shows "--".
    const double celsius = values ? (*values)[static_cast<std::size_t>(ch)] : NAN;
    const bool valid = std::isfinite(celsius);
    any = any || valid;
    SetCell(table_, ch, kValueColumn,
            valid ? QString::number(units_.ToShown(config::Quantity::Temperature, celsius), 'f', 2) : QString("--"));
  }
  // The status is empty when at least one value is finite; it reads "not running" when values came
  // but none is finite.
  const QString status = !values ? QString("No measurement device")
                         : any   ? QString()
                                 : QString("The temperature task is not running");
  if (status_->text() != status) status_->setText(status);
  // Hidden when empty, so the table has the room.
  status_->setVisible(!status.isEmpty());
}

QString CColdJunctionValues::valueText(int channel) const {
  const QTableWidgetItem* item = table_->item(channel, kValueColumn);
  return item ? item->text() : QString();
}
QString CColdJunctionValues::labelText(int channel) const {
  const QTableWidgetItem* item = table_->item(channel, kLabelColumn);
  return item ? item->text() : QString();
}
QString CColdJunctionValues::statusText() const { return status_->text(); }
QString CColdJunctionValues::unitHeader() const {
  // The header item exists because the constructor's SetUnits set the labels.
  return table_->horizontalHeaderItem(kValueColumn)->text();
}

}  // namespace kelvora::ui
