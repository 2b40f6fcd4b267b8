#pragma once
// Everything the core says to the operator goes through a Prompt: message boxes with
// their fixed texts and captions, the non-modal notice window, and file choices. The
// desktop program shows Qt dialogs, the CLI writes to stderr and answers from a
// script, tests record every message. Texts are Windows-1252 bytes like the rest of
// the core; front ends convert at their edge.
#include <optional>
#include <string>
#include <vector>

namespace kelvora::platform {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class Icon { None, Information, Warning, Error, Question };
enum class Answer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct Message {
  std::string text;
  std::string caption;
  Buttons buttons = Buttons::Ok;
  Icon icon = Icon::None;
  bool topmost = false;
};

struct FileChoice {
  bool save = false;           // save dialog when true, open dialog otherwise
  std::string title;
  std::string filter;          // "Chamber Profiles (*.qcp)|*.qcp|All Files (*.*)|*.*"
  std::string defaultExtension;
  std::string initialPath;
  int filterIndex = 1;         // the filter shown first, counted from 1
  // The recently used folders the dialog offers and adds the chosen file's folder to,
  // one list per purpose ("Data", "Template", "Profile", "Oscivane"); empty: none.
  std::string recentFolders;
};

// A file chosen in a dialog and the filter that was chosen with it (counted from 1).
struct ChosenFile {
  std::string path;
  int filterIndex = 1;
};

class Prompt {
 public:
  virtual ~Prompt() = default;
  // Modal message box; returns the button chosen.
  virtual Answer Ask(const Message& message) = 0;
  // Non-modal notice window: shown and returns at once.
  virtual void Notice(const std::string& text) = 0;
  // File dialog; nullopt when cancelled.
  virtual std::optional<std::string> ChooseFile(const FileChoice& choice) = 0;
  // The same, telling which filter the user chose (where the filter decides what is
  // written). Prompts without a real dialog answer with the filter shown first.
  virtual std::optional<ChosenFile> ChooseFileAndFilter(const FileChoice& choice) {
    std::optional<std::string> path = ChooseFile(choice);
    if (!path) return std::nullopt;
    return ChosenFile{*path, choice.filterIndex};
  }

  Answer Show(std::string text, std::string caption, Buttons buttons = Buttons::Ok,
              Icon icon = Icon::None, bool topmost = false) {
    return Ask(Message{std::move(text), std::move(caption), buttons, icon, topmost});
  }
};

// The answer that loses nothing for a set of buttons: No for Yes/No questions,
// Cancel where there is one, otherwise the only button.
Answer SafeDefault(Buttons buttons);

// For scripts and the CLI: prints every message to stderr and answers with the
// scripted answer when it is one of the buttons, otherwise with SafeDefault.
class StderrPrompt : public Prompt {
 public:
  explicit StderrPrompt(std::optional<Answer> scripted = std::nullopt) : scripted_(scripted) {}
  Answer Ask(const Message& message) override;
  void Notice(const std::string& text) override;
  std::optional<std::string> ChooseFile(const FileChoice& choice) override;

 private:
  std::optional<Answer> scripted_;
};

// For tests: records every message and notice; answers from a queue, then SafeDefault.
class RecordingPrompt : public Prompt {
 public:
  Answer Ask(const Message& message) override;
  void Notice(const std::string& text) override;
  std::optional<std::string> ChooseFile(const FileChoice& choice) override;
  std::optional<ChosenFile> ChooseFileAndFilter(const FileChoice& choice) override;

  std::vector<Message> messages;
  std::vector<std::string> notices;
  std::vector<FileChoice> fileChoices;
  std::vector<Answer> answers;                      // consumed front to back
  std::vector<std::optional<std::string>> files;    // consumed front to back
  std::vector<int> filters;   // filters chosen with the files, front to back; none: the one shown first
};

}  // namespace kelvora::platform
