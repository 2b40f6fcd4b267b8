/*
 * Tests Security, which guards actions behind the levels operator, shift head and section head,
 * using records in the Password section of chamber.ini, plus the fixed Program and Calibrate
 * passwords. Start() builds a new Security on the same file, as a program restart would, and wires
 * it to a RecordingPrompt for messages and to a ScriptedPasswordWindow for password questions.
 * Security reads its start level when it is built, so a password stored through one instance takes
 * effect only at a later Start(). Tests queue window answers before the call that asks, then check
 * the recorded requests, the message texts and captions, and the file's contents.
 */
#include "security/Security.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "security/PasswordRecord.h"
#include "support/TempFolder.h"

namespace kelvora::security {
namespace {

// The password window, scripted: answers front to back, Cancel when none is left.
struct ScriptedPasswordWindow {
  // Queued answers, used front to back. A nullopt entry acts as Cancel.
  std::deque<std::optional<PasswordAnswer>> answers;
  // Every request is kept, so tests can check its caption, its preset level and whether it offered
  // a level choice.
  std::vector<PasswordRequest> requests;

  // The lambda captures this, so the window must outlive every Security built from it. The fixture
  // owns the window, and each Security is local to a test body.
  PasswordEntry Entry() {
    return [this](const PasswordRequest& request) -> std::optional<PasswordAnswer> {
      requests.push_back(request);
      // An empty queue answers as Cancel, so a test that queued too few answers gets a refusal
      // rather than a blocked call.
      if (answers.empty()) return std::nullopt;
      std::optional<PasswordAnswer> answer = answers.front();
      answers.pop_front();
      return answer;
    };
  }
};

// The fixture shares one RecordingPrompt and one ScriptedPasswordWindow across all Security
// instances of a test, so messages and requests pile up until a test clears them.
class SecurityTest : public ::testing::Test {
 protected:
  void WriteIni(const std::string& text) { kelvora::test::WriteBytes(iniPath, text); }
  // A new IniFile on each call, so each read sees what the file holds on disk at that moment,
  // including WriteIni changes.
  platform::IniFile Ini() const { return platform::IniFile(iniPath); }

  // A new start of the program on the same settings file.
  Security Start() { return Security(Ini(), prompt, window.Entry()); }

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const platform::Message& m : prompt.messages) texts.push_back(m.text);
    return texts;
  }

  // Sets a level password the way an operator does on a fresh installation.
  void StorePassword(int level, const std::string& password) {
    // An empty old password is accepted only while the level has no record, so each level can be
    // stored once this way. Messages are cleared afterwards, so a test sees only its own.
    Security security = Start();
    ASSERT_EQ(security.ChangePassword(level, "", password, password), ChangePasswordResult::Changed);
    prompt.messages.clear();
  }

  kelvora::test::TempFolder folder;
  // The file does not exist until something writes it; Start() on a missing file behaves like the
  // empty case in StartLevelFollowsTheLevelKeys.
  std::filesystem::path iniPath = folder.path() / "chamber.ini";
  platform::RecordingPrompt prompt;
  ScriptedPasswordWindow window;
};

TEST_F(SecurityTest, WithoutPasswordSectionEveryCheckPassesUnasked) {
  WriteIni("[Units]\r\nTemperature=0\r\n");
  Security security = Start();
  // With no Password section, security is off: every check passes without a window or a message,
  // and SetLevel is ignored.
  EXPECT_EQ(security.Level(), kSecurityOff);
  EXPECT_FALSE(security.IsOn());
  EXPECT_TRUE(security.RequireLevel(1));
  EXPECT_TRUE(security.RequireShiftHead());
  EXPECT_TRUE(security.RequireSectionHead());
  security.SetLevel(2);  // the menu does not exist; nothing happens
  EXPECT_EQ(security.Level(), kSecurityOff);
  EXPECT_TRUE(window.requests.empty());
  EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(SecurityTest, StartLevelFollowsTheLevelKeys) {
  struct Case {
    const char* ini;
    int level;
  };
  // Security starts at operator when a ShiftHead or SectionHead key holds anything but NONE, even
  // an empty value or "00". Section and key names match in any case, but only upper-case NONE
  // counts as unset, so "none" turns security on. A Program key alone leaves security off.
  for (const Case& c : {Case{"", kSecurityOff},
                        Case{"[Password]\r\nShiftHead=NONE\r\nSectionHead=NONE\r\n", kSecurityOff},
                        Case{"[Password]\r\nProgram=Kestrel\r\n", kSecurityOff},
                        Case{"[Password]\r\nShiftHead=NONE\r\nSectionHead=00\r\n", kLevelOperator},
                        Case{"[password]\r\nshifthead=\r\n", kLevelOperator},
                        Case{"[Password]\r\nShiftHead=none\r\n", kLevelOperator}}) {
    WriteIni(c.ini);
    EXPECT_EQ(InitialSecurityLevel(Ini()), c.level) << c.ini;
  }
}

TEST_F(SecurityTest, FirstPasswordWithEmptyOldPasswordTurnsSecurityOnAtNextStart) {
  Security first = Start();
  ASSERT_FALSE(first.IsOn());
  // On a fresh file with security off, the empty old password is accepted. The success message has
  // an empty caption, unlike the error messages, which use "Error".
  EXPECT_EQ(first.ChangePassword(kLevelShiftHead, "", "Opal#77", "Opal#77"),
            ChangePasswordResult::Changed);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Password Changed"});
  EXPECT_EQ(prompt.messages[0].caption, "");
  EXPECT_EQ(first.Level(), kSecurityOff);  // a change does not change the level

  Security next = Start();
  // The new start reads the stored record and begins at operator.
  EXPECT_EQ(next.Level(), kLevelOperator);
}

TEST_F(SecurityTest, TheFirstSectionHeadPasswordSwitchesSecurityOnAndOnlyASectionHeadReplacesIt) {
  Security off = Start();
  ASSERT_TRUE(off.MaySetSectionHeadPassword()) << "security off, nothing stored: no question";
  EXPECT_TRUE(window.requests.empty());
  // An empty new password is refused as NotStored, and a mismatched confirmation as
  // ConfirmMismatch. Neither stores anything.
  EXPECT_EQ(off.SetSectionHeadPassword("", ""), ChangePasswordResult::NotStored);
  EXPECT_EQ(off.SetSectionHeadPassword("Quartz9", "Quartz8"), ChangePasswordResult::ConfirmMismatch);
  ASSERT_EQ(off.SetSectionHeadPassword("Quartz9", "Quartz9"), ChangePasswordResult::Changed);
  EXPECT_EQ(off.Level(), kSecurityOff) << "on from the next start";

  Security on = Start();
  ASSERT_EQ(on.Level(), kLevelOperator);
  // An operator is asked for the Section Head password; a wrong one or Cancel refuses.
  window.answers = {PasswordAnswer{kLevelSectionHead, "guess"}, std::nullopt};
  EXPECT_FALSE(on.MaySetSectionHeadPassword());
  EXPECT_FALSE(on.MaySetSectionHeadPassword());
  ASSERT_EQ(window.requests.size(), 2u);
  EXPECT_EQ(window.requests[0].presetLevel, kLevelSectionHead);
  window.answers = {PasswordAnswer{kLevelSectionHead, "Quartz9"}};
  // Given the current Section Head password, an operator may replace it. The next start accepts
  // only the new one.
  ASSERT_TRUE(on.MaySetSectionHeadPassword());
  ASSERT_EQ(on.SetSectionHeadPassword("Basalt4", "Basalt4"), ChangePasswordResult::Changed);
  window.answers = {PasswordAnswer{kLevelSectionHead, "Basalt4"}};
  // The answer is queued before Start(), because the queue belongs to the fixture, not to a
  // Security instance.
  Security again = Start();
  EXPECT_TRUE(again.RequireSectionHead());
}

TEST_F(SecurityTest, WithOnlyAShiftHeadStoredTheFirstSectionHeadPasswordNeedsAShiftHead) {
  StorePassword(kLevelShiftHead, "Opal#77");
  Security security = Start();
  window.answers = {std::nullopt};
  EXPECT_FALSE(security.MaySetSectionHeadPassword()) << "an operator may not make himself section head";
  // With no Section Head record to check against, the question asks for the Shift Head level
  // instead.
  EXPECT_EQ(window.requests.back().presetLevel, kLevelShiftHead);
  window.answers = {PasswordAnswer{kLevelShiftHead, "Opal#77"}};
  EXPECT_TRUE(security.MaySetSectionHeadPassword());
}

TEST_F(SecurityTest, RaisingTheLevelNeedsTheRightPassword) {
  StorePassword(kLevelShiftHead, "Opal#77");
  StorePassword(kLevelSectionHead, "Basalt9");
  Security security = Start();
  std::vector<int> repaints;
  // The listener receives the new level each time the level rises. It is called only once here:
  // failed checks and checks that need no question do not call it.
  security.SetLevelListener([&](int level) { repaints.push_back(level); });

  window.answers = {PasswordAnswer{kLevelShiftHead, "wrong"}, PasswordAnswer{kLevelShiftHead, "Opal#77"}};
  // The first queued answer is wrong: the check fails, an Error message appears and the level
  // stays at operator. The next call uses the right password.
  EXPECT_FALSE(security.RequireShiftHead());
  EXPECT_EQ(security.Level(), kLevelOperator);
  EXPECT_TRUE(security.RequireShiftHead());
  EXPECT_EQ(security.Level(), kLevelShiftHead);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Incorrect Password", "Security level set to Shift Head"}));
  EXPECT_EQ(prompt.messages[0].caption, "Error");
  // Both the error and the confirmation message are shown topmost.
  EXPECT_TRUE(prompt.messages[0].topmost && prompt.messages[1].topmost);
  EXPECT_EQ(repaints, std::vector<int>{kLevelShiftHead});

  ASSERT_EQ(window.requests.size(), 2u);
  EXPECT_EQ(window.requests[0].caption, "Enter Password");
  EXPECT_EQ(window.requests[0].presetLevel, kLevelShiftHead);
  // The window offers a level choice, preset to the level being asked for.
  EXPECT_TRUE(window.requests[0].showLevels);

  // Already high enough: no question.
  EXPECT_TRUE(security.RequireShiftHead());
  // Still two requests: the window was not opened again.
  EXPECT_EQ(window.requests.size(), 2u);

  // A shift-head password does not open the section-head level.
  prompt.messages.clear();
  window.answers = {PasswordAnswer{kLevelSectionHead, "Opal#77"}, PasswordAnswer{kLevelSectionHead, "Basalt9"}};
  // A Section Head check compares only against the Section Head record, so the Shift Head password
  // is refused. Texts are compared exactly, including "level" versus "Level" in the two
  // confirmation messages.
  EXPECT_FALSE(security.RequireSectionHead());
  EXPECT_EQ(security.Level(), kLevelShiftHead);
  EXPECT_TRUE(security.RequireSectionHead());
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Incorrect Password", "Security Level set to Section Head"}));
  EXPECT_EQ(window.requests.back().presetLevel, kLevelSectionHead);
}

TEST_F(SecurityTest, ChoosingAnotherLevelInThePasswordWindow) {
  StorePassword(kLevelSectionHead, "Basalt9");
  Security security = Start();

  // Cancel changes nothing and says nothing.
  EXPECT_FALSE(security.RequireShiftHead());
  EXPECT_TRUE(prompt.messages.empty());

  // Section Head chosen where Shift Head was asked for: a higher level serves.
  window.answers = {PasswordAnswer{kLevelSectionHead, "Basalt9"}};
  EXPECT_TRUE(security.RequireShiftHead());
  EXPECT_EQ(security.Level(), kLevelSectionHead);

  // Operator chosen in the window: the level drops and the check fails.
  Security other = Start();
  prompt.messages.clear();
  window.answers = {PasswordAnswer{kLevelOperator, ""}};
  // Choosing Operator in the window needs no password. It lowers the level, announces it, and the
  // Shift Head check fails.
  EXPECT_FALSE(other.RequireShiftHead());
  EXPECT_EQ(other.Level(), kLevelOperator);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Security Level set to Operator"});
}

TEST_F(SecurityTest, MenuLowersWithoutPasswordAndRaisesWithOne) {
  StorePassword(kLevelShiftHead, "Opal#77");
  StorePassword(kLevelSectionHead, "Basalt9");
  Security security = Start();
  window.answers = {PasswordAnswer{kLevelSectionHead, "Basalt9"}};
  // Raising through the menu opens the window, preset to the target level.
  security.SetLevel(kLevelSectionHead);
  ASSERT_EQ(security.Level(), kLevelSectionHead);
  EXPECT_EQ(window.requests.back().presetLevel, kLevelSectionHead);

  prompt.messages.clear();
  // Lowering needs no password, so the requests still number one. The drop to Shift Head says
  // "Security level changed", and the drop to Operator has its own text.
  security.SetLevel(kLevelShiftHead);
  EXPECT_EQ(security.Level(), kLevelShiftHead);
  security.SetLevel(kLevelOperator);
  EXPECT_EQ(security.Level(), kLevelOperator);
  EXPECT_EQ(window.requests.size(), 1u);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Security level changed", "Security Level set to Operator"}));
}

TEST_F(SecurityTest, SamePasswordTwiceGivesDifferentRecordsThatBothVerify) {
  // Each change draws a new salt, so storing the same password again gives different hex text.
  StorePassword(kLevelShiftHead, "Opal#77");
  const std::optional<std::string> first = Ini().Find("Password", "ShiftHead");
  Security security = Start();
  ASSERT_EQ(security.ChangePassword(kLevelShiftHead, "Opal#77", "Opal#77", "Opal#77"),
            ChangePasswordResult::Changed);
  const std::optional<std::string> second = Ini().Find("Password", "ShiftHead");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);

  // Each stored value is written back on its own and verified by a fresh Start(), so both records
  // must accept the password.
  for (const std::string& stored : {*first, *second}) {
    WriteIni("[Password]\r\nShiftHead=" + stored + "\r\n");
    Security started = Start();
    window.answers = {PasswordAnswer{kLevelShiftHead, "Opal#77"}};
    EXPECT_TRUE(started.RequireShiftHead()) << stored;
  }
}

TEST_F(SecurityTest, ChangingAPasswordChecksLevelOldPasswordAndConfirmation) {
  StorePassword(kLevelShiftHead, "Opal#77");
  const std::optional<std::string> before = Ini().Find("Password", "ShiftHead");
  Security security = Start();
  struct Case {
    int level;
    const char *oldPassword, *newPassword, *confirm;
    ChangePasswordResult result;
    const char* message;  // "" when none
  };
  // Levels 0 and 3 give InvalidLevel. At level 1, an empty or wrong-case old password is refused
  // with an Error message. With the right old password, a confirmation mismatch is refused without
  // any message.
  for (const Case& c : {Case{0, "", "a", "a", ChangePasswordResult::InvalidLevel, "Invalid Security Level Selected"},
                        Case{3, "", "a", "a", ChangePasswordResult::InvalidLevel, "Invalid Security Level Selected"},
                        Case{1, "", "a", "a", ChangePasswordResult::OldPasswordIncorrect, "Old Password Incorrect"},
                        Case{1, "opal#77", "a", "a", ChangePasswordResult::OldPasswordIncorrect, "Old Password Incorrect"},
                        Case{1, "Opal#77", "a", "b", ChangePasswordResult::ConfirmMismatch, ""},
                        // No record yet for Section Head, but a typed old password is still checked.
                        Case{2, "guess", "a", "a", ChangePasswordResult::OldPasswordIncorrect, "Old Password Incorrect"}}) {
    prompt.messages.clear();
    EXPECT_EQ(security.ChangePassword(c.level, c.oldPassword, c.newPassword, c.confirm), c.result)
        << c.level << " " << c.oldPassword;
    // An empty expected message means the case must show nothing at all.
    if (*c.message) {
      ASSERT_EQ(Texts(), std::vector<std::string>{c.message});
      EXPECT_EQ(prompt.messages[0].caption, "Error");
    } else {
      EXPECT_TRUE(prompt.messages.empty());
    }
  }
  // No refused change wrote to the file: the Shift Head value is unchanged and no Section Head key
  // appeared.
  EXPECT_EQ(Ini().Find("Password", "ShiftHead"), before);
  EXPECT_FALSE(Ini().Find("Password", "SectionHead").has_value());
}

// A stored record whose salt begins with a zero byte must still demand the old
// password (the first byte once decided whether a password was set at all).
TEST_F(SecurityTest, RecordWithZeroFirstSaltByteStillNeedsTheOldPassword) {
  // The salt is zero except its second byte, so its first byte is zero while the record still
  // differs from an empty one.
  PasswordSalt salt{};
  salt[1] = 0x5A;
  ASSERT_TRUE(WritePasswordRecord(Ini(), "ShiftHead", MakePasswordRecord("Opal#77", "Shift Head", salt)));
  Security security = Start();
  // The empty old password must be refused even though the stored salt's first byte is zero.
  EXPECT_EQ(security.ChangePassword(kLevelShiftHead, "", "mine", "mine"),
            ChangePasswordResult::OldPasswordIncorrect);
  EXPECT_EQ(security.ChangePassword(kLevelShiftHead, "Opal#77", "mine", "mine"),
            ChangePasswordResult::Changed);
}

TEST_F(SecurityTest, DamagedRecordFailsVerification) {
  StorePassword(kLevelShiftHead, "Opal#77");
  std::string stored = *Ini().Find("Password", "ShiftHead");
  // Changing the hex digit at position 50 damages the stored bytes. The key still turns security
  // on, but verifying the right password must fail with "Incorrect Password".
  stored[50] = stored[50] == 'A' ? 'B' : 'A';
  WriteIni("[Password]\r\nShiftHead=" + stored + "\r\n");
  Security security = Start();
  ASSERT_TRUE(security.IsOn());
  window.answers = {PasswordAnswer{kLevelShiftHead, "Opal#77"}};
  EXPECT_FALSE(security.RequireShiftHead());
  EXPECT_EQ(Texts(), std::vector<std::string>{"Incorrect Password"});
}

TEST_F(SecurityTest, UnwritableSettingsFileIsNotReportedAsChanged) {
  // The settings file's folder does not exist, so the write fails. ChangePassword must return
  // NotStored and show "Password Not Changed" as an Error.
  Security security(platform::IniFile(folder.path() / "missing-folder" / "chamber.ini"), prompt,
                    window.Entry());
  EXPECT_EQ(security.ChangePassword(kLevelShiftHead, "", "Opal#77", "Opal#77"),
            ChangePasswordResult::NotStored);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Password Not Changed"});
  EXPECT_EQ(prompt.messages[0].caption, "Error");
}

TEST_F(SecurityTest, ProgramPasswordWithSecurityOff) {
  // A missing key gets the fixed value and editing is allowed at once.
  Security security = Start();
  EXPECT_TRUE(security.CheckProgramPassword());
  // The missing Program key is written with the fixed password Kestrel.
  EXPECT_EQ(Ini().Find("Password", "Program"), std::optional<std::string>("Kestrel"));
  EXPECT_TRUE(window.requests.empty());

  // A value that begins with the fixed password also passes unasked.
  WriteIni("[Password]\r\nProgram=Kestrel-site 4\r\n");
  EXPECT_TRUE(security.CheckProgramPassword());
  EXPECT_TRUE(window.requests.empty());

  // Any other value: the window asks; only the exact fixed password passes.
  WriteIni("[Password]\r\nProgram=locked\r\n");
  // Only an exact match passes: "kestrel" and "Kestrel " fail, and the fourth call gets Cancel.
  // The stored value stays "locked", and no message is shown.
  window.answers = {PasswordAnswer{0, "kestrel"}, PasswordAnswer{0, "Kestrel "}, PasswordAnswer{0, "Kestrel"}};
  EXPECT_FALSE(security.CheckProgramPassword());
  EXPECT_FALSE(security.CheckProgramPassword());
  EXPECT_TRUE(security.CheckProgramPassword());
  EXPECT_FALSE(security.CheckProgramPassword());  // Cancel
  ASSERT_EQ(window.requests.size(), 4u);
  EXPECT_EQ(window.requests[0].caption, "Program Password");
  EXPECT_FALSE(window.requests[0].showLevels);
  EXPECT_EQ(Ini().Find("Password", "Program"), std::optional<std::string>("locked"));
  EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(SecurityTest, CalibratePasswordWithSecurityOff) {
  // A Calibrate value equal to the fixed password passes without asking.
  WriteIni("[Password]\r\nCalibrate=Kestrel\r\n");
  Security security = Start();
  EXPECT_TRUE(security.CheckCalibratePassword());
  EXPECT_TRUE(window.requests.empty());

  WriteIni("[Password]\r\nCalibrate=something\r\n");
  // The right answer passes and empties the stored Calibrate value.
  window.answers = {PasswordAnswer{0, "Kestrel"}};
  EXPECT_TRUE(security.CheckCalibratePassword());
  EXPECT_EQ(Ini().Find("Password", "Calibrate"), std::optional<std::string>(""));
  ASSERT_EQ(window.requests.size(), 1u);
  EXPECT_EQ(window.requests[0].caption, "Calibrate Password");
  EXPECT_FALSE(window.requests[0].showLevels);

  // A missing key asks too.
  WriteIni("");
  // Unlike Program, a missing Calibrate key is not filled in: the window asks, and the empty queue
  // answers Cancel.
  EXPECT_FALSE(security.CheckCalibratePassword());
  EXPECT_EQ(window.requests.size(), 2u);
}

TEST_F(SecurityTest, FixedPasswordComesFromTheSettings) {
  // A FixedPassword key replaces Kestrel for both checks. The missing Program key is written with
  // Granite, and Calibrate accepts Granite but not Kestrel.
  WriteIni("[Password]\r\nFixedPassword=Granite\r\nCalibrate=x\r\n");
  Security security = Start();
  EXPECT_TRUE(security.CheckProgramPassword());
  EXPECT_EQ(Ini().Find("Password", "Program"), std::optional<std::string>("Granite"));
  window.answers = {PasswordAnswer{0, "Kestrel"}, PasswordAnswer{0, "Granite"}};
  EXPECT_FALSE(security.CheckCalibratePassword());
  EXPECT_TRUE(security.CheckCalibratePassword());
}

TEST_F(SecurityTest, WithSecurityOnTheFixedPasswordsGiveWayToTheLevels) {
  // With security on, the Program and Calibrate values are not consulted. Program asks through the
  // level window preset to Shift Head, so Kestrel is refused, and Calibrate asks for Section Head.
  WriteIni("[Password]\r\nProgram=Kestrel\r\nCalibrate=Kestrel\r\n");
  StorePassword(kLevelShiftHead, "Opal#77");
  StorePassword(kLevelSectionHead, "Basalt9");
  Security security = Start();
  window.answers = {PasswordAnswer{kLevelShiftHead, "Kestrel"}, PasswordAnswer{kLevelShiftHead, "Opal#77"}};
  EXPECT_FALSE(security.CheckProgramPassword());
  EXPECT_TRUE(security.CheckProgramPassword());
  EXPECT_EQ(window.requests[0].caption, "Enter Password");
  EXPECT_EQ(window.requests[0].presetLevel, kLevelShiftHead);

  // The queue is empty, so the window answers Cancel.
  EXPECT_FALSE(security.CheckCalibratePassword());  // Cancel
  EXPECT_EQ(window.requests.back().presetLevel, kLevelSectionHead);
}

}  // namespace
}  // namespace kelvora::security
