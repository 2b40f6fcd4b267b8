#pragma once
// One page of the "Chamber Define" sheet. A page shows the working copy when it comes
// to the front (Load) and writes its entries back when the operator leaves it or the
// sheet saves or closes (Accept); a refused entry keeps the page in front.
#include <QString>
#include <QWidget>
#include <optional>
#include <string>

class QLineEdit;

namespace kelvora::chamber { class CChamberDoc; }
namespace kelvora::platform { class Prompt; }

namespace kelvora::ui {

class DefinePage : public QWidget {
  Q_OBJECT

 public:
  DefinePage(chamber::CChamberDoc& doc, platform::Prompt& prompt, QWidget* parent = nullptr)
      : QWidget(parent), doc_(doc), prompt_(prompt) {}

  virtual void Load() = 0;
  // False, after saying why, when an entry is refused; the page stays as typed.
  virtual bool Accept() { return true; }

 signals:
  // The profile changed in a way the demand curve shows.
  void profileChanged();

 protected:
  // The number typed into `field`, or nullopt after the page's message
  // "<name>: enter a number from <low> to <high>" (the field gets the focus).
  std::optional<double> NumberIn(QLineEdit* field, const QString& name, double low, double high);
  // The same for a whole number ("enter a whole number from <low> to <high>").
  std::optional<int> WholeNumberIn(QLineEdit* field, const QString& name, int low, int high);

  chamber::CChamberDoc& doc_;
  platform::Prompt& prompt_;
};

// Text of the core (Windows-1252) for a widget, and back.
QString FromCoreText(const std::string& text);
std::string ToCoreText(const QString& text);

}  // namespace kelvora::ui
