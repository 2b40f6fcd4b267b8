#pragma once
// The texts of the codes the vibration link reports: Oscivane's own codes, and the
// operating-system codes its transport gives (the few that a bus call can produce).
#include <string>

#include "automation/OscivaneInterfaces.h"

namespace kelvora::automation::hresult {

// Oscivane's codes with a text of their own.
inline constexpr HResult kTestAlreadyRunning = HResultOf(0x80040200);
inline constexpr HResult kTestNotFound = HResultOf(0x80040202);
inline constexpr HResult kNoSuchDirectory = HResultOf(0x80040204);
inline constexpr HResult kCannotCreateFile = HResultOf(0x80040205);
inline constexpr HResult kFileExists = HResultOf(0x80040206);

// System codes the transport and the text conversions give.
inline constexpr HResult kFail = HResultOf(0x80004005);                 // E_FAIL
inline constexpr HResult kClassNotRegistered = HResultOf(0x80040154);   // nobody offers the service
inline constexpr HResult kServerExecFailure = HResultOf(0x80080005);    // the service did not start
inline constexpr HResult kTimeout = HResultOf(0x8001011F);              // the call got no reply in time
inline constexpr HResult kDisconnected = HResultOf(0x80010108);         // the application went away
inline constexpr HResult kInsufficientBuffer = HResultOf(0x8007007A);   // a path beyond 255 characters
inline constexpr HResult kNoUnicodeTranslation = HResultOf(0x80070459); // text that is not valid UTF-8

}  // namespace kelvora::automation::hresult

namespace kelvora::automation {

// The text of one of Oscivane's codes in the table; empty for any other code.
std::string KnownOscivaneErrorText(HResult code);
// True when the code comes from Oscivane's interfaces (facility ITF), so Oscivane may explain it.
bool IsInterfaceCode(HResult code);
// The system's text for a code, or empty when it has none.
std::string SystemMessageText(HResult code);
// "Unknown Error: %x".
std::string UnknownErrorText(HResult code);

}  // namespace kelvora::automation
