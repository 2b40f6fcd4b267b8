#pragma once
// Whole-file saves that never leave a damaged file in place of a good one: write a
// temporary file in the same folder, flush and fsync it, rename it over the target,
// fsync the folder. A symbolic link is followed and its target replaced (the link stays
// a link); a file the user may not write, or that has no write permission at all, is
// refused; a new file gets the permissions the umask allows; the temporary file is
// removed on every failure path and carries kSaveTempMarker in its name, so one left by
// a crash is recognised at the next start.
//
// Reads of outside input take regular files of bounded size only: a directory, FIFO or
// device is refused without blocking on it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace kelvora::platform {

// ".NAME.kelvora-save-XXXXXXXX" beside the file being saved.
inline constexpr std::string_view kSaveTempMarker = ".kelvora-save-";

// The largest file ReadWholeFile takes by default (the largest chamber data file is
// well below it). Larger files are refused with a message instead of filling memory.
inline constexpr std::uintmax_t kMaxInputFileBytes = 64u * 1024u * 1024u;

enum class SaveMode {
  Replace,        // the normal save
  KeepExisting,   // fails with SaveResult::Exists when the target is already there
};

enum class SaveResult { Written, Exists, Failed };

// On failure leaves any previous file untouched and, when `error` is given, puts a
// short reason there that names the file.
SaveResult SaveFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                              SaveMode mode, std::string* error = nullptr);
bool WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                         std::string* error = nullptr);
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view text,
                         std::string* error = nullptr);

// The file a save of `path` writes: symbolic links followed (the result need not exist).
// False with a reason for a loop of links.
bool ResolveSaveTarget(const std::filesystem::path& path, std::filesystem::path& resolved,
                       std::string* error = nullptr);

enum class ReadResult {
  Read,      // `bytes` holds the file
  Missing,   // there is no such file
  Failed,    // it exists but could not be read, or is not a regular file, or too large
};

// A file's bytes in a buffer that is not cleared before the read fills it: for large
// files read only to be parsed, where clearing would cost as much as the read.
struct FileBytes {
  std::unique_ptr<std::uint8_t[]> data;
  std::size_t size = 0;
  std::span<const std::uint8_t> Span() const { return {data.get(), size}; }
};

// Whole file into memory. `error` receives the reason for Failed, naming the file.
ReadResult ReadExistingFile(const std::filesystem::path& file, std::string& bytes,
                            std::string* error = nullptr, std::uintmax_t maxBytes = kMaxInputFileBytes);
ReadResult ReadExistingFile(const std::filesystem::path& file, FileBytes& bytes,
                            std::string* error = nullptr, std::uintmax_t maxBytes = kMaxInputFileBytes);

// Opens an input as the reads above do (never blocking on a FIFO) and checks it is a
// regular file within the limit: its descriptor, for the caller to close, and its size;
// -1 with `result` (Missing or Failed) and `error` set otherwise.
int OpenInputFile(const std::filesystem::path& file, std::string* error, std::uintmax_t maxBytes,
                  ReadResult& result, off_t& size);

// True when `file` is a regular file within the limit that can be opened for reading;
// otherwise false with the reason (naming the file) in `error`. Never blocks.
bool CheckInputFile(const std::filesystem::path& file, std::string* error = nullptr,
                    std::uintmax_t maxBytes = kMaxInputFileBytes);

// Whole file into memory; false when it is missing or cannot be read.
bool ReadWholeFile(const std::filesystem::path& file, std::string& bytes, std::string* error = nullptr,
                   std::uintmax_t maxBytes = kMaxInputFileBytes);
bool ReadWholeFile(const std::filesystem::path& file, FileBytes& bytes, std::string* error = nullptr,
                   std::uintmax_t maxBytes = kMaxInputFileBytes);

}  // namespace kelvora::platform
