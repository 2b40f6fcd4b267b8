/*
 * Holds the program's security level and runs every password check and password change. The level
 * is fixed at start by InitialSecurityLevel and afterwards changes only through SetLevelValue,
 * which also tells the listener. RequireLevel asks through the PasswordEntry and checks the answer
 * against the level's stored record; while security is off, CheckProgramPassword and
 * CheckCalibratePassword use the fixed password instead. ChangePassword and SetSectionHeadPassword
 * both end in StorePassword, which writes a record with a fresh salt.
 */
#include "security/Security.h"

#include "platform/Log.h"
#include "platform/Prompt.h"
#include "security/PasswordRecord.h"

namespace kelvora::security {
namespace {

constexpr std::string_view kPasswordSection = "Password";
constexpr std::string_view kNoPassword = "NONE";
// Read as the default of "Program" to tell a missing key from any stored value.
constexpr std::string_view kUnsetMarker = "415Unset80";

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr clamps to the text's length, so a text shorter than the prefix compares false, and an
  // empty prefix matches every text.
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::string_view SecurityLevelName(int level) {
  switch (level) {
    case kLevelOperator: return "Operator";
    case kLevelShiftHead: return "Shift Head";
    case kLevelSectionHead: return "Section Head";
    default: return {};
  }
}

int InitialSecurityLevel(const platform::IniFile& settings) {
  const std::string sectionHead = settings.GetString(kPasswordSection, "SectionHead", kNoPassword);
  const std::string shiftHead = settings.GetString(kPasswordSection, "ShiftHead", kNoPassword);
  // Each key is read as plain text, so a stored record counts as long as its value is not exactly
  // "NONE".
  return sectionHead != kNoPassword || shiftHead != kNoPassword ? kLevelOperator : kSecurityOff;
}

Security::Security(platform::IniFile settings, platform::Prompt& prompt, PasswordEntry entry)
    : settings_(std::move(settings)), prompt_(prompt), entry_(std::move(entry)),
      level_(InitialSecurityLevel(settings_)) {}

void Security::SetLevelValue(int level) {
  level_ = level;
  if (listener_) listener_(level_);
}

void Security::Say(std::string text, std::string caption) {
  // The caption picks the icon: empty for a confirmation with Information, any caption for an
  // Error.
  const platform::Icon icon = caption.empty() ? platform::Icon::Information : platform::Icon::Error;
  prompt_.Show(std::move(text), std::move(caption), platform::Buttons::Ok, icon, /*topmost=*/true);
}

std::optional<PasswordAnswer> Security::AskPassword(std::string caption, int presetLevel,
                                                    bool showLevels) {
  // Without a password window the answer is the same as Cancel, so RequireLevel leaves the level
  // as it was.
  if (!entry_) {
    platform::LogWarning("security: no password window available; treated as Cancel");
    return std::nullopt;
  }
  return entry_(PasswordRequest{std::move(caption), presetLevel, showLevels});
}

bool Security::VerifyLevelPassword(int level, std::string_view password) const {
  // A missing or damaged record verifies as the zeroed buffer, which no password matches.
  const PasswordRecord record =
      ReadPasswordRecord(settings_, PasswordRecordKey(level)).value_or(PasswordRecord{});
  // The level's name enters D2, so a record copied from the other level's key fails here.
  return VerifyPassword(record, password, SecurityLevelName(level));
}

bool Security::RequireLevel(int level) {
  // With security off, or already high enough (Section Head asking for Shift Head), no window
  // appears.
  if (!IsOn() || level_ >= level) return true;

  const std::optional<PasswordAnswer> answer = AskPassword("Enter Password", level, true);
  if (answer) {
    // The answer's level is the one chosen in the window, which may differ from the level asked
    // for.
    switch (answer->level) {
      // Choosing Operator lowers the level without any password.
      case kLevelOperator:
        SetLevelValue(kLevelOperator);
        Say("Security Level set to Operator");
        break;
      case kLevelShiftHead:
      case kLevelSectionHead:
        if (VerifyLevelPassword(answer->level, answer->password)) {
          SetLevelValue(answer->level);
          // The two texts differ in case; both are the program's own.
          Say(answer->level == kLevelShiftHead ? "Security level set to Shift Head"
                                               : "Security Level set to Section Head");
        } else {
          Say("Incorrect Password", "Error");
        }
        break;
      // Any other level in the answer is ignored and the level stays.
      default:
        break;
    }
  }
  // The result is read from the level after the answer: asked for Section Head, a correct Shift
  // Head password sets level 1 and still returns false.
  return level_ >= level;
}

void Security::SetLevel(int level) {
  if (!IsOn()) return;
  if (level == kLevelOperator) {
    SetLevelValue(kLevelOperator);
    Say("Security Level set to Operator");
  } else if (level == kLevelShiftHead || level == kLevelSectionHead) {
    // Lowering to, or staying at, a level already held needs no password.
    if (level_ >= level) {
      SetLevelValue(level);
      Say("Security level changed");
    } else {
      // On a wrong password or Cancel the level stays where it was.
      RequireLevel(level);
    }
  }
}

std::string Security::FixedPassword() const {
  return settings_.GetString(kPasswordSection, kFixedPasswordKey, kDefaultFixedPassword);
}

bool Security::AskFixedPassword(std::string caption, std::string_view fixed) {
  const std::optional<PasswordAnswer> answer =
      AskPassword(std::move(caption), kLevelOperator, /*showLevels=*/false);
  return answer && answer->password == fixed;
}

bool Security::CheckProgramPassword() {
  // With security on, editing the program needs the Shift Head level; the fixed password is not
  // used.
  if (IsOn()) return RequireShiftHead();
  const std::string fixed = FixedPassword();
  std::string stored = settings_.GetString(kPasswordSection, "Program", kUnsetMarker);
  // On the first run the key is missing, so the fixed password is written into "Program"; the next
  // check then starts with it and passes without asking.
  if (stored == kUnsetMarker) {
    stored = fixed;
    settings_.WriteString(kPasswordSection, "Program", stored);
  }
  // Once the fixed password is changed in settings, an old "Program" value no longer starts with
  // it and the window asks again.
  if (StartsWith(stored, fixed)) return true;
  return AskFixedPassword("Program Password", fixed);
}

bool Security::CheckCalibratePassword() {
  if (IsOn()) return RequireSectionHead();
  const std::string fixed = FixedPassword();
  // A missing "Calibrate" value reads as empty, which starts with the fixed password only when
  // that is empty too.
  if (StartsWith(settings_.GetString(kPasswordSection, "Calibrate", ""), fixed)) return true;
  // The value is cleared before asking, so a right answer here does not let the next calibration
  // through unasked.
  settings_.WriteString(kPasswordSection, "Calibrate", "");
  return AskFixedPassword("Calibrate Password", fixed);
}

ChangePasswordResult Security::ChangePassword(int level, std::string_view oldPassword,
                                              std::string_view newPassword,
                                              std::string_view confirm) {
  const std::string_view key = PasswordRecordKey(level);
  // Only Shift Head and Section Head have a record key.
  if (key.empty()) {
    prompt_.Show("Invalid Security Level Selected", "Error", platform::Buttons::Ok,
                 platform::Icon::Error);
    return ChangePasswordResult::InvalidLevel;
  }

  // The old password is skipped only while no readable record exists, so the first
  // password can be set. Deciding this by the record's first byte, as before, let an
  // empty old password through for any record whose salt began with zero.
  const std::optional<PasswordRecord> stored = ReadPasswordRecord(settings_, key);
  // Three cases: a stored record is checked against the old password; no record with an empty old
  // password skips the check; no record but a typed old password is checked against a zeroed
  // record.
  if ((stored || !oldPassword.empty()) &&
      !VerifyPassword(stored.value_or(PasswordRecord{}), oldPassword, SecurityLevelName(level))) {
    prompt_.Show("Old Password Incorrect", "Error", platform::Buttons::Ok, platform::Icon::Error);
    return ChangePasswordResult::OldPasswordIncorrect;
  }

  // Confirmation is checked only after the old password, so a wrong old password is reported
  // first.
  if (newPassword != confirm) return ChangePasswordResult::ConfirmMismatch;
  return StorePassword(level, newPassword);
}

bool Security::MaySetSectionHeadPassword() {
  const bool stored = ReadPasswordRecord(settings_, PasswordRecordKey(kLevelSectionHead)).has_value();
  // While no Section Head record can be read, Shift Head is enough; with security off
  // RequireShiftHead returns true.
  return stored ? RequireSectionHead() : RequireShiftHead();
}

ChangePasswordResult Security::SetSectionHeadPassword(std::string_view newPassword, std::string_view confirm) {
  // Mismatch is tested first, so an empty password with an empty confirmation reaches the empty
  // check below.
  if (newPassword != confirm) return ChangePasswordResult::ConfirmMismatch;
  if (newPassword.empty()) {
    // An empty password would switch security on with a lock anyone opens.
    prompt_.Show("The password must not be empty", "Error", platform::Buttons::Ok, platform::Icon::Error);
    return ChangePasswordResult::NotStored;
  }
  return StorePassword(kLevelSectionHead, newPassword);
}

ChangePasswordResult Security::StorePassword(int level, std::string_view newPassword) {
  const std::string_view key = PasswordRecordKey(level);
  // A fresh salt on every store means the same password stored twice gives two different records.
  const std::optional<PasswordSalt> salt = NewPasswordSalt();
  if (!salt || !WritePasswordRecord(settings_, key,
                                    MakePasswordRecord(newPassword, SecurityLevelName(level), *salt))) {
    // The log names which step failed: the random source or the write.
    platform::LogError(salt ? "security: the password record could not be written"
                            : "security: the system random source failed");
    prompt_.Show("Password Not Changed", "Error", platform::Buttons::Ok, platform::Icon::Error);
    return ChangePasswordResult::NotStored;
  }
  // An empty caption here, with the Information icon.
  prompt_.Show("Password Changed", "", platform::Buttons::Ok, platform::Icon::Information);
  return ChangePasswordResult::Changed;
}

}  // namespace kelvora::security
