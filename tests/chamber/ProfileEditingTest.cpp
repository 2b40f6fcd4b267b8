// The profile editor's rules without a window: new-test defaults, Save As and the
// question when it closes with changes.
#include <filesystem>
#include <fstream>

#include "ChamberFixture.h"
#include "chamber/ProfileEditing.h"
#include "platform/IniFile.h"

namespace kelvora::chamber::testing {
namespace {

using ProfileEditingTest = ChamberFixture;
using platform::Answer;

// Two starts are checked. With no defaults file, the built-in profile gives one point at 10
// degrees. After a four-point profile with repeat count 3 is saved under NewTestSettingsPath, a
// fresh document started the same way loads those values but still has an empty profilePath.
TEST_F(ProfileEditingTest, ANewTestStartsFromTheDefaultsFileOrTheBuiltInProfileWithoutAName) {
  StartNewTestProfile(*doc);
  EXPECT_EQ(doc->pointCount, 1);
  EXPECT_FLOAT_EQ(doc->temperature[0], 10.0f);
  EXPECT_TRUE(doc->profilePath.empty());
  // Starting a new test is not an edit, so closing right after it raises no save question.
  EXPECT_FALSE(doc->IsModified());

  MakeProfile(*doc, 4);
  doc->repeatCount = 3;
  ASSERT_TRUE(doc->SaveProfileFile(NewTestSettingsPath(*doc)));
  // A second document from MakeDoc means the defaults file is the only thing that can carry the
  // four points and repeat count 3 across.
  auto fresh = MakeDoc();
  StartNewTestProfile(*fresh);
  EXPECT_EQ(fresh->pointCount, 4);
  EXPECT_EQ(fresh->repeatCount, 3);
  EXPECT_TRUE(fresh->profilePath.empty());
}

// Saving under the defaults path writes that file but does not adopt it as the profile's name. The
// recorded choice shows how the dialog was set up: save mode, filter, default extension,
// recent-folders key and starting path.
TEST_F(ProfileEditingTest, SavingUnderTheNewTestDefaultsNameLeavesTheProfileWithoutAName) {
  StartNewTestProfile(*doc);
  doc->SetModified();
  // prompt.files queues the path the file dialog returns; each SaveProfileAs call consumes one.
  prompt.files = {NewTestSettingsPath(*doc)};
  ASSERT_TRUE(SaveProfileAs(*doc, {}));
  EXPECT_TRUE(std::filesystem::exists(NewTestSettingsPath(*doc)));
  EXPECT_TRUE(doc->profilePath.empty());
  ASSERT_EQ(prompt.fileChoices.size(), 1u);
  const auto& choice = prompt.fileChoices[0];
  EXPECT_TRUE(choice.save);
  EXPECT_EQ(choice.filter, "Chamber Profiles (*.qcp)|*.qcp||");
  EXPECT_EQ(choice.defaultExtension, "qcp");
  EXPECT_EQ(choice.recentFolders, "Profile");
  EXPECT_EQ(choice.initialPath, folder.WithSlash() + "Profiles/Default.qcp");   // "Last Chamber Test" default

  // Any other name becomes the profile's own and the next Save As starts there.
  const std::string named = folder.WithSlash() + "Ramp.qcp";
  prompt.files = {named};
  ASSERT_TRUE(SaveProfileAs(*doc, {}));
  EXPECT_EQ(doc->profilePath, named);
  // ProfileSaveAsChoice builds the dialog settings without showing the dialog, so this checks
  // where the next Save As would open.
  EXPECT_EQ(ProfileSaveAsChoice(*doc).initialPath, named);
}

// Answering Yes with no profilePath leads to Save As. The chosen path lies in a folder that does
// not exist, so the write fails. The result is Stay with an Error message shown topmost, and the
// document keeps its three points and its modified flag, so the user can try again.
TEST_F(ProfileEditingTest, AFailedSaveSaysFileSaveFailedAndKeepsTheEditorOpen) {
  MakeProfile(*doc, 3);
  doc->profilePath.clear();
  doc->SetModified();
  prompt.answers = {Answer::Yes};
  prompt.files = {folder.WithSlash() + "no such folder/x.qcp"};
  EXPECT_EQ(AskToCloseEditor(*doc, {}), EditorClose::Stay);
  ASSERT_FALSE(prompt.messages.empty());
  EXPECT_EQ(prompt.messages.back().text, "File save failed");
  EXPECT_EQ(prompt.messages.back().caption, "Error");
  EXPECT_TRUE(prompt.messages.back().topmost);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(doc->pointCount, 3);
}

// Cancel returns to the editor without asking for the password. No and Yes each ask for it once. A
// refused password gives Stay whatever the answer and writes nothing. No keeps the changes without
// a file, and Yes writes the file at profilePath.
TEST_F(ProfileEditingTest, TheCloseQuestionsThreeAnswers) {
  const std::string path = folder.WithSlash() + "Cycle.qcp";
  struct Case { Answer answer; bool passwordOk; EditorClose expected; bool written; };
  const Case cases[] = {
      {Answer::Cancel, true, EditorClose::Stay, false},
      {Answer::No, true, EditorClose::KeepChanges, false},
      {Answer::Yes, true, EditorClose::KeepChanges, true},
      {Answer::Yes, false, EditorClose::Stay, false},
      {Answer::No, false, EditorClose::Stay, false},
  };
  for (const Case& c : cases) {
    // Removing the file first makes the written check depend only on the current case.
    std::filesystem::remove(path);
    prompt.messages.clear();
    MakeProfile(*doc, 3);
    doc->profilePath = path;
    doc->SetModified();
    prompt.answers = {c.answer};
    int asked = 0;
    const auto result = AskToCloseEditor(*doc, [&] { ++asked; return c.passwordOk; });
    EXPECT_EQ(result, c.expected) << static_cast<int>(c.answer);
    EXPECT_EQ(std::filesystem::exists(path), c.written);
    EXPECT_EQ(asked, c.answer == Answer::Cancel ? 0 : 1);
    ASSERT_FALSE(prompt.messages.empty());
    EXPECT_EQ(prompt.messages[0].caption, "Save the changes?");
    EXPECT_EQ(prompt.messages[0].buttons, platform::Buttons::YesNoCancel);
    // The first message is the close question naming profilePath, even when more messages follow
    // it.
    EXPECT_EQ(prompt.messages[0].text, SaveChangesQuestion(path));
  }
  // Unchanged: no question at all.
  prompt.messages.clear();
  // An unmodified document closes at once, with no message shown.
  doc->SetModified(false);
  EXPECT_EQ(AskToCloseEditor(*doc, {}), EditorClose::Close);
  EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(ProfileEditingTest, TheQuestionNamesTheFileOrOffersOne) {
  EXPECT_EQ(SaveChangesQuestion("/p/T.qcp"),
            "Do you want to save these changes to the hard drive?\n   YES = Store the changes to '/p/T.qcp'\n"
            "    NO = Keep the changes for the current session only\n"
            "CANCEL = Return to the Profile Definition dialog box");
  // With an empty path, only the YES line changes, offering a file instead of naming one; the
  // other lines are padded so their equals signs line up.
  EXPECT_EQ(SaveChangesQuestion(""),
            "Do you want to save these changes to the hard drive?\n   YES = Store the changes in a file\n"
            "    NO = Keep the changes for the current session only\n"
            "CANCEL = Return to the Profile Definition dialog box");
}

}  // namespace
}  // namespace kelvora::chamber::testing
