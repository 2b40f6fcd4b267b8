/*
 * Maps the codes the vibration link meets to texts. Two fixed tables pair codes with texts, and
 * Find searches one of them and returns an empty string when the code is absent. That empty result
 * lets a caller fall through from Oscivane's own texts to the system texts and finally to
 * UnknownErrorText, which always gives a text.
 */
#include "automation/OscivaneErrors.h"

#include <cstdint>

#include "platform/Text.h"

namespace kelvora::automation {
namespace {

struct CodeText {
  HResult code;
  const char* text;
};

constexpr CodeText kOscivaneTexts[] = {
    {hresult::kTestAlreadyRunning, "Test is already running"},
    {hresult::kTestNotFound, "Test not found"},
    {hresult::kNoSuchDirectory, "No such directory"},
    {hresult::kCannotCreateFile, "Can't create file"},
    {hresult::kFileExists, "File exists"},
};

// The system texts of the codes this link can meet, worded as the system words them.
constexpr CodeText kSystemTexts[] = {
    {hresult::kFail, "Unspecified error"},
    {hresult::kClassNotRegistered, "Class not registered"},
    {hresult::kServerExecFailure, "Server execution failed"},
    {hresult::kTimeout, "This operation returned because the timeout period expired."},
    {hresult::kDisconnected, "The object invoked has disconnected from its clients."},
    {hresult::kInsufficientBuffer, "The data area passed to a system call is too small."},
    {hresult::kNoUnicodeTranslation, "No mapping for the Unicode character exists in the target multi-byte code page."},
};

template <std::size_t N>
std::string Find(const CodeText (&table)[N], HResult code) {
  for (const CodeText& entry : table) {
    if (entry.code == code) return entry.text;
  }
  // Empty means that the table has no text for this code.
  return {};
}

}  // namespace

std::string KnownOscivaneErrorText(HResult code) { return Find(kOscivaneTexts, code); }

bool IsInterfaceCode(HResult code) {
  // The mask keeps the facility field, bits 16..28, and 4 is the interface facility. For example,
  // 0x80040200 masks to 0x00040000, which is true, while 0x80070459 masks to 0x00070000, which is
  // false.
  return (static_cast<std::uint32_t>(code) & 0x1FFF0000u) == 0x00040000u;
}

std::string SystemMessageText(HResult code) { return Find(kSystemTexts, code); }

std::string UnknownErrorText(HResult code) {
  // The code is printed as unsigned hex without a prefix, so 0x80040201 gives "Unknown Error:
  // 80040201".
  return platform::FormatC("Unknown Error: %x", static_cast<unsigned>(code));
}

}  // namespace kelvora::automation
