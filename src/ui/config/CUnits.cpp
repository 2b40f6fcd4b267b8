/*
 * Shows one radio-button group per quantity, in two rows of three, plus the check box that chooses
 * plain ^2 squares. stored_ holds the choices last loaded or applied. Show writes choices into the
 * widgets with showing_ set, so its own changes are not taken as edits. Changed marks the page
 * changed, unless a Define Test window is open, in which case it restores stored_. Apply builds
 * new choices from a copy of stored_ and the widgets, writes them with ApplyUnitChoices, then
 * adopts and re-shows them and passes them on through hooks_.applied.
 */
#include "ui/config/CUnits.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "platform/Text.h"
#include "ui/config/PageFields.h"

namespace kelvora::ui {
namespace {

using config::Quantity;

// Where one quantity's choice lives in the [Units] choices.
struct ChoiceFields {
  const char* title;
  int* code;
  double* conversion;        // null: no custom unit
  std::string* name;
  const char* reference;     // the unit the custom conversion is measured in
};

// The pointers point into c, so they are valid only as long as c lives. Temperature has no custom
// unit, so its custom fields are null.
ChoiceFields FieldsOf(config::UnitChoices& c, Quantity q) {
  switch (q) {
    case Quantity::Acceleration:
      return {"Acceleration", &c.acceleration, &c.customAccelerationConversion, &c.customAccelerationUnit, "m/s\xB2"};
    case Quantity::Temperature: return {"Temperature", &c.temperature, nullptr, nullptr, ""};
    case Quantity::Humidity:
      return {"Humidity", &c.humidity, &c.customHumidityConversion, &c.customHumidityUnit, "% RH"};
    case Quantity::Velocity:
      return {"Velocity", &c.velocity, &c.customVelocityConversion, &c.customVelocityUnit, "m/s"};
    case Quantity::Displacement:
      return {"Displacement", &c.displacement, &c.customDisplacementConversion, &c.customDisplacementUnit, "m"};
    case Quantity::SpectralDensity:
      return {"Spectral Density", &c.spectralDensity, &c.customSpectralDensityConversion,
              &c.customSpectralDensityUnit, "G\xB2/Hz"};
  }
  // Reached only for a value outside the six enumerators; it answers as temperature, with no
  // custom unit.
  return {"", &c.temperature, nullptr, nullptr, ""};
}

// Index i gives the group's place in the grid: row i / 3, column i % 3.
constexpr std::array<Quantity, CUnits::kQuantities> kOrder{Quantity::Acceleration, Quantity::Temperature,
                                                           Quantity::Humidity,     Quantity::Velocity,
                                                           Quantity::Displacement, Quantity::SpectralDensity};

// The stored code as the page shows it: a code outside the list means its first unit.
int ShownCode(int code, int listed, bool custom) {
  // The custom radio button's id equals listed, so that code is valid only when custom is true.
  // With 4 listed units and a custom unit, codes 0 to 4 are shown as they are; with no custom
  // unit, 4 or -1 becomes 0.
  const int last = custom ? listed : listed - 1;
  return code >= 0 && code <= last ? code : 0;
}

}  // namespace

CUnits::CUnits(std::string iniPath, platform::Prompt& prompt, config::UnitChoices current, Hooks hooks, QWidget* parent)
    : ConfigPage(parent), iniPath_(std::move(iniPath)), prompt_(prompt), stored_(std::move(current)),
      hooks_(std::move(hooks)) {
  setWindowTitle("Units");
  auto* grid = new QGridLayout(this);
  for (std::size_t i = 0; i < groups_.size(); ++i) {
    groups_[i].quantity = kOrder[i];
    grid->addWidget(BuildGroup(groups_[i]), static_cast<int>(i) / 3, static_cast<int>(i) % 3);
  }
  plainSquares_ = new QCheckBox("Use ^2 for squared units", this);
  plainSquares_->setObjectName("plainSquares");
  grid->addWidget(plainSquares_, 2, 0, 1, 3);
  grid->setRowStretch(3, 1);

  // setChecked does not emit clicked, so showing the stored values never reaches Changed.
  Show(stored_);
  connect(plainSquares_, &QCheckBox::clicked, this, [this] { Changed(); });
}

QWidget* CUnits::BuildGroup(Group& group) {
  // scratch only supplies the title and reference unit; the pointers into it are dropped when the
  // method returns.
  config::UnitChoices scratch;
  const ChoiceFields fields = FieldsOf(scratch, group.quantity);
  auto* box = new QGroupBox(fields.title, this);
  auto* layout = new QVBoxLayout(box);
  group.buttons = new QButtonGroup(box);
  group.buttons->setObjectName(QString("units%1").arg(static_cast<int>(group.quantity)));
  const auto names = config::UnitChoiceNames(group.quantity, stored_.useSquareSymbol);
  for (std::size_t code = 0; code < names.size(); ++code) {
    auto* button = new QRadioButton(FromCp1252(names[code]), box);
    // Each button's id is its unit code. The custom button's id is the count of listed names,
    // which is the code ShownCode accepts as custom.
    group.buttons->addButton(button, static_cast<int>(code));
    layout->addWidget(button);
  }
  if (config::HasCustomUnit(group.quantity)) {
    auto* custom = new QRadioButton("Custom unit:", box);
    group.buttons->addButton(custom, static_cast<int>(names.size()));
    group.customName = new QLineEdit(box);
    group.customName->setObjectName(QString("customName%1").arg(static_cast<int>(group.quantity)));
    group.customName->setMaxLength(16);
    group.customConversion = NumberField(QString("customConversion%1").arg(static_cast<int>(group.quantity)), box);
    auto* row = new QHBoxLayout;
    row->addWidget(custom);
    row->addWidget(group.customName);
    layout->addLayout(row);
    auto* conversionRow = new QHBoxLayout;
    conversionRow->addWidget(new QLabel("1 custom unit =", box));
    conversionRow->addWidget(group.customConversion);
    conversionRow->addWidget(new QLabel(FromCp1252(fields.reference), box));
    conversionRow->addStretch();
    layout->addLayout(conversionRow);
    for (QLineEdit* edit : {group.customName, group.customConversion}) {
      connect(edit, &QLineEdit::textEdited, this, [this] { Changed(); });
    }
  }
  layout->addStretch();
  // idClicked comes only from clicks, not from the setChecked calls in Show.
  connect(group.buttons, &QButtonGroup::idClicked, this, [this] { Changed(); });
  return box;
}

void CUnits::Show(const config::UnitChoices& choices) {
  showing_ = true;
  // The copy lets FieldsOf hand out non-const pointers while choices stays const.
  config::UnitChoices copy = choices;
  for (Group& group : groups_) {
    const ChoiceFields fields = FieldsOf(copy, group.quantity);
    const int listed = static_cast<int>(config::UnitChoiceNames(group.quantity, true).size());
    const int code = ShownCode(*fields.code, listed, config::HasCustomUnit(group.quantity));
    // A code with no button leaves the group's check as it was.
    if (QAbstractButton* button = group.buttons->button(code)) button->setChecked(true);
    if (group.customName) {
      group.customName->setText(FromCp1252(*fields.name));
      // %.16g keeps up to 16 significant digits, so a stored 0.3048 shows as 0.3048 rather than
      // with binary noise.
      group.customConversion->setText(QString::fromStdString(platform::FormatC("%.16g", *fields.conversion)));
    }
  }
  // The check box shows the inverse of useSquareSymbol.
  plainSquares_->setChecked(!choices.useSquareSymbol);
  showing_ = false;
}

void CUnits::Changed() {
  if (showing_) return;
  // Any edit made while the Define Test window is open is undone at once, and the page stays
  // unchanged.
  if (hooks_.defineTestOpen && hooks_.defineTestOpen()) {
    // The definition window holds values in the current units; it would go on showing
    // them under the old ones.
    Show(stored_);
    // The message appears at most once in this page's life; later refusals only revert the
    // widgets.
    if (!refusalShown_) {
      refusalShown_ = true;
      prompt_.Show("You cannot change the units selection\nwhile a Define Test dialog is open.", "Error",
                   platform::Buttons::Ok, platform::Icon::Error, true);
    }
    return;
  }
  changed_ = true;
}

bool CUnits::Apply() {
  config::UnitChoices choices = stored_;
  for (Group& group : groups_) {
    // With no radio button checked, checkedId is -1 and the stored code is kept.
    const ChoiceFields fields = FieldsOf(choices, group.quantity);
    *fields.code = group.buttons->checkedId() < 0 ? *fields.code : group.buttons->checkedId();
    if (!group.customName) continue;
    const std::optional<double> conversion = ReadNumber(group.customConversion, prompt_);
    // A conversion that does not parse ends Apply before anything is written, even after earlier
    // groups were read.
    if (!conversion) return false;
    *fields.conversion = *conversion;
    *fields.name = ToCp1252(group.customName->text());
  }
  choices.useSquareSymbol = !plainSquares_->isChecked();

  bool written = true;
  const config::UnitFactors factors = config::ApplyUnitChoices(platform::IniFile(iniPath_), choices, &written);
  // On a failed write, stored_, the widgets and changed_ all keep their values.
  if (!written) {
    ShowNotWritten(prompt_);
    return false;
  }
  stored_ = choices;
  Show(stored_);   // a conversion below the smallest shows as stored
  changed_ = false;
  // The hook receives the choices just written and the factors ApplyUnitChoices returned for them.
  if (hooks_.applied) hooks_.applied(choices, factors);
  return true;
}

}  // namespace kelvora::ui
