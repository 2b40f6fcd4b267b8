#pragma once
// Security levels: with level passwords stored in chamber.ini [Password] the program
// starts at "Operator" and a shift head or section head raises the level with a
// password; without them security is off and only the fixed program and calibration
// passwords guard editing and calibration. Other modules call the checks below before
// they act. Every message goes through the Prompt; the typed password comes through a
// PasswordEntry, which the desktop program implements with its password window.
// Used on the user-interface thread only.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/IniFile.h"

namespace kelvora::platform { class Prompt; }

namespace kelvora::security {

inline constexpr int kSecurityOff = -1;
inline constexpr int kLevelOperator = 0;
inline constexpr int kLevelShiftHead = 1;
inline constexpr int kLevelSectionHead = 2;

// "Operator", "Shift Head", "Section Head"; empty for any other value.
std::string_view SecurityLevelName(int level);

// What the password window is asked to show.
struct PasswordRequest {
  std::string caption;      // "Enter Password", "Program Password" or "Calibrate Password"
  int presetLevel = kLevelOperator;
  bool showLevels = true;   // the level list is hidden when security is off
};

// What it returns on OK: the chosen level and the typed text (Windows-1252 bytes).
struct PasswordAnswer {
  int level = kLevelOperator;
  std::string password;
};

// Shows the password window; nullopt on Cancel.
using PasswordEntry = std::function<std::optional<PasswordAnswer>(const PasswordRequest&)>;

enum class ChangePasswordResult {
  Changed,               // stored; the window closes
  InvalidLevel,          // not Shift Head or Section Head
  OldPasswordIncorrect,  // the window stays open
  ConfirmMismatch,       // new and confirm differ: nothing stored, the window stays open
  NotStored,             // no random salt or the settings file could not be written
};

// [Password] key and default of the fixed password used while security is off. It was
// built into the program; as a setting a site can change it without a new build.
// "Program" or "Calibrate" values that begin with it let the action through unasked
// (so an empty fixed password lets everything through).
inline constexpr std::string_view kFixedPasswordKey = "FixedPassword";
inline constexpr std::string_view kDefaultFixedPassword = "Kestrel";

// Start-up rule: security is on (level 0) as soon as either level key of [Password]
// holds anything but "NONE".
int InitialSecurityLevel(const platform::IniFile& settings);

class Security {
 public:
  // Decides the start level from `settings` at once.
  Security(platform::IniFile settings, platform::Prompt& prompt, PasswordEntry entry = {});
  // One level per program: a copy would go its own way.
  Security(const Security&) = delete;
  Security& operator=(const Security&) = delete;

  void SetPasswordEntry(PasswordEntry entry) { entry_ = std::move(entry); }
  // Called after every change of the level (the status bar repaints its pane).
  void SetLevelListener(std::function<void(int)> listener) { listener_ = std::move(listener); }

  int Level() const { return level_; }
  bool IsOn() const { return level_ != kSecurityOff; }

  // True when security is off or the level is at least `level`; otherwise the
  // password window asks, and the answer decides.
  bool RequireLevel(int level);
  bool RequireShiftHead() { return RequireLevel(kLevelShiftHead); }
  bool RequireSectionHead() { return RequireLevel(kLevelSectionHead); }

  // With security on the shift-head (program) or section-head (calibrate) level;
  // with security off the fixed password rules of [Password] "Program" / "Calibrate".
  bool CheckProgramPassword();
  bool CheckCalibratePassword();

  // The "Security" menu's "Operator", "Shift Head" and "Section Head" commands:
  // lowering needs no password, raising goes through RequireLevel.
  void SetLevel(int level);

  // OK in the change-password window. Shows its own messages; does not change the level.
  ChangePasswordResult ChangePassword(int level, std::string_view oldPassword,
                                      std::string_view newPassword, std::string_view confirm);

  // Setting the Section Head password from the program, which is how security is
  // switched on: while none is stored it takes the shift-head level (nothing while
  // security is off), once one is stored the section-head level.
  bool MaySetSectionHeadPassword();
  // After that check: stores a new Section Head password without asking the old one.
  // An empty password is refused. Security is on from the next start.
  ChangePasswordResult SetSectionHeadPassword(std::string_view newPassword, std::string_view confirm);

 private:
  void SetLevelValue(int level);
  void Say(std::string text, std::string caption = {});
  std::optional<PasswordAnswer> AskPassword(std::string caption, int presetLevel, bool showLevels);
  bool VerifyLevelPassword(int level, std::string_view password) const;
  std::string FixedPassword() const;
  bool AskFixedPassword(std::string caption, std::string_view fixed);
  ChangePasswordResult StorePassword(int level, std::string_view newPassword);

  platform::IniFile settings_;
  platform::Prompt& prompt_;
  PasswordEntry entry_;
  std::function<void(int)> listener_;
  int level_ = kSecurityOff;
};

}  // namespace kelvora::security
