#pragma once
// Temporary files in the user's temporary folder, created exclusively under a name no
// one can guess, so another user cannot plant a file or link there first.
#include <optional>
#include <string>
#include <string_view>

namespace kelvora::platform {

// $TMPDIR when it names an existing folder, otherwise "/tmp"; without a trailing "/".
std::string TemporaryFolder();

// Creates "<folder>/<prefix>XXXXXX<suffix>" (the X random, mode 0600, never an existing
// name), writes `bytes` into it and returns its path; nullopt when that failed, and no
// file is left behind.
std::optional<std::string> WriteNewTemporaryFile(const std::string& folder, std::string_view prefix,
                                                 std::string_view suffix, std::string_view bytes);

// Creates a private folder "<folder>/<prefix>XXXXXX"; nullopt when that failed.
std::optional<std::string> MakeTemporaryFolder(const std::string& folder, std::string_view prefix);

}  // namespace kelvora::platform
