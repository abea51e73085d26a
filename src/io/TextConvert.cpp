/*
 * Turns settings-file and edit-box text into 32-bit integers and doubles, and doubles back into
 * text, with a decimal separator the caller chooses. Both parsers first trim the blanks, then
 * accept only a strictly checked shape and give nullopt for anything else. ParseFloat copies the
 * number with '.' in place of the separator and converts it with from_chars, so the result does
 * not depend on the locale. FloatToText rebuilds its text from a 15-significant-digit scientific
 * rendering.
 */
#include "io/TextConvert.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vx {

namespace {

std::string_view Trim(std::string_view s) {
  const char* blanks = " \t\r\n";
  const auto b = s.find_first_not_of(blanks);
  // An empty or all-blank text gives an empty view; otherwise the view runs from the first
  // non-blank to the last one, inclusive.
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(blanks);
  return s.substr(b, e - b + 1);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::int32_t> ParseInteger(std::string_view text) {
  std::string_view s = Trim(text);
  bool negative = false;
  // The sign comes before any hex prefix, so "-$10" parses and "$-10" fails, because '-' is no hex
  // digit.
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  // A lone sign is refused.
  if (s.empty()) return std::nullopt;

  bool hex = false;
  if (s[0] == '$') {
    hex = true;
    s.remove_prefix(1);
  } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    hex = true;
    s.remove_prefix(2);
  }
  // A bare "$" or "0x" is refused.
  if (s.empty()) return std::nullopt;

  if (hex) {
    // Up to 32 bits; "$FFFFFFFF" is -1 as a 32-bit pattern.
    std::uint64_t v = 0;
    for (char c : s) {
      const int d = HexDigit(c);
      if (d < 0) return std::nullopt;
      v = v * 16 + static_cast<unsigned>(d);
      // The bound is checked after every digit, so v never gets past 0xFFFFFFFF*16+15 and stays
      // inside 64 bits. Leading zeros are allowed, but "$100000000" is refused.
      if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    std::int32_t r = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    // Negation is done in unsigned arithmetic. "-$1" gives 0u-1 = 0xFFFFFFFF, which is -1, and
    // "-$FFFFFFFF" gives 0u-0xFFFFFFFF = 1.
    return negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(r)) : r;
  }

  std::int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
    if (v > 2147483648LL) return std::nullopt;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

std::optional<double> ParseFloat(std::string_view text, char separator) {
  std::string_view s = Trim(text);
  // Validate the shape first, then convert a normalised copy with '.'.
  std::string norm;
  norm.reserve(s.size());
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) norm += s[i++];
  std::size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') norm += s[i++], ++digits;
  if (i < s.size() && s[i] == separator) {
    norm += '.';
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') norm += s[i++], ++digits;
  }
  // At least one digit is needed in the integer or the fraction part: "5," and ",5" pass, a lone
  // separator does not.
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    norm += 'e';
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) norm += s[i++];
    std::size_t expDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') norm += s[i++], ++expDigits;
    // An exponent needs digits, so "1e" and "1e+" are refused.
    if (expDigits == 0) return std::nullopt;
  }
  // Anything left over is refused, such as "1.5x" or "inf".
  if (i != s.size()) return std::nullopt;
  const char* b = norm.data();
  if (*b == '+') ++b;  // from_chars takes no leading plus
  double v = 0;
  auto [end, ec] = std::from_chars(b, norm.data() + norm.size(), v);
  // A result out of double range, such as "1e400", is refused.
  if (ec != std::errc() || end != norm.data() + norm.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

std::optional<double> ParseFloatInSingleRange(std::string_view text, char separator) {
  // Below the largest float plus half of its last step a double rounds to a
  // finite float; from there on it rounds to infinity.
  constexpr double kSingleOverflow = 0x1p128 - 0x1p103;
  const std::optional<double> v = ParseFloat(text, separator);
  if (!v || !(std::fabs(*v) < kSingleOverflow)) return std::nullopt;
  return v;
}

std::string FloatToText(double value, char separator) {
  // Values come from parsed text or from float fields; a non-finite one has no
  // text form that reads back, so it is written as the default 0.
  if (value == 0.0 || !std::isfinite(value)) return "0";
  char buf[64];
  // For 2.5 this gives "2.50000000000000e+00".
  std::snprintf(buf, sizeof buf, "%.14e", value);  // d.dddddddddddddde+XX: 15 digits
  std::string_view t(buf);
  const bool negative = t[0] == '-';
  if (negative) t.remove_prefix(1);
  std::string digits;
  digits += t[0];
  std::size_t e = t.find('e');
  // The digits are the leading one plus the 14 after the point, skipping "d.".
  digits.append(t.substr(2, e - 2));
  const int exponent = std::atoi(std::string(t.substr(e + 1)).c_str());
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = negative ? "-" : "";
  // 1e-6 has digits "1" and exponent -6, so it gives "1E-6"; 1.5e20 gives "1.5E20".
  if (std::fabs(value) < 0.00001 || exponent >= 15) {
    out += digits[0];
    if (digits.size() > 1) {
      out += separator;
      out.append(digits, 1);
    }
    out += 'E';
    out += std::to_string(exponent);
    return out;
  }
  // 0.00125 has digits "125" and exponent -3, so it gives "0." plus two zeros plus "125", which is
  // "0.00125".
  if (exponent < 0) {
    out += '0';
    out += separator;
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
    return out;
  }
  // 2.5 has intDigits 1 and gives "2.5". 1200 has digits "12" and exponent 3, so four integer
  // digits: "12" followed by "00".
  const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
  if (digits.size() <= intDigits) {
    out += digits;
    out.append(intDigits - digits.size(), '0');
  } else {
    out.append(digits, 0, intDigits);
    out += separator;
    out.append(digits, intDigits);
  }
  return out;
}

}  // namespace vx
