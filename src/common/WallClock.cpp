/*
 * Converts between wall-clock readings, UTC seconds and ISO 8601 text. Dates go to and from day
 * counts since 1970-01-01 with integer arithmetic only, so no year range of the C library applies;
 * the local offset comes from localtime_r. IsoDateTime and ParseIsoDateTime write and read a
 * WallTime with its optional offset, and IsoDuration and ParseIsoDuration do the same for
 * durations in seconds.
 */
#include "common/WallClock.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace vx {

// Howard Hinnant's civil-date algorithms, valid for the whole proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so February and its leap day fall at the end of the computation
  // year; January and February belong to the year before.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year, with (153*mp+2)/5 giving the first day of each month. Example: 1
  // January has mp 10, (1530+2)/5 = 306, so doy is 306.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t* y, unsigned* m, unsigned* d) {
  // Counting from 0000-03-01 makes each 146097-day era of 400 years start on the first of March;
  // negative days use floor division.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<std::int64_t>(yoe) + era * 400 + (*m <= 2);
}

WallTime LocalWallTime(std::int64_t utcSeconds) {
  const auto t = static_cast<std::time_t>(utcSeconds);
  std::tm local{};
  localtime_r(&t, &local);
  // tm_gmtoff is the offset east of UTC in seconds, a BSD and glibc field; only whole minutes are
  // kept. Example: 3600 s gives offset 60 and wall time utc + 3600.
  const auto offset = static_cast<std::int32_t>(local.tm_gmtoff / 60);
  return WallTime{utcSeconds + std::int64_t{offset} * 60, offset};
}

WallTime WallTimeNow() {
  return LocalWallTime(static_cast<std::int64_t>(std::time(nullptr)));
}

std::int64_t UtcSeconds(const WallTime& t) {
  return t.wallSeconds - std::int64_t{t.utcOffsetMinutes.value_or(0)} * 60;
}

std::string IsoDateTime(const WallTime& t) {
  // Floor division puts times before 1970 on the day before: wallSeconds -1 gives day -1 and sec
  // 86399, 1969-12-31T23:59:59.
  const std::int64_t days =
      t.wallSeconds >= 0 ? t.wallSeconds / 86400 : -((-t.wallSeconds + 86399) / 86400);
  const std::int64_t sec = t.wallSeconds - days * 86400;
  std::int64_t y = 0;
  unsigned m = 0, d = 0;
  CivilFromDays(days, &y, &m, &d);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02d:%02d:%02d", static_cast<long long>(y), m, d,
                static_cast<int>(sec / 3600), static_cast<int>(sec / 60 % 60),
                static_cast<int>(sec % 60));
  std::string out = buf;
  if (t.utcOffsetMinutes) {
    const std::int32_t o = *t.utcOffsetMinutes;
    if (o == 0) {
      out += 'Z';
    } else {
      // The sign is followed by hh:mm of the absolute value: -330 minutes gives "-05:30".
      std::snprintf(buf, sizeof buf, "%c%02d:%02d", o < 0 ? '-' : '+', std::abs(o) / 60,
                    std::abs(o) % 60);
      out += buf;
    }
  }
  return out;
}

namespace {

// Exactly `n` digits at `pos`.
bool Digits(std::string_view s, std::size_t pos, std::size_t n, int* out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (std::size_t k = pos; k < pos + n; ++k) {
    if (!std::isdigit(static_cast<unsigned char>(s[k]))) return false;
    v = v * 10 + (s[k] - '0');
  }
  *out = v;
  return true;
}

}  // namespace

std::optional<WallTime> ParseIsoDateTime(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  // The size is tested only after the year's Digits call, which does its own bounds check.
  // Short-circuit order keeps s[4] to s[15] inside the text.
  if (!Digits(s, 0, 4, &y) || s.size() < 16 || s[4] != '-' || !Digits(s, 5, 2, &mo) ||
      s[7] != '-' || !Digits(s, 8, 2, &d) || (s[10] != 'T' && s[10] != ' ') ||
      !Digits(s, 11, 2, &h) || s[13] != ':' || !Digits(s, 14, 2, &mi))
    return std::nullopt;
  std::size_t pos = 16;
  // Seconds and a fraction are optional. Fraction digits after '.' or ',' are skipped, and a
  // separator with no digits is refused.
  if (pos < s.size() && s[pos] == ':') {
    if (!Digits(s, pos + 1, 2, &sec)) return std::nullopt;
    pos += 3;
    if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
      ++pos;
      const std::size_t first = pos;
      while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) ++pos;
      if (pos == first) return std::nullopt;
    }
  }
  // Hour 24 and second 60 pass, and carry into the next day or minute through the sum below.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 24 || mi > 59 || sec > 60) return std::nullopt;
  WallTime t;
  t.wallSeconds = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 +
                  h * 3600 + mi * 60 + sec;
  if (pos == s.size()) return t;
  if (s[pos] == 'Z' && pos + 1 == s.size()) {
    t.utcOffsetMinutes = 0;
    return t;
  }
  if (s[pos] != '+' && s[pos] != '-') return std::nullopt;
  const int sign = s[pos] == '-' ? -1 : 1;
  int oh = 0, om = 0;
  if (!Digits(s, pos + 1, 2, &oh)) return std::nullopt;
  std::size_t rest = pos + 3;
  // The colon and the offset minutes are both optional: "+01", "+0100" and "+01:00" all give 60.
  if (rest < s.size() && s[rest] == ':') ++rest;
  if (rest < s.size()) {
    if (!Digits(s, rest, 2, &om)) return std::nullopt;
    rest += 2;
  }
  if (rest != s.size() || oh > 23 || om > 59) return std::nullopt;
  t.utcOffsetMinutes = sign * (oh * 60 + om);
  return t;
}

std::string IsoDuration(double seconds) {
  char buf[64];
  // %.17g keeps enough digits for the text to read back as the same double.
  std::snprintf(buf, sizeof buf, "PT%.17gS", seconds);
  return buf;
}

std::optional<double> ParseIsoDuration(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  if (s.size() < 3 || s[0] != 'P') return std::nullopt;
  double total = 0.0;
  bool inTime = false, any = false;
  std::size_t pos = 1;
  while (pos < s.size()) {
    if (s[pos] == 'T') {
      if (inTime) return std::nullopt;
      inTime = true;
      ++pos;
      continue;
    }
    double v = 0.0;
    // A number that ends the text has no unit and is refused; this also keeps s[pos++] below
    // inside the text.
    const auto r = std::from_chars(s.data() + pos, s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr == s.data() + s.size() || !std::isfinite(v) || v < 0.0)
      return std::nullopt;
    pos = static_cast<std::size_t>(r.ptr - s.data());
    const char unit = s[pos++];
    // Days are allowed only before 'T', and hours, minutes and seconds only after it, so an 'M'
    // before 'T' is refused. Example: "P1DT2H3M4.5S" gives 86400 + 7200 + 180 + 4.5 = 93784.5.
    if (!inTime && unit == 'D') {
      total += v * 86400.0;
    } else if (inTime && unit == 'H') {
      total += v * 3600.0;
    } else if (inTime && unit == 'M') {
      total += v * 60.0;
    } else if (inTime && unit == 'S') {
      total += v;
    } else {
      return std::nullopt;
    }
    any = true;
  }
  if (!any) return std::nullopt;
  return total;
}

}  // namespace vx
