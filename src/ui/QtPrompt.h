#pragma once
// The desktop program's Prompt: message boxes with the core's captions, buttons, icons
// and the topmost flag; the notice window; the open and save file dialogs.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <string_view>

#include "platform/Prompt.h"

namespace kelvora::platform { class MachineStore; }

namespace kelvora::ui {

// "Chamber Profiles (*.qcp)|*.qcp|All Profiles (*.q?p)|*.q?p||" as a Qt name filter list
// ("Chamber Profiles (*.qcp);;All Profiles (*.q?p)"). Patterns come from the pattern
// field, so a description that disagrees with it does not matter.
QString QtFileFilter(std::string_view filter);

class QtPrompt final : public platform::Prompt {
 public:
  // Dialogs open over `parent` (which may change, see SetParent); a message without a
  // caption gets the application name. File dialogs keep their recent folders in
  // `machine` (none without it).
  explicit QtPrompt(QString applicationName, const platform::MachineStore* machine = nullptr,
                    QWidget* parent = nullptr);

  void SetParent(QWidget* parent) { parent_ = parent; }

  platform::Answer Ask(const platform::Message& message) override;
  void Notice(const std::string& text) override;
  std::optional<std::string> ChooseFile(const platform::FileChoice& choice) override;
  std::optional<platform::ChosenFile> ChooseFileAndFilter(const platform::FileChoice& choice) override;

 private:
  QString applicationName_;
  const platform::MachineStore* machine_;
  QPointer<QWidget> parent_;
};

}  // namespace kelvora::ui
