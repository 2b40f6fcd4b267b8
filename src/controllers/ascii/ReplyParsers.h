#pragma once
// Readings of the replies of the line-oriented controllers. Each takes the bytes of one
// framed reply and gives the value, or nothing when the reply does not carry one: a
// reply that holds no number is a failed read, never the value 0.
#include <optional>
#include <string_view>

namespace kelvora::controllers::ascii {

// A decimal number at the start of `text` after blanks, in the "C" notation whatever the
// process locale (the desktop program runs under the user's locale).
std::optional<double> ParseDecimal(std::string_view text);

// Sun Systems: the mantissa is followed directly by a signed exponent ("1.234+2" is
// 123.4); a plain number reads as itself. A line holding both "ER" and "OK" fails.
std::optional<double> ParseSunNumber(std::string_view line);

// JC Systems: a plain number; a reply holding "?" is the controller's refusal.
std::optional<double> ParseJcNumber(std::string_view line);
bool IsJcLoopOff(std::string_view line);  // "--" in place of a set point
// "aev" reply: one character per output, "1" for on; fewer than nine characters
// (eight states and the line end) fail.
std::optional<int> ParseJcEvents(std::string_view line);

// Navigator: a sign character then the value in tenths ("+0253" is 25.3, "-0100" is
// -10.0); an empty reply or one holding "BAD" fails.
std::optional<double> ParseNavigatorTenths(std::string_view reply);
// Navigator event outputs: a decimal integer, bit k = output k + 1.
std::optional<int> ParseNavigatorInteger(std::string_view reply);

// SystemsPlus: "<value> ok\r"; "Error" anywhere fails, and so does an "ok" with no
// value before it.
std::optional<double> ParseSystemsPlusValue(std::string_view reply);
// A SystemsPlus command was carried out when its reply holds "ok".
bool IsSystemsPlusOk(std::string_view reply);
// "read events" answers with the states of events 1 to 6 in order, each written as
// "true" or "false" like the "set event" command takes them; the reply must hold "ok"
// and all six states.
std::optional<int> ParseSystemsPlusEvents(std::string_view reply);

}  // namespace kelvora::controllers::ascii
