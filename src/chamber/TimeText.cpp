/*
 * Builds the local-time and run-time texts used in chamber files and file names. Month names come
 * from a fixed English table rather than strftime, so the process locale does not change them.
 * Only FormatDataFileStamp with `userLocale` set uses the environment's locale.
 * AutomaticDataFilePath appends a counter and extension to that stamp and joins it to the folder.
 */
#include "chamber/TimeText.h"

#include <locale.h>

#include <cmath>
#include <cstdio>

namespace kelvora::chamber {
namespace {

std::tm LocalTime(std::time_t when) {
  std::tm local{};
  // localtime_r is the reentrant POSIX form and writes into the caller's zero-initialized struct.
  localtime_r(&when, &local);
  return local;
}

}  // namespace

const char* EnglishMonthAbbreviation(int month) {
  static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return month >= 0 && month < 12 ? kMonths[month] : "???";
}

std::string RunClockText(double minutes) {
  // Times read from a file can be anything; beyond a century the clock text means nothing.
  const double raw = minutes * 60.0;
  // 3.2e9 s is about a century. Negative, NaN and infinite input give 0. For example, 90.5 minutes
  // gives 5430 s, shown as "01:30:30".
  const long long seconds = std::isfinite(raw) && raw > 0.0 && raw < 3.2e9 ? static_cast<long long>(raw) : 0;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", (seconds / 3600) % 24, (seconds / 60) % 60,
                seconds % 60);
  return text;
}

void FormatTickText(std::time_t when, std::string& out) {
  const std::tm t = LocalTime(when);
  char text[64];
  const int n = std::snprintf(text, sizeof text, "%s %02d, %04d %02d:%02d:%02d",
                              EnglishMonthAbbreviation(t.tm_mon), t.tm_mday, t.tm_year + 1900,
                              t.tm_hour, t.tm_min, t.tm_sec);
  // assign keeps the string's capacity. A formatting failure leaves `out` empty.
  out.assign(text, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::string FormatDataFileStamp(std::time_t start, bool userLocale) {
  const std::tm t = LocalTime(start);
  char text[64];
  if (userLocale) {
    // The empty locale name takes the time locale from the environment. If that fails, the English
    // text below is used.
    locale_t user = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    std::size_t n = 0;
    if (user != static_cast<locale_t>(0)) {
      n = strftime_l(text, sizeof text, "%b%d-%H%M-", &t, user);
      freelocale(user);
    }
    // strftime_l returns 0 when the text does not fit, and that case also falls back to English.
    if (n > 0) return std::string(text, n);
  }
  std::snprintf(text, sizeof text, "%s%02d-%02d%02d-", EnglishMonthAbbreviation(t.tm_mon), t.tm_mday,
                t.tm_hour, t.tm_min);
  return text;
}

std::string AutomaticDataFilePath(std::time_t start, int fileCounter, const std::string& folder,
                                  bool userLocale) {
  char number[32];
  // The counter is padded to four digits, so 7 gives "0007.qcd". Larger counters are written in
  // full.
  std::snprintf(number, sizeof number, "%04d.%s", fileCounter, "qcd");
  std::string name = FormatDataFileStamp(start, userLocale) + number;
  if (folder.empty()) return name;
  const char last = folder.back();
  // A trailing '/' or '\\' is kept as the separator; otherwise '/' is added, so "data" gives
  // "data/Dec08-1342-0007.qcd".
  return (last == '/' || last == '\\') ? folder + name : folder + "/" + name;
}

}  // namespace kelvora::chamber
