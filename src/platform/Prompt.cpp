/*
 * Implements the two prompts without dialogs and the SafeDefault answers they fall back on.
 * StderrPrompt logs each message, converted to UTF-8, together with the answer it gives.
 * RecordingPrompt stores every message, notice and file choice, and hands out queued answers,
 * files and filters front to back.
 */
#include "platform/Prompt.h"

#include <cstdio>

#include "platform/Text.h"

namespace kelvora::platform {

namespace {

// Tells whether the box offers this answer, so a scripted answer that is not one of its buttons is
// never returned.
bool IsOneOf(Answer answer, Buttons buttons) {
  switch (buttons) {
    case Buttons::Ok: return answer == Answer::Ok;
    case Buttons::OkCancel: return answer == Answer::Ok || answer == Answer::Cancel;
    case Buttons::YesNo: return answer == Answer::Yes || answer == Answer::No;
    case Buttons::YesNoCancel:
      return answer == Answer::Yes || answer == Answer::No || answer == Answer::Cancel;
    case Buttons::RetryCancel: return answer == Answer::Retry || answer == Answer::Cancel;
    case Buttons::AbortRetryIgnore:
      return answer == Answer::Abort || answer == Answer::Retry || answer == Answer::Ignore;
  }
  // Reached only for a Buttons value outside the enumerators.
  return false;
}

const char* AnswerName(Answer answer) {
  switch (answer) {
    case Answer::Ok: return "ok";
    case Answer::Cancel: return "cancel";
    case Answer::Yes: return "yes";
    case Answer::No: return "no";
    case Answer::Retry: return "retry";
    case Answer::Abort: return "abort";
    case Answer::Ignore: return "ignore";
  }
  return "?";
}

}  // namespace

Answer SafeDefault(Buttons buttons) {
  switch (buttons) {
    case Buttons::Ok: return Answer::Ok;
    case Buttons::OkCancel: return Answer::Cancel;
    case Buttons::YesNo: return Answer::No;
    case Buttons::YesNoCancel: return Answer::Cancel;
    case Buttons::RetryCancel: return Answer::Cancel;
    // Abort is the one choice that does not carry on past the fault.
    case Buttons::AbortRetryIgnore: return Answer::Abort;
  }
  // Reached only for a Buttons value outside the enumerators.
  return Answer::Cancel;
}

Answer StderrPrompt::Ask(const Message& message) {
  // A scripted Retry on a Yes/No box, for instance, is not a button there, so the box gets No.
  Answer answer = (scripted_ && IsOneOf(*scripted_, message.buttons)) ? *scripted_
                                                                       : SafeDefault(message.buttons);
  std::fprintf(stderr, "[%s] %s -> %s\n", Cp1252ToUtf8(message.caption).c_str(),
               Cp1252ToUtf8(message.text).c_str(), AnswerName(answer));
  return answer;
}

void StderrPrompt::Notice(const std::string& text) {
  std::fprintf(stderr, "[Notice] %s\n", Cp1252ToUtf8(text).c_str());
}

std::optional<std::string> StderrPrompt::ChooseFile(const FileChoice& choice) {
  std::fprintf(stderr, "[%s] no file chosen (no dialogs in this program)\n",
               Cp1252ToUtf8(choice.title).c_str());
  return std::nullopt;
}

Answer RecordingPrompt::Ask(const Message& message) {
  messages.push_back(message);
  // Each call takes the next queued answer whatever the buttons are; only an empty queue falls
  // back to SafeDefault.
  if (!answers.empty()) {
    Answer answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  return SafeDefault(message.buttons);
}

void RecordingPrompt::Notice(const std::string& text) { notices.push_back(text); }

std::optional<ChosenFile> RecordingPrompt::ChooseFileAndFilter(const FileChoice& choice) {
  std::optional<std::string> path = ChooseFile(choice);
  int filter = choice.filterIndex;
  // A filter is taken from its queue even when the file choice is cancelled, so the files and
  // filters queues stay in step.
  if (!filters.empty()) {
    filter = filters.front();
    filters.erase(filters.begin());
  }
  if (!path) return std::nullopt;
  return ChosenFile{*path, filter};
}

std::optional<std::string> RecordingPrompt::ChooseFile(const FileChoice& choice) {
  fileChoices.push_back(choice);
  // A queued nullopt stands for a cancelled dialog; an empty queue cancels as well.
  if (!files.empty()) {
    auto file = files.front();
    files.erase(files.begin());
    return file;
  }
  return std::nullopt;
}

}  // namespace kelvora::platform
