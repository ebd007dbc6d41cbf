// Floating-point text: patterns with sections and thousands, fixed-point
// text, reading numbers back, and rounding halves to even, under a
// decimal comma and a no-break-space thousands separator.

#include <gtest/gtest.h>

#include <limits>

#include "platform/core/SysUtils.h"

namespace {

class FloatFormatTest : public ::testing::Test {
protected:
  TFormatSettings saved;
  void SetUp() override {
    saved = FormatSettings();
    TFormatSettings fs = saved;
    fs.DecimalSeparator = ',';
    fs.ThousandSeparator = '\xA0';
    SetFormatSettings(fs);
  }
  void TearDown() override { SetFormatSettings(saved); }
};

TEST_F(FloatFormatTest, PatternsWithSectionsThousandsAndPlaces) {
  struct Case {
    const char* format;
    long double value;
    const char* text;
  } cases[] = {
      {",0;(,0)", -1234, "(1\xA0" "234)"},
      {",0;(,0)", 1234567, "1\xA0" "234\xA0" "567"},
      {",0;(,0)", 999, "999"},
      {",0;(,0)", 0, "0"},
      {",0;(,0)", 0.4L, "0"},
      {",0;(,0)", -0.4L, "0"},  // zero once rounded: no parentheses
      {",0;(,0)", 2.5L, "3"},  // halves away from zero, as written
      {",0;(,0)", -1234.6L, "(1\xA0" "235)"},
      {"0.00", 1.5L, "1,50"},
      {"#.##", 1.5L, "1,5"},
      {"#.##", 2, "2"},
      {"000", 7, "007"},
      {"#,##0", 5, "5"},
      {"\"n=\"0", 7, "n=7"},
      {"'(a;b)'0", 3, "(a;b)3"},
      {"0;;\"zero\"", 0, "zero"},
      {"0", -12, "-12"},
      {"0.0;-0.0;", 0, "0,0"},  // an empty zero section falls back on the first
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.format, c.value), c.text) << c.format << " " << double(c.value);
}

TEST_F(FloatFormatTest, FixedTextClampsItsDigitsAndSwitchesToAnExponentWhenTooLong) {
  EXPECT_EQ(FloatToStrF(1.5L, TFloatFormat::ffFixed, 18, 2), "1,50");
  EXPECT_EQ(FloatToStrF(2, TFloatFormat::ffFixed, 18, 0), "2");
  EXPECT_EQ(FloatToStrF(-3.25L, TFloatFormat::ffFixed, 18, 1), "-3,3");
  EXPECT_EQ(FloatToStrF(9.96L, TFloatFormat::ffFixed, 18, 1), "10,0");
  EXPECT_EQ(FloatToStrF(-0.001L, TFloatFormat::ffFixed, 18, 2), "0,00");
  // More than 18 digits after the separator are not asked for.
  EXPECT_EQ(FloatToStrF(0.5L, TFloatFormat::ffFixed, 18, 250), "0,500000000000000000");
  EXPECT_EQ(FloatToStrF(1, TFloatFormat::ffFixed, 18, -4), "1");
  EXPECT_EQ(FloatToStrF(1.5e25L, TFloatFormat::ffFixed, 18, 2), "1,5E+25");
}

TEST_F(FloatFormatTest, ReadingNumbersRaisesOnTextWithoutDigits) {
  EXPECT_EQ(StrToFloat("1,5"), 1.5L);
  EXPECT_EQ(StrToFloat("  -2 "), -2.0L);
  EXPECT_EQ(StrToFloat("+,25"), 0.25L);
  EXPECT_EQ(StrToFloat("3,"), 3.0L);
  EXPECT_EQ(StrToFloat("1E3"), 1000.0L);
  EXPECT_EQ(StrToFloat("00012"), 12.0L);
  for (const char* bad : {"", " ", "-", "+", ",", "1,2,3", "1.5", "1e", "12a", "\xA0" "1", "--1", "1e99999"}) {
    long double v = 7;
    EXPECT_FALSE(TryStrToFloat(bad, v)) << bad;
    EXPECT_EQ(v, 7.0L);
    EXPECT_THROW(StrToFloat(bad), EConvertError) << bad;
  }
  try {
    StrToFloat("-");
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'-' is not a valid floating point value");
  }
  // What the default pattern writes reads back through the digits only.
  EXPECT_EQ(StrToFloat(FloatToStrF(-1234.5L, TFloatFormat::ffFixed, 18, 1)), -1234.5L);
}

TEST_F(FloatFormatTest, RoundingTakesHalvesToTheEvenNeighbourAndClampsToTheRange) {
  EXPECT_EQ(RoundToEven(2.5L), 2);
  EXPECT_EQ(RoundToEven(3.5L), 4);
  EXPECT_EQ(RoundToEven(-2.5L), -2);
  EXPECT_EQ(RoundToEven(2.6L), 3);
  EXPECT_EQ(RoundToEven(1e30L), std::numeric_limits<Int64>::max());
  EXPECT_EQ(RoundToEven(-1e30L), std::numeric_limits<Int64>::min());
  EXPECT_EQ(RoundToEven(std::numeric_limits<long double>::quiet_NaN()), 0);
}

}  // namespace
