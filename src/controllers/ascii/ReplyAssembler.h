#pragma once
// Cuts the replies of the line-oriented controllers out of the bytes the serial line
// delivers. A reply may arrive split over several reads or several replies in one read,
// so the bytes of one read are never assumed to be one reply.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelvora::controllers::ascii {

// Where the first complete reply in `text` ends (one past its last byte), if any.
// `text` never starts with a CR or LF: those are skipped as the ends of earlier lines.
using FrameEnd = std::function<std::optional<std::size_t>(std::string_view text)>;

// Sun Systems and JC Systems: one line, through its line feed. The other lines of a
// multi-line reply stay for the next request.
std::optional<std::size_t> LfLineEnd(std::string_view text);
// Navigator and SystemsPlus: everything received once a carriage return has arrived.
std::optional<std::size_t> CrReplyEnd(std::string_view text);
// SystemsPlus value replies: complete once they hold "Error" or "ok\r" after the value.
std::optional<std::size_t> OkReplyEnd(std::string_view text);

class ReplyAssembler {
 public:
  // One read call of the serial line (up to 256 bytes; empty when nothing came).
  using ReadOnce = std::function<std::string()>;

  static constexpr int kMaxReads = 4;
  // Bytes kept between requests beyond this are the oldest and are dropped: an
  // unterminated stream of garbage must not grow without bound.
  static constexpr std::size_t kMaxPending = 4096;

  // The next reply framed by `frameEnd`, reading at most kMaxReads times; `fallback`
  // when no complete reply arrived (partial bytes stay pending).
  std::string Next(const ReadOnce& read, const FrameEnd& frameEnd, std::string_view fallback);

  // Forgets everything not yet handed out: a new command starts a new exchange, and a
  // line left from an earlier one must not be taken for its answer.
  void Discard() { pending_.clear(); }
  const std::string& pending() const { return pending_; }

 private:
  std::optional<std::string> TakeFrame(const FrameEnd& frameEnd);
  std::string pending_;
};

}  // namespace kelvora::controllers::ascii
