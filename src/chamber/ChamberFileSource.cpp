/*
 * Supplies the chamber reader's bytes either from memory or from a file read as it goes.
 * MemoryChamberSource hands out subspans of a fixed span. FileChamberSource keeps a sliding buffer
 * over a SequentialFile, counts consumed bytes in taken_, and lowers size_ through Truncate when
 * the file yields less than expected. Rewind permanently switches a file source to a
 * MemoryChamberSource over the whole file read afresh, and every call then forwards to it.
 */
#include "chamber/ChamberFileSource.h"

#include <algorithm>
#include <cstring>

#include "platform/SequentialFile.h"

namespace kelvora::chamber {

std::span<const std::uint8_t> MemoryChamberSource::Take(std::size_t count) {
  // Requests past the end are clamped, so the caller receives a shorter span.
  count = std::min(count, Remaining());
  const auto taken = bytes_.subspan(pos_, count);
  pos_ += count;
  return taken;
}

std::size_t MemoryChamberSource::TakeInto(std::span<std::uint8_t> target, file::SectionSum& sum) {
  const auto taken = Take(target.size());
  sum.CopyAndAdd(target.data(), taken);
  return taken.size();
}

void MemoryChamberSource::Skip(std::size_t count) { pos_ += std::min(count, Remaining()); }

std::unique_ptr<FileChamberSource> FileChamberSource::Open(const std::filesystem::path& path,
                                                           std::size_t bufferSize) {
  auto file = platform::SequentialFile::Open(path, nullptr, platform::kMaxInputFileBytes);
  if (!file) return nullptr;
  return std::unique_ptr<FileChamberSource>(new FileChamberSource(path, std::move(file), bufferSize));
}

FileChamberSource::FileChamberSource(std::filesystem::path path, std::unique_ptr<platform::SequentialFile> file,
                                     std::size_t bufferSize)
    : path_(std::move(path)), file_(std::move(file)), size_(static_cast<std::size_t>(file_->Size())) {
  // No larger than the file: a profile is a few kilobytes.
  capacity_ = std::max<std::size_t>(1, std::min(bufferSize, size_));
  buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(capacity_);
}

FileChamberSource::~FileChamberSource() = default;

std::size_t FileChamberSource::Remaining() const {
  return whole_ ? whole_->Remaining() : size_ - taken_;
}

void FileChamberSource::Truncate() {
  size_ = taken_ + Buffered();
}

std::span<const std::uint8_t> FileChamberSource::Take(std::size_t count) {
  if (whole_) return whole_->Take(count);
  count = std::min(count, Remaining());
  // For example, with 20 bytes buffered, a capacity of 64 and a request for 100, the buffer grows
  // to 100 and reads up to 80 more bytes behind the 20.
  if (Buffered() < count) {
    // Keep what is buffered at the front and fill up behind it, growing for a section
    // larger than the buffer.
    std::memmove(buffer_.get(), buffer_.get() + begin_, Buffered());
    end_ = Buffered();
    begin_ = 0;
    if (capacity_ < count) {
      auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(count);
      std::memcpy(grown.get(), buffer_.get(), end_);
      buffer_ = std::move(grown);
      capacity_ = count;
    }
    const std::size_t ahead = std::min(capacity_, Remaining()) - end_;
    const std::size_t got = file_->Read(std::span(buffer_.get() + end_, ahead));
    end_ += got;
    // A short read lowers size_, so Remaining reports nothing further and the count is clamped to
    // what actually arrived.
    if (got < ahead) Truncate();
    count = std::min(count, Buffered());
  }
  const std::span<const std::uint8_t> taken(buffer_.get() + begin_, count);
  begin_ += count;
  taken_ += count;
  return taken;
}

std::size_t FileChamberSource::TakeInto(std::span<std::uint8_t> target, file::SectionSum& sum) {
  if (whole_) return whole_->TakeInto(target, sum);
  target = target.first(std::min(target.size(), Remaining()));
  std::size_t done = 0;
  for (;;) {
    const std::size_t n = std::min(target.size() - done, Buffered());
    sum.CopyAndAdd(target.data() + done, std::span(buffer_.get() + begin_, n));
    begin_ += n;
    taken_ += n;
    done += n;
    // The loop ends when the target is full or the file gives nothing more; the return value tells
    // the caller how much arrived.
    if (done == target.size() || !Refill()) return done;
  }
}

// Called only once the buffer is used up, so it overwrites the buffer from the start.
bool FileChamberSource::Refill() {
  const std::size_t wanted = std::min(capacity_, Remaining());
  const std::size_t got = wanted == 0 ? 0 : file_->Read(std::span(buffer_.get(), wanted));
  begin_ = 0;
  end_ = got;
  if (got < wanted) Truncate();
  return got > 0;
}

void FileChamberSource::Skip(std::size_t count) {
  if (whole_) return whole_->Skip(count);
  count = std::min(count, Remaining());
  const std::size_t fromBuffer = std::min(count, Buffered());
  begin_ += fromBuffer;
  taken_ += fromBuffer;
  if (fromBuffer == count) return;
  if (file_->Skip(count - fromBuffer)) {
    taken_ += count - fromBuffer;
  } else {
    // The buffer is empty at this point, so Truncate leaves nothing remaining and later reads end.
    Truncate();
  }
}

bool FileChamberSource::Rewind() {
  if (!whole_) {
    // The file is read again whole from its path, then the streaming file and buffer are released.
    if (!platform::ReadWholeFile(path_, wholeBytes_)) return false;
    whole_ = std::make_unique<MemoryChamberSource>(wholeBytes_.Span());
    file_.reset();
    buffer_.reset();
  }
  return whole_->Rewind();
}

}  // namespace kelvora::chamber
