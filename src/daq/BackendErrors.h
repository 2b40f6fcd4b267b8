#pragma once
// The status codes and texts of the back ends that work without the vendor's library
// (simulated, replay, and the stand-in for one that is unavailable). They lie apart
// from the vendor's own codes, so a line in the log says which side failed.
#include <string>

#include "daq/DaqBackend.h"

namespace kelvora::daq::backend_error {

inline constexpr DaqStatus kInvalidTask = -91001;
inline constexpr DaqStatus kUnknownDevice = -91002;
inline constexpr DaqStatus kUnknownChannel = -91003;
inline constexpr DaqStatus kDuplicateChannel = -91004;
inline constexpr DaqStatus kMixedChannels = -91005;
inline constexpr DaqStatus kNoChannels = -91006;
inline constexpr DaqStatus kTaskRunning = -91007;
inline constexpr DaqStatus kTaskNotRunning = -91008;
inline constexpr DaqStatus kBadTiming = -91009;
inline constexpr DaqStatus kNoSampleClock = -91010;
inline constexpr DaqStatus kBadArgument = -91011;
inline constexpr DaqStatus kArrayTooSmall = -91012;
inline constexpr DaqStatus kReadTimeout = -91013;
inline constexpr DaqStatus kWrongChannelKind = -91014;
inline constexpr DaqStatus kValueOutOfRange = -91015;
inline constexpr DaqStatus kWaitTimeout = -91016;
inline constexpr DaqStatus kUnavailable = -91017;

// The fixed text of one of these codes; "Error %d" for any other.
std::string Text(DaqStatus code);

// Records `code` with its details as the last error of the calling thread (the text
// GetExtendedErrorInfo gives) and returns the code.
DaqStatus Fail(DaqStatus code, const std::string& details);
// The last error of the calling thread: the code's text, a line break and the details.
std::string LastErrorText();

}  // namespace kelvora::daq::backend_error
