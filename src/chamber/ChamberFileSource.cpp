#include "chamber/ChamberFileSource.h"

#include <algorithm>
#include <cstring>

#include "platform/SequentialFile.h"

namespace kelvora::chamber {

namespace {

// The buffer: enough for the small sections at a profile's front in one read.
constexpr std::size_t kBufferSize = 64 * 1024;
// Read after a large section with it: the next header and a small section or two. More
// would only be copied again out of the buffer.
constexpr std::size_t kLookAhead = 4 * 1024;

}  // namespace

std::span<const std::uint8_t> MemoryChamberSource::Take(std::size_t count) {
  count = std::min(count, Remaining());
  const auto taken = bytes_.subspan(pos_, count);
  pos_ += count;
  return taken;
}

std::size_t MemoryChamberSource::TakeInto(std::span<std::uint8_t> target) {
  const auto taken = Take(target.size());
  std::memcpy(target.data(), taken.data(), taken.size());
  return taken.size();
}

void MemoryChamberSource::Skip(std::size_t count) { pos_ += std::min(count, Remaining()); }

std::unique_ptr<FileChamberSource> FileChamberSource::Open(const std::filesystem::path& path) {
  auto file = platform::SequentialFile::Open(path, nullptr, platform::kMaxInputFileBytes);
  if (!file) return nullptr;
  return std::unique_ptr<FileChamberSource>(new FileChamberSource(path, std::move(file)));
}

FileChamberSource::FileChamberSource(std::filesystem::path path, std::unique_ptr<platform::SequentialFile> file)
    : path_(std::move(path)),
      file_(std::move(file)),
      size_(static_cast<std::size_t>(file_->Size())),
      buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize)),
      capacity_(kBufferSize) {}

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
  if (Buffered() < count) {
    // Keep what is buffered at the front and fill up behind it, growing for a section
    // larger than the look-ahead.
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
    const std::size_t got = file_->Read({}, std::span(buffer_.get() + end_, ahead));
    end_ += got;
    if (got < ahead) Truncate();
    count = std::min(count, Buffered());
  }
  const std::span<const std::uint8_t> taken(buffer_.get() + begin_, count);
  begin_ += count;
  taken_ += count;
  return taken;
}

std::size_t FileChamberSource::TakeInto(std::span<std::uint8_t> target) {
  if (whole_) return whole_->TakeInto(target);
  target = target.first(std::min(target.size(), Remaining()));
  const std::size_t fromBuffer = std::min(target.size(), Buffered());
  std::memcpy(target.data(), buffer_.get() + begin_, fromBuffer);
  begin_ += fromBuffer;
  taken_ += fromBuffer;
  if (fromBuffer == target.size()) return fromBuffer;
  // The buffer is used up: the rest of the section lands in place, and the bytes after
  // it in the look-ahead, in one read.
  const std::size_t rest = target.size() - fromBuffer;
  const std::size_t ahead = std::min(kLookAhead, Remaining() - rest);
  const std::size_t got = file_->Read(target.subspan(fromBuffer), std::span(buffer_.get(), ahead));
  const std::size_t intoTarget = std::min(got, rest);
  begin_ = 0;
  end_ = got - intoTarget;
  taken_ += intoTarget;
  if (got < rest + ahead) Truncate();
  return fromBuffer + intoTarget;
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
    Truncate();
  }
}

bool FileChamberSource::Rewind() {
  if (!whole_) {
    if (!platform::ReadWholeFile(path_, wholeBytes_)) return false;
    whole_ = std::make_unique<MemoryChamberSource>(wholeBytes_.Span());
    file_.reset();
    buffer_.reset();
  }
  return whole_->Rewind();
}

}  // namespace kelvora::chamber
