#pragma once
// The Graph Colors window: one palette choice per [Graph Colors] key. The caller
// writes the keys and applies the colours when it is accepted.
#include <QDialog>
#include <vector>

#include "config/Settings.h"

class QComboBox;

namespace kelvora::ui {

class CGraphColors : public QDialog {
  Q_OBJECT

 public:
  explicit CGraphColors(const config::GraphColors& colors, QWidget* parent = nullptr);

  // The choices as they stand (a colour number outside the palette is kept as it was).
  config::GraphColors colors() const;
  // The choice box of a key, such as "Demand Line"; null for an unknown key.
  QComboBox* choice(const QString& key) const;

 private:
  config::GraphColors initial_;
  std::vector<QComboBox*> boxes_;   // in the order of GraphColorFields
};

}  // namespace kelvora::ui
