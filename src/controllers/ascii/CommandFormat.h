#pragma once
// Numbers in commands, written as the controllers read them: "C" notation whatever the
// process locale (the desktop program runs under the user's, where 25.5 may be "25,5").
#include <string>
#include <string_view>

namespace kelvora::controllers::ascii {

// As printf "%<width>.<decimals>f" in the "C" locale.
std::string FormatFixed(double value, int decimals, int width = 0);

// A Navigator set-point write: "<command> <tenths>\r" for values of zero and above,
// "<command><tenths>\r" when negative, the minus sign taking the place of the blank.
std::string NavigatorWrite(std::string_view command, double value);

}  // namespace kelvora::controllers::ascii
