/*
 * Asks for the run time to continue a test from, offering the last run time as formatted by
 * FormatStartOffset. OK parses the text with ParseStartOffset and closes only on success; Clear
 * Data, after a confirmation, closes with an offset of 0. Ask wraps the dialog and returns nullopt
 * when it was cancelled.
 */
#include "ui/dialogs/CChamberStartOffset.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "chamber/StartOffset.h"
#include "platform/Prompt.h"

namespace kelvora::ui {

CChamberStartOffset::CChamberStartOffset(std::int64_t lastRunSeconds, platform::Prompt& prompt,
                                         QWidget* parent)
    : QDialog(parent), prompt_(prompt), offset_(lastRunSeconds) {
  setWindowTitle("Start Offset");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Continue the test from this run time\n"
                               "(hours:minutes:seconds, or numbers with D, H, M or S):", this));
  text_ = new QLineEdit(QString::fromStdString(chamber::FormatStartOffset(lastRunSeconds)), this);
  text_->setObjectName("offset");
  // All text is selected so typing replaces the offered time.
  text_->selectAll();
  layout->addWidget(text_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // A reset-role button neither accepts nor rejects the dialog by itself; ClearData decides.
  QPushButton* clear = buttons->addButton("Clear Data", QDialogButtonBox::ResetRole);
  clear->setObjectName("clearData");
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &CChamberStartOffset::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CChamberStartOffset::reject);
  connect(clear, &QPushButton::clicked, this, &CChamberStartOffset::ClearData);
}

void CChamberStartOffset::accept() {
  const std::optional<std::int64_t> seconds = chamber::ParseStartOffset(text_->text().toStdString());
  if (!seconds) {
    // Nothing readable: say so and let the operator type again.
    prompt_.Show("The start offset must be a time such as 1:30:00", "Error", platform::Buttons::Ok,
                 platform::Icon::Error, true);
    text_->setFocus();
    text_->selectAll();
    return;
  }
  offset_ = *seconds;
  QDialog::accept();
}

void CChamberStartOffset::ClearData() {
  if (prompt_.Show("Are you sure you want to clear the data?\n", "Last Warning",
                   platform::Buttons::OkCancel, platform::Icon::Warning, true) != platform::Answer::Ok) {
    return;
  }
  offset_ = 0;
  QDialog::accept();
}

std::optional<std::int64_t> CChamberStartOffset::Ask(std::int64_t lastRunSeconds,
                                                     platform::Prompt& prompt, QWidget* parent) {
  CChamberStartOffset dialog(lastRunSeconds, prompt, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // Either the parsed offset or 0 from Clear Data.
  return dialog.offsetSeconds();
}

}  // namespace kelvora::ui
