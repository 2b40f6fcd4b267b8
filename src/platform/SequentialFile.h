#pragma once
// An input file read from front to back in pieces, opened and checked as the whole-file
// reads open outside input.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace kelvora::platform {

class SequentialFile {
 public:
  // Null when the file is missing, not a regular file, over `maxBytes` or unreadable;
  // `error` then names the file and the reason (empty for a missing file).
  static std::unique_ptr<SequentialFile> Open(const std::filesystem::path& file, std::string* error,
                                              std::uintmax_t maxBytes);
  ~SequentialFile();
  SequentialFile(const SequentialFile&) = delete;
  SequentialFile& operator=(const SequentialFile&) = delete;

  // The size when opened.
  std::uintmax_t Size() const { return size_; }
  // Fills `into`; returns the bytes read, fewer than it holds only at the file's end or
  // on a read error.
  std::size_t Read(std::span<std::uint8_t> into);
  // Moves `count` bytes on without reading them.
  bool Skip(std::uintmax_t count);

 private:
  SequentialFile(int fd, std::uintmax_t size) : fd_(fd), size_(size) {}
  int fd_;
  std::uintmax_t size_;
};

}  // namespace kelvora::platform
