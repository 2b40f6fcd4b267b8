/*
 * Profile-editor rules carried out through the document and its Prompt: starting a new profile
 * from saved defaults, Save As, and the question asked on close. An empty mayProgram means no
 * password check. Writes go through SaveToChosen, which shows "File save failed" itself, so
 * callers only receive true or false.
 */
#include "chamber/ProfileEditing.h"

#include <filesystem>

#include "chamber/ChamberDoc.h"
#include "platform/IniFile.h"

namespace kelvora::chamber {
namespace {

bool Allowed(const std::function<bool()>& mayProgram) { return !mayProgram || mayProgram(); }

bool SaveToChosen(CChamberDoc& doc, const std::string& path) {
  if (doc.SaveProfileFile(path)) return true;
  doc.Say("File save failed", "Error", true);
  return false;
}

}  // namespace

std::string NewTestSettingsPath(const CChamberDoc& doc) {
  // The data folder string is joined as it stands, with no separator added.
  return doc.context().folders.data + "New Test Settings." + "qcp";
}

void StartNewTestProfile(CChamberDoc& doc) {
  const std::string defaults = NewTestSettingsPath(doc);
  std::error_code ec;
  // The defaults file is used only when it exists and OpenFile returns true; otherwise the
  // built-in defaults apply. false keeps it from being remembered as the last test.
  if (!std::filesystem::is_regular_file(defaults, ec) || !doc.OpenFile(defaults, false)) doc.ResetToDefaults();
  // Cleared after loading, so a save asks for a name instead of writing over the defaults file.
  doc.profilePath.clear();
  doc.currentPoint = 0;
  doc.BuildDemandCurve();
  // A fresh profile counts as unchanged, so closing the editor at once asks nothing.
  doc.SetModified(false);
}

platform::FileChoice ProfileSaveAsChoice(const CChamberDoc& doc) {
  platform::FileChoice choice;
  choice.save = true;
  choice.title = "Save As";
  choice.filter = "Chamber Profiles (*.qcp)|*.qcp||";
  choice.defaultExtension = "qcp";
  choice.recentFolders = "Profile";
  const auto& folders = doc.context().folders;
  choice.initialPath = !doc.profilePath.empty()
                           ? doc.profilePath
                           : config::ChamberIni(folders).GetString("System Startup", "Last Chamber Test",
                                                                folders.data + "Profiles/Default.qcp");
  return choice;
}

bool SaveProfileAs(CChamberDoc& doc, const std::function<bool()>& mayProgram) {
  if (!Allowed(mayProgram)) return false;
  platform::Prompt* prompt = doc.context().prompt;
  if (!prompt) return false;
  const auto file = prompt->ChooseFile(ProfileSaveAsChoice(doc));
  if (!file) return false;
  return SaveToChosen(doc, *file);
}

std::string SaveChangesQuestion(const std::string& profilePath) {
  const std::string yes = profilePath.empty() ? std::string("Store the changes in a file")
                                              : "Store the changes to '" + profilePath + "'";
  return "Do you want to save these changes to the hard drive?\n   YES = " + yes +
         "\n    NO = Keep the changes for the current session only\n"
         "CANCEL = Return to the Profile Definition dialog box";
}

EditorClose AskToCloseEditor(CChamberDoc& doc, const std::function<bool()>& mayProgram) {
  if (!doc.IsModified()) return EditorClose::Close;
  platform::Prompt* prompt = doc.context().prompt;
  // Without a prompt the question cannot be asked, so the editor stays open rather than dropping
  // the changes.
  if (!prompt) return EditorClose::Stay;
  const platform::Answer answer = prompt->Show(SaveChangesQuestion(doc.profilePath), "Save the changes?",
                                               platform::Buttons::YesNoCancel, platform::Icon::Question, true);
  switch (answer) {
    case platform::Answer::Yes: {
      if (!Allowed(mayProgram)) return EditorClose::Stay;
      // The password was already checked above, so SaveProfileAs gets an empty check and does not
      // ask again.
      const bool saved = doc.profilePath.empty() ? SaveProfileAs(doc, {}) : SaveToChosen(doc, doc.profilePath);
      return saved ? EditorClose::KeepChanges : EditorClose::Stay;
    }
    case platform::Answer::No:
      return Allowed(mayProgram) ? EditorClose::KeepChanges : EditorClose::Stay;
    // Cancel and any other answer keep the editor open.
    default:
      return EditorClose::Stay;
  }
}

}  // namespace kelvora::chamber
