/*
 * Shows one palette choice for each graph-colour field and returns the edited set. The constructor
 * uses a copy of the given colours only to read each field's key and current number. It builds one
 * combo box per field, in field order. colors() walks the same field list over a copy of initial_
 * and takes each box's item data.
 */
#include "ui/dialogs/CGraphColors.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPixmap>
#include <QVBoxLayout>

#include "config/GraphColorKeys.h"
#include "ui/graphs/GraphPalette.h"

namespace kelvora::ui {
namespace {

QIcon Swatch(int index) {
  QPixmap picture(28, 14);
  picture.fill(PaletteColor(index));
  return QIcon(picture);
}

// The palette's colours by swatch and name; a stored number outside it is offered as
// itself, so opening and accepting the window changes nothing that was not touched.
QComboBox* PaletteBox(int current, QWidget* parent) {
  auto* box = new QComboBox(parent);
  for (int i = 0; i < kPaletteSize; ++i) box->addItem(Swatch(i), PaletteColorName(i), i);
  // findData gives -1 when the stored number is not a palette index, for example a negative
  // number, and that number is then appended as an item of its own.
  int at = box->findData(current);
  if (at < 0) {
    box->addItem(Swatch(current), PaletteColorName(current), current);
    at = box->count() - 1;
  }
  box->setCurrentIndex(at);
  return box;
}

}  // namespace

CGraphColors::CGraphColors(const config::GraphColors& colors, QWidget* parent) : QDialog(parent), initial_(colors) {
  setWindowTitle("Graph Colors");
  auto* columns = new QHBoxLayout;
  config::GraphColors copy = colors;
  const auto fields = config::GraphColorFields(copy);
  // Three columns: the frame and lines, the sixteen channels, the data fields.
  constexpr std::size_t kFirstChannel = 12, kFirstDataField = 28;
  QFormLayout* form = nullptr;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i == 0 || i == kFirstChannel || i == kFirstDataField) {
      form = new QFormLayout;
      columns->addLayout(form);
    }
    QComboBox* box = PaletteBox(*fields[i].value, this);
    // The key doubles as the object name so that choice() can find the box.
    box->setObjectName(QString::fromStdString(fields[i].key));
    form->addRow(QString::fromStdString(fields[i].key), box);
    boxes_.push_back(box);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns);
  layout->addWidget(buttons);
}

config::GraphColors CGraphColors::colors() const {
  config::GraphColors result = initial_;
  const auto fields = config::GraphColorFields(result);
  // Both bounds keep the loop inside the shorter list; a field without a box keeps its initial
  // value.
  for (std::size_t i = 0; i < fields.size() && i < boxes_.size(); ++i) {
    *fields[i].value = boxes_[i]->currentData().toInt();
  }
  return result;
}

QComboBox* CGraphColors::choice(const QString& key) const {
  for (QComboBox* box : boxes_) {
    if (box->objectName() == key) return box;
  }
  return nullptr;
}

}  // namespace kelvora::ui
