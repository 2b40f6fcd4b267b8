#pragma once
// The rules of the profile editor that need no window: where a new test's profile
// comes from, Save As with the new-test-defaults name, and the question asked when the
// editor closes with changes. Messages and the file choice go through the document's
// Prompt; the program-password check is handed in.
#include <functional>
#include <string>

#include "platform/Prompt.h"

namespace kelvora::chamber {

class CChamberDoc;

// "New Test Settings.qcp" in the data folder: saving under it stores the defaults for
// new tests.
std::string NewTestSettingsPath(const CChamberDoc& doc);

// Fills `doc` with the profile a new test starts from: the new-test defaults file when
// it reads complete, else the built-in defaults. A new profile has no file name yet,
// so a save asks for one instead of writing over another test's file.
void StartNewTestProfile(CChamberDoc& doc);

// The Save-As choice: initial file from the profile's name, else "Last Chamber Test".
platform::FileChoice ProfileSaveAsChoice(const CChamberDoc& doc);

// Asks for a name and writes the profile; "File save failed" when it could not be
// written. False when cancelled or failed (or the password check refused).
bool SaveProfileAs(CChamberDoc& doc, const std::function<bool()>& mayProgram);

// The "Save the changes?" text for a profile with or without a file name.
std::string SaveChangesQuestion(const std::string& profilePath);

enum class EditorClose {
  Stay,          // Cancel, a refused password or a failed save: the editor stays open
  Close,         // nothing changed
  KeepChanges,   // close and hand the edited profile to the test (saved or not)
};

// Closing the editor: nothing changed closes; otherwise the question. Yes saves (Save
// As without a name), No keeps the changes for this session without a file.
EditorClose AskToCloseEditor(CChamberDoc& doc, const std::function<bool()>& mayProgram);

}  // namespace kelvora::chamber
