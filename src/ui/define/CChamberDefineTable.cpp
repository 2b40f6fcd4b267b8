/*
 * This page edits the profile's segments as a spreadsheet. A SegmentTableModel over the document
 * feeds a SpreadsheetView, and each edit the model reports redraws the DemandPreview, updates the
 * total-time label and records the current row. Refusals from the model are shown only after the
 * cell editor has closed. When the vibration-test column is shown, each row whose test cell is
 * editable gets a widget with Browse and Edit buttons, rebuilt after every reset and data change.
 * Insert, Delete, Enter and Paste keys pressed on the view are handled in eventFilter.
 */
#include "ui/define/CChamberDefineTable.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "automation/OscivaneTestFile.h"
#include "chamber/ChamberDoc.h"
#include "config/Settings.h"
#include "platform/Log.h"
#include "platform/Prompt.h"
#include "ui/define/DemandPreview.h"
#include "ui/define/SegmentTableModel.h"

namespace kelvora::ui {
namespace {

// The kind column is chosen from the kinds this table offers.
class KindDelegate : public QStyledItemDelegate {
 public:
  // kinds_ holds indices into kSegmentKindNames, in the order the combo box lists them.
  KindDelegate(const std::vector<int>& kinds, QObject* parent) : QStyledItemDelegate(parent), kinds_(kinds) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* combo = new QComboBox(parent);
    // Only the names go into the combo box, so the model receives a kind as its text, not as an
    // index.
    for (int k : kinds_) combo->addItem(chamber::kSegmentKindNames[static_cast<std::size_t>(k)]);
    return combo;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* combo = static_cast<QComboBox*>(editor);
    // findText returns -1 when the cell's kind is not one of the offered kinds; max(0, ...) then
    // selects the first offered kind.
    combo->setCurrentIndex(std::max(0, combo->findText(index.data(Qt::EditRole).toString())));
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
  }

 private:
  std::vector<int> kinds_;
};

// Enter commits a cell and moves down, as in a spreadsheet.
class SpreadsheetView : public QTableView {
 public:
  using QTableView::QTableView;

 protected:
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override {
    // Enter closes the editor with SubmitModelCache; it is passed on as NoHint so the base class
    // only closes, and the move down is done here.
    const bool enter = hint == QAbstractItemDelegate::SubmitModelCache;
    QTableView::closeEditor(editor, enter ? QAbstractItemDelegate::NoHint : hint);
    // On the last row the cursor stays put; Tab and other hints go through unchanged.
    if (enter && currentIndex().row() + 1 < model()->rowCount()) {
      setCurrentIndex(model()->index(currentIndex().row() + 1, currentIndex().column()));
    }
  }
};

}  // namespace

CChamberDefineTable::CChamberDefineTable(chamber::CChamberDoc& doc, platform::Prompt& prompt,
                                         VibrationTestColumn vibrationTests, QWidget* parent)
    : DefinePage(doc, prompt, parent), vibrationTests_(std::move(vibrationTests)) {
  if (vibrationTests_.shown && vibrationTests_.machine) {
    // The remembered test is read once, only when the column is shown and a machine store was
    // given.
    rememberedTest_ = automation::RememberedOscivaneTest(*vibrationTests_.machine);
  }
  model_ = new SegmentTableModel(doc, vibrationTests_.shown, this);
  view_ = new SpreadsheetView(this);
  view_->setObjectName("segmentTable");
  view_->setModel(model_);
  // The delegate is parented to view_ and offers the kinds the model's table allows.
  view_->setItemDelegateForColumn(model_->sectionOf(chamber::SegmentColumn::Kind),
                                  new KindDelegate(model_->table().kindChoices(), view_));
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  // AnyKeyPressed makes typing over a cell start an edit, as in a spreadsheet.
  view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  view_->setTabKeyNavigation(true);
  view_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // The row height is the font height plus 8; the minimum height below is built from it.
  view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 8);
  // Ten rows at a time, as the page always showed.
  view_->setMinimumHeight(view_->horizontalHeader()->sizeHint().height() +
                          10 * view_->verticalHeader()->defaultSectionSize() + 4);
  // The filter sits on the view itself, so keys the view receives reach eventFilter before the
  // view handles them.
  view_->installEventFilter(this);

  auto* insert = new QPushButton("&Insert Row", this);
  auto* remove = new QPushButton("&Delete Row", this);
  auto* paste = new QPushButton("&Paste Rows", this);
  insert->setToolTip("Insert a row after the selected one (Insert)");
  remove->setToolTip("Delete the selected row (Delete)");
  paste->setToolTip("Paste rows of time, temperature, humidity, vibration copied from a spreadsheet (Ctrl+V)");
  connect(insert, &QPushButton::clicked, this, &CChamberDefineTable::InsertRow);
  connect(remove, &QPushButton::clicked, this, &CChamberDefineTable::DeleteRow);
  // The clipboard is read when the button is clicked.
  connect(paste, &QPushButton::clicked, this, [this] { PasteRows(QApplication::clipboard()->text()); });
  total_ = new QLabel(this);
  total_->setObjectName("totalTime");

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(insert);
  buttons->addWidget(remove);
  buttons->addWidget(paste);
  buttons->addStretch();
  buttons->addWidget(total_);

  auto* left = new QWidget(this);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->addLayout(buttons);
  leftLayout->addWidget(view_);

  preview_ = new DemandPreview(doc, this);
  auto* splitter = new QSplitter(this);
  splitter->addWidget(left);
  splitter->addWidget(preview_);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(splitter);

  // edited drives the preview and total; refused only shows a message.
  connect(model_, &SegmentTableModel::edited, this, &CChamberDefineTable::Edited);
  connect(model_, &SegmentTableModel::refused, this, &CChamberDefineTable::ShowRefusal);
  if (vibrationTests_.shown) {
    // A reset drops the view's cell widgets; an edit may change a row's kind or test.
    connect(model_, &QAbstractItemModel::modelReset, this, &CChamberDefineTable::ShowTestButtons);
    connect(model_, &QAbstractItemModel::dataChanged, this, &CChamberDefineTable::ShowTestButtons);
  }
  // Load runs last, after the model, view, preview and label it touches exist.
  Load();
}

void CChamberDefineTable::Load() {
  model_->Reload();
  preview_->Redraw();
  total_->setText(totalTimeText());
  // A stale current point lands on the last row: currentPoint 12 with 10 points selects row 9.
  const int row = std::clamp(doc_.currentPoint, 0, doc_.pointCount - 1);
  view_->setCurrentIndex(model_->index(row, model_->sectionOf(chamber::SegmentColumn::Time)));
}

QString CChamberDefineTable::totalTimeText() const {
  // The repeat note is added only for two or more runs.
  QString text = "Total test time: " + QString::fromStdString(chamber::RunTimeText(doc_.TotalTimeMinutes()));
  if (doc_.repeatCount > 1) text += QString(" (sequence run %1 times)").arg(doc_.repeatCount);
  return text;
}

void CChamberDefineTable::Edited() {
  // The selected row becomes the document's current point, so the next Load returns to it.
  doc_.currentPoint = selectedRow();
  preview_->Redraw();
  total_->setText(totalTimeText());
  emit profileChanged();
}

void CChamberDefineTable::ShowRefusal(const QString& message) {
  // Shown after the editor has closed: a message box inside the commit would take the
  // focus from the cell editor while it is being closed.
  QTimer::singleShot(0, this, [this, message] {
    prompt_.Show(ToCoreText(message), "Error", platform::Buttons::Ok, platform::Icon::Error, true);
  });
}

void CChamberDefineTable::ShowTestButtons() {
  // A negative section means the model has no button column.
  const int section = model_->testButtonsSection();
  if (section < 0) return;
  const int testSection = model_->sectionOf(chamber::SegmentColumn::VibTest);
  for (int row = 0; row < model_->rowCount(); ++row) {
    const QModelIndex at = model_->index(row, section);
    // Rows whose test cell cannot be edited lose any button widget they had.
    if (!model_->flags(model_->index(row, testSection)).testFlag(Qt::ItemIsEditable)) {
      view_->setIndexWidget(at, nullptr);
      continue;
    }
    // An existing widget is reused, so only rows without one get a new set of buttons.
    QWidget* buttons = view_->indexWidget(at);
    if (!buttons) {
      buttons = TestButtons(row);
      view_->setIndexWidget(at, buttons);
    }
    const std::string name = model_->table().Text(row, chamber::SegmentColumn::VibTest);
    // The Edit button is found by the row-numbered object name given in TestButtons.
    auto* edit = buttons->findChild<QToolButton*>(QString("editTest%1").arg(row));
    // The application runs schedules but has no editor for them.
    edit->setVisible(!name.empty() && !automation::IsOscivaneSchedule(name));
    // Edit is enabled only when an editTest hook was given.
    edit->setEnabled(static_cast<bool>(vibrationTests_.editTest));
  }
  // A chosen test's path is wider than the column was; the buttons come and go.
  view_->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);
}

QWidget* CChamberDefineTable::TestButtons(int row) {
  // No parent is set here; setIndexWidget gives the widget to the view.
  auto* buttons = new QWidget;
  auto* layout = new QHBoxLayout(buttons);
  layout->setContentsMargins(2, 0, 2, 0);
  layout->setSpacing(2);
  auto* browse = new QToolButton(buttons);
  browse->setText("Browse...");
  browse->setObjectName(QString("browseTest%1").arg(row));
  browse->setToolTip("Choose the vibration test this segment starts");
  auto* edit = new QToolButton(buttons);
  edit->setText("Edit");
  edit->setObjectName(QString("editTest%1").arg(row));
  edit->setToolTip("Open the test in Oscivane for editing");
  // The row is captured by value when the buttons are made.
  connect(browse, &QToolButton::clicked, this, [this, row] { ChooseVibrationTest(row); });
  connect(edit, &QToolButton::clicked, this, [this, row] { EditVibrationTest(row); });
  layout->addWidget(browse);
  layout->addWidget(edit);
  layout->addStretch();
  return buttons;
}

void CChamberDefineTable::ChooseVibrationTest(int row) {
  if (row < 0 || row >= doc_.pointCount) return;
  const std::string current = model_->table().Text(row, chamber::SegmentColumn::VibTest);
  // The dialog starts from the row's current test, the remembered one, the chamber settings and
  // the data folder.
  const platform::FileChoice choice =
      automation::OscivaneTestChoice(current, rememberedTest_, config::ChamberIni(doc_.context().folders),
                                     doc_.context().folders.data, row, doc_.pointCount);
  const std::optional<std::string> file = prompt_.ChooseFile(choice);
  if (!file) return;
  // decodeName turns the chosen file name from the local 8-bit encoding into a QString.
  const QString path = QFile::decodeName(QByteArray::fromStdString(*file));
  const std::string name = ToCoreText(path);
  // The profile keeps Windows-1252 names: a name that does not survive the trip would
  // start another file, or none.
  if (FromCoreText(name) != path) {
    ShowRefusal(QString("Row %1, Vibration Test: the vibration application cannot be given the name \"%2\"")
                    .arg(row)
                    .arg(path));
    return;
  }
  // The name goes through the model, so a browsed test meets the same checks and signals as a
  // typed one.
  if (!model_->setData(model_->index(row, model_->sectionOf(chamber::SegmentColumn::VibTest)), FromCoreText(name),
                       Qt::EditRole)) {
    return;   // refused (a name too long for the profile), and said so
  }
  // The name is remembered only after the model has taken it.
  rememberedTest_ = name;
  // A failed save is only logged; the name stays remembered for this page.
  if (vibrationTests_.machine && !automation::RememberOscivaneTest(*vibrationTests_.machine, name)) {
    platform::LogWarning("the last vibration test chosen could not be remembered");
  }
}

void CChamberDefineTable::EditVibrationTest(int row) {
  const std::string name = model_->table().Text(row, chamber::SegmentColumn::VibTest);
  // The same conditions that hide or disable the Edit button are checked again here.
  if (name.empty() || automation::IsOscivaneSchedule(name) || !vibrationTests_.editTest) return;
  vibrationTests_.editTest(name);
}

int CChamberDefineTable::selectedRow() const {
  // With no current cell the last row is used; the clamp keeps the result inside the profile.
  const int row = view_->currentIndex().isValid() ? view_->currentIndex().row() : doc_.pointCount - 1;
  return std::clamp(row, 0, doc_.pointCount - 1);
}

void CChamberDefineTable::InsertRow() {
  const int row = selectedRow();
  const int column = std::max(view_->currentIndex().column(), 0);
  // The new row follows the selected one, so the cursor moves to row + 1 in the same column: with
  // row 3 selected it lands on row 4.
  if (model_->InsertRow(row)) view_->setCurrentIndex(model_->index(row + 1, column));
}

void CChamberDefineTable::DeleteRow() {
  const int row = selectedRow();
  const int column = std::max(view_->currentIndex().column(), 0);
  // The same row index now holds the next row; deleting row 9 of ten selects row 8 instead.
  if (model_->DeleteRow(row)) view_->setCurrentIndex(model_->index(std::min(row, doc_.pointCount - 1), column));
}

void CChamberDefineTable::PasteRows(const QString& text) {
  const int row = selectedRow();
  const int column = std::max(view_->currentIndex().column(), 0);
  // The cursor returns to the first pasted row.
  if (model_->Paste(row, text)) view_->setCurrentIndex(model_->index(row, column));
}

bool CChamberDefineTable::eventFilter(QObject* watched, QEvent* event) {
  // Only keys meant for the table itself: a cell editor's keys stay the editor's.
  const QWidget* focus = QApplication::focusWidget();
  // A cell editor's parent is the viewport, so keys typed into an open editor are passed on
  // untouched.
  if (watched == view_ && event->type() == QEvent::KeyPress && (!focus || focus->parentWidget() != view_->viewport())) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Insert) {
      InsertRow();
      return true;
    }
    if (key->key() == Qt::Key_Delete) {
      DeleteRow();
      return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // Down a row, as in a spreadsheet; the view itself would hand the key to the
      // sheet's default button.
      const QModelIndex at = view_->currentIndex();
      if (at.isValid() && at.row() + 1 < model_->rowCount()) view_->setCurrentIndex(model_->index(at.row() + 1, at.column()));
      return true;
    }
    // matches follows the platform's paste shortcut rather than a fixed Ctrl+V.
    if (key->matches(QKeySequence::Paste)) {
      PasteRows(QApplication::clipboard()->text());
      return true;
    }
  }
  // Every other event goes to the base class.
  return DefinePage::eventFilter(watched, event);
}

}  // namespace kelvora::ui
