#pragma once
// Whole-file saves that never leave a damaged file in place of a good one: write a
// temporary file in the same folder, flush and fsync it, rename it over the target,
// fsync the folder.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace kelvora::platform {

// On failure returns false, leaves any previous file untouched and, when `error` is
// given, puts a short reason there.
bool WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                         std::string* error = nullptr);
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view text,
                         std::string* error = nullptr);

// Whole file into memory; false when it cannot be read.
bool ReadWholeFile(const std::filesystem::path& file, std::string& bytes);

}  // namespace kelvora::platform
