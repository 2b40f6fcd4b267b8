/*
 * Provides frame-end tests and a buffer that keeps serial bytes not yet used across requests,
 * handing out one framed reply per Next call.
 */
#include "controllers/ascii/ReplyAssembler.h"

namespace kelvora::controllers::ascii {

std::optional<std::size_t> LfLineEnd(std::string_view text) {
  const std::size_t lf = text.find('\n');
  if (lf == std::string_view::npos) return std::nullopt;
  return lf + 1;
}

std::optional<std::size_t> CrReplyEnd(std::string_view text) {
  if (text.find('\r') == std::string_view::npos) return std::nullopt;
  return text.size();
}

std::optional<std::size_t> OkReplyEnd(std::string_view text) {
  const std::size_t ok = text.find("ok\r");
  // The reply is complete once "Error" appears anywhere, or "ok\r" appears with something before
  // it; a bare "ok\r" at the front does not count.
  if (text.find("Error") != std::string_view::npos || (ok != std::string_view::npos && ok > 0)) {
    return text.size();
  }
  return std::nullopt;
}

std::optional<std::string> ReplyAssembler::TakeFrame(const FrameEnd& frameEnd) {
  // Leading CR and LF are stripped before framing; only the bytes up to the frame end leave, and
  // the rest stays pending.
  const std::size_t start = pending_.find_first_not_of("\r\n");
  pending_.erase(0, start == std::string::npos ? pending_.size() : start);
  if (pending_.empty()) return std::nullopt;
  const auto end = frameEnd(pending_);
  if (!end) return std::nullopt;
  std::string frame = pending_.substr(0, *end);
  pending_.erase(0, *end);
  return frame;
}

std::string ReplyAssembler::Next(const ReadOnce& read, const FrameEnd& frameEnd,
                                 std::string_view fallback) {
  // Pending bytes are checked before each read, so there are at most five takes and four reads;
  // past kMaxPending only the newest bytes are kept.
  for (int reads = 0;; ++reads) {
    if (auto frame = TakeFrame(frameEnd)) return *frame;
    if (reads == kMaxReads) break;
    pending_ += read();
    if (pending_.size() > kMaxPending) pending_.erase(0, pending_.size() - kMaxPending);
  }
  return std::string(fallback);
}

}  // namespace kelvora::controllers::ascii
