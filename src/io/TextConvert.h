#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

// Integer text as the settings file and the edit boxes take it: optional sign,
// decimal digits, or hexadecimal after "0x", "0X" or "$". Surrounding blanks
// are ignored. Anything else, or a value outside 32 bits, gives nothing.
std::optional<std::int32_t> ParseInteger(std::string_view text);

// Decimal number with optional sign, fraction and exponent ("E"/"e"); the
// separator is `separator` ('.' in the settings file). No "inf"/"nan".
std::optional<double> ParseFloat(std::string_view text, char separator = '.');

// ParseFloat for a value that is kept in single precision: a text whose value
// does not stay finite when rounded to a float (beyond about 3.4E38) does not
// convert. The result is the double-precision value, safe to round to a float.
std::optional<double> ParseFloatInSingleRange(std::string_view text, char separator = '.');

// General format with up to 15 significant digits, trailing zeros removed,
// scientific below 0.00001 or above 15 integer digits: 0 -> "0", 2.5 -> "2.5",
// 661.7f -> "661.700012207031", 1e-6 -> "1E-6".
std::string FloatToText(double value, char separator = '.');

}  // namespace vx
