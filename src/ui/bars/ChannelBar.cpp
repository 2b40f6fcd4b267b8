/*
 * A dock window whose body holds the channel readouts for one range, plus whatever a subclass adds
 * through bodyLayout. Refresh feeds the readouts from the document's labels, in-use flags and
 * latest values for the bar's quantity, with the unit's name. With no document it empties them.
 */
#include "ui/bars/ChannelBar.h"

#include <QVBoxLayout>

#include "chamber/ChamberDoc.h"
#include "config/Units.h"
#include "ui/bars/ChannelReadouts.h"

namespace kelvora::ui {

ChannelBar::ChannelBar(const QString& title, ChannelQuantity quantity, int firstChannel, int count, int columns,
                       QWidget* parent)
    : QDockWidget(title, parent), quantity_(quantity) {
  // Distinct per bar as long as titles differ, e.g. "BarTemps 3-16".
  setObjectName("Bar" + title);
  auto* body = new QWidget(this);
  body_ = new QVBoxLayout(body);
  body_->setContentsMargins(2, 2, 2, 2);
  // Accelerations are small numbers (fractions of a G): two decimals say more there.
  readouts_ = new ChannelReadouts(firstChannel, count, columns, quantity == ChannelQuantity::Temperature ? 1 : 2, body);
  body_->addWidget(readouts_);
  setWidget(body);
}

void ChannelBar::Refresh(const chamber::CChamberDoc* doc, const config::UnitFactors& units) {
  if (!doc) {
    // Without an open test the readouts are cleared rather than left at old values.
    readouts_->ShowEmpty();
    return;
  }
  if (quantity_ == ChannelQuantity::Temperature) {
    readouts_->Show(doc->tempLabels, doc->tempInUse, doc->lastTemp, units.Name(config::Quantity::Temperature));
  } else {
    // Accelerometer bars show the RMS levels.
    readouts_->Show(doc->vibLabels, doc->vibInUse, doc->lastVibRms, units.Name(config::Quantity::Acceleration));
  }
}

}  // namespace kelvora::ui
