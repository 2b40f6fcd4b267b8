#pragma once
// Where the reader of a chamber file takes its bytes from, front to back: a file already
// in memory, or the file on disk read as the reader goes through one buffer (a data file
// is megabytes of arrays; reading it whole first cost as much again as the read).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "chamber/ChamberFileFormat.h"
#include "platform/AtomicFile.h"

namespace kelvora::platform { class SequentialFile; }

namespace kelvora::chamber {

class ChamberFileSource {
 public:
  virtual ~ChamberFileSource() = default;
  // Bytes not yet taken.
  virtual std::size_t Remaining() const = 0;
  // The next `count` bytes (at most Remaining()), valid until the next call; fewer when
  // the file could not be read that far.
  virtual std::span<const std::uint8_t> Take(std::size_t count) = 0;
  // The next target.size() bytes (at most Remaining()) into `target`, each added to
  // `sum` as it passes; returns how many came.
  virtual std::size_t TakeInto(std::span<std::uint8_t> target, file::SectionSum& sum) = 0;
  // Passes over `count` bytes (at most Remaining()).
  virtual void Skip(std::size_t count) = 0;
  // True while the bytes come from the file as they are read, so the reader makes one
  // pass where it can.
  virtual bool Streams() const { return false; }
  // Back to the first byte, the whole file then held in memory; false when the file can
  // no longer be read.
  virtual bool Rewind() = 0;
};

class MemoryChamberSource final : public ChamberFileSource {
 public:
  explicit MemoryChamberSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t Remaining() const override { return bytes_.size() - pos_; }
  std::span<const std::uint8_t> Take(std::size_t count) override;
  std::size_t TakeInto(std::span<std::uint8_t> target, file::SectionSum& sum) override;
  void Skip(std::size_t count) override;
  bool Rewind() override {
    pos_ = 0;
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

class FileChamberSource final : public ChamberFileSource {
 public:
  // A system call costs about as much as copying 64 KB out of the cache, so a few large
  // reads and a copy of each section out of the buffer (which sums the section on the
  // way) beat one read per section straight into its array.
  static constexpr std::size_t kBufferSize = 256 * 1024;
  // Null when the file cannot be opened as outside input.
  static std::unique_ptr<FileChamberSource> Open(const std::filesystem::path& path,
                                                 std::size_t bufferSize = kBufferSize);
  ~FileChamberSource() override;

  std::size_t Remaining() const override;
  std::span<const std::uint8_t> Take(std::size_t count) override;
  std::size_t TakeInto(std::span<std::uint8_t> target, file::SectionSum& sum) override;
  void Skip(std::size_t count) override;
  bool Streams() const override { return !whole_; }
  bool Rewind() override;

 private:
  FileChamberSource(std::filesystem::path path, std::unique_ptr<platform::SequentialFile> file,
                    std::size_t bufferSize);
  // Bytes in the buffer not yet taken.
  std::size_t Buffered() const { return end_ - begin_; }
  // Reads the next bytes into the emptied buffer; false at the end of the file.
  bool Refill();
  // Ends the stream early: the file is shorter than it was or could not be read.
  void Truncate();

  std::filesystem::path path_;
  std::unique_ptr<platform::SequentialFile> file_;
  std::size_t size_ = 0;    // of the file as opened
  std::size_t taken_ = 0;   // bytes handed to the reader or skipped
  // The bytes after the last one taken, [begin_, end_) of buffer_.
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  // After Rewind: the whole file, read as one.
  platform::FileBytes wholeBytes_;
  std::unique_ptr<MemoryChamberSource> whole_;
};

}  // namespace kelvora::chamber
