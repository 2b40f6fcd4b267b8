#pragma once
// A measurement bar: a dock window of channel readouts of one quantity (thermocouple
// temperatures or accelerometer levels) that follows the open test's document. The
// extra-temperature and extra-accelerometer bars are this with their channels; the
// measurement-device bar adds the device's state.
#include <QDockWidget>

namespace kelvora::config { struct UnitFactors; }
namespace kelvora::chamber { class CChamberDoc; }

class QVBoxLayout;

namespace kelvora::ui {

class ChannelReadouts;

enum class ChannelQuantity { Temperature, Acceleration };

class ChannelBar : public QDockWidget {
  Q_OBJECT

 public:
  // Channels firstChannel .. firstChannel + count - 1 (0-based) in `columns` columns.
  ChannelBar(const QString& title, ChannelQuantity quantity, int firstChannel, int count, int columns,
             QWidget* parent = nullptr);

  // The latest values, labels and in-use flags of `doc` (null: no test open) in the
  // unit chosen for the quantity.
  void Refresh(const chamber::CChamberDoc* doc, const config::UnitFactors& units);

  ChannelReadouts* readouts() const { return readouts_; }

 protected:
  // Where a bar puts what it shows besides the channels.
  QVBoxLayout* bodyLayout() const { return body_; }

 private:
  ChannelQuantity quantity_;
  QVBoxLayout* body_;
  ChannelReadouts* readouts_;
};

}  // namespace kelvora::ui
