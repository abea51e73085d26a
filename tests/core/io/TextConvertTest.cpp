/*
 * Tests the text-to-number conversions and the float formatting used for stored values.
 * ParseInteger, ParseFloat and ParseFloatInSingleRange return an empty optional for text they
 * reject, and the last also rejects values that are not finite as floats. FloatToText prints 15
 * significant digits in general form.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "io/TextConvert.h"

namespace vx {
namespace {

TEST(ParseInteger, DecimalAndHexadecimal) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> value;
  };
  // Accepted: an optional sign, surrounding spaces, and hexadecimal after 0x, 0X or $. Hexadecimal
  // may fill all 32 bits, so $FFFFFFFF gives -1, while decimal text must fit in int32.
  const Case cases[] = {
      {"6", 6},
      {"-5", -5},
      {"+7", 7},
      {" 12 ", 12},
      {"0x10", 16},
      {"0X1f", 31},
      {"$10", 16},
      {"$FFFFFFFF", -1},
      {"-$10", -16},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"2147483648", {}},
      {"$100000000", {}},
      {"abc", {}},
      {"20000.5", {}},
      {"", {}},
      {"  ", {}},
      {"1 2", {}},
      {"0x", {}},
      {"$", {}},
      {"-", {}},
      {"12a", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseInteger(c.text), c.value) << '"' << c.text << '"';
}

TEST(ParseFloat, StrictDecimalText) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // Only plain decimal with an optional exponent is accepted. The comma, inf, nan, hexadecimal and
  // results that overflow a double (1e999) are all rejected.
  const Case cases[] = {
      {"661.7", 661.7}, {"0", 0.0},   {"-2.5", -2.5}, {"1E3", 1000.0}, {"1.5e-2", 0.015},
      {".5", 0.5},      {"5.", 5.0},  {" 3 ", 3.0},   {"+4", 4.0},     {"", {}},
      {"abc", {}},      {"1,5", {}},  {"inf", {}},    {"nan", {}},     {"1e", {}},
      {"1e999", {}},    {"0x10", {}}, {".", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseFloat(c.text), c.value) << '"' << c.text << '"';
  // The second argument sets the decimal separator.
  EXPECT_EQ(ParseFloat("1,5", ','), 1.5);
}

TEST(ParseFloatInSingleRange, OnlyValuesFiniteInSinglePrecisionConvert) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"661.7", 661.7},
      {"3.4028235e38", 3.4028235e38},  // rounds to the largest float
      {"-3.4028235e38", -3.4028235e38},
      {"340282356779733661637539395458142568448", {}},  // halfway: rounds to infinity
      {"3.40282357e38", {}},
      {"-3.40282357e38", {}},
      {"1e39", {}},
      {"1234567890123456789012345678901234567890123", {}},
      {"1e-50", 1e-50},  // underflow to 0 is a finite float
      {"abc", {}},
      {"2,5", {}},
  };
  // Every accepted value must also stay finite when narrowed to float.
  for (const Case& c : cases) {
    const auto v = ParseFloatInSingleRange(c.text);
    EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    if (v) {
      EXPECT_TRUE(std::isfinite(static_cast<float>(*v))) << '"' << c.text << '"';
    }
  }
  EXPECT_EQ(ParseFloatInSingleRange("2,5", ','), 2.5);
}

TEST(FloatToText, FifteenSignificantDigitsGeneralForm) {
  struct Case {
    double value;
    const char* text;
  };
  // Values print with 15 significant digits and no trailing zeros, so a float widened to double
  // shows its rounding error. Exponent form, with a capital E, starts below 1e-5 and at 1e15.
  const Case cases[] = {
      {0.0, "0"},         {2.5, "2.5"},       {static_cast<float>(661.7), "661.700012207031"},
      {20000.0, "20000"}, {-0.5, "-0.5"},     {0.00001, "0.00001"},
      {0.000001, "1E-6"}, {1.5e-7, "1.5E-7"}, {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},     {0.1, "0.1"},       {static_cast<float>(0.1), "0.100000001490116"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToText(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace vx
