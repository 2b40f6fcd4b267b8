// The reply readers of the line-oriented controllers on arbitrary bytes: the input is cut
// into reads at 0xFF bytes and fed to each framing, and every reply goes to every parser.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "controllers/ascii/ReplyAssembler.h"
#include "controllers/ascii/ReplyParsers.h"

using namespace kelvora::controllers::ascii;

namespace {

// Every parser gets the same reply and its result is thrown away, so only a crash or a sanitizer
// finding counts.
void ParseAll(std::string_view reply) {
  (void)ParseDecimal(reply);
  (void)ParseSunNumber(reply);
  (void)ParseJcNumber(reply);
  (void)IsJcLoopOff(reply);
  (void)ParseJcEvents(reply);
  (void)ParseNavigatorTenths(reply);
  (void)ParseNavigatorInteger(reply);
  (void)ParseSystemsPlusValue(reply);
  (void)IsSystemsPlusOk(reply);
  (void)ParseSystemsPlusEvents(reply);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The unframed input also goes straight to the parsers, before any framing is tried.
  ParseAll(input);
  const FrameEnd framings[] = {LfLineEnd, CrReplyEnd, OkReplyEnd};
  for (const FrameEnd& framing : framings) {
    std::deque<std::string> reads;
    std::size_t start = 0;
    // The loop runs to i == size so the piece after the last 0xFF also becomes a read. For
    // example, "ab\xffc" gives "ab" and "c", a trailing 0xFF gives a final empty read, and an
    // empty input gives one empty read.
    for (std::size_t i = 0; i <= input.size(); ++i) {
      if (i == input.size() || input[i] == '\xff') {
        reads.emplace_back(input.substr(start, i - start));
        start = i + 1;
      }
    }
    ReplyAssembler assembler;
    // The callback hands out the reads in order and returns an empty string once none are left.
    const auto read = [&reads] {
      if (reads.empty()) return std::string();
      std::string chunk = std::move(reads.front());
      reads.pop_front();
      return chunk;
    };
    while (!reads.empty()) {
      const std::string reply = assembler.Next(read, framing, "ER\n");
      // Every Next must return a non-empty reply, and the assembler's pending bytes must stay
      // within kMaxPending. Otherwise the run traps.
      if (reply.empty() || assembler.pending().size() > ReplyAssembler::kMaxPending) __builtin_trap();
      ParseAll(reply);
    }
  }
  return 0;
}
