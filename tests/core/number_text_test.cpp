#include <gtest/gtest.h>

#include "core/number_text.h"

namespace vellumar {
namespace {

TEST(ParseDecimal, AcceptsThePlainGrammarOnly) {
  EXPECT_DOUBLE_EQ(*parseDecimal(" 123.456789 "), 123.456789);
  EXPECT_DOUBLE_EQ(*parseDecimal("3.2768E4"), 32768.0);
  EXPECT_DOUBLE_EQ(*parseDecimal("-.5e-1"), -0.05);
  EXPECT_DOUBLE_EQ(*parseDecimal("+7"), 7.0);
  for (const char* bad : {"", " ", "1.0D3", "inf", "nan", "0x10", "1e", "1.2.3", "12abc", "."})
    EXPECT_FALSE(parseDecimal(bad).has_value()) << bad;
}

TEST(ParseInteger, RejectsFractionsAndOverflow) {
  EXPECT_EQ(parseInteger(" -32 "), -32);
  EXPECT_FALSE(parseInteger("3.2768E4").has_value());
  EXPECT_FALSE(parseInteger("99999999999").has_value());
  for (const char* bad : {"+-5", "-+5", "--5", "+", "-", ""}) EXPECT_FALSE(parseInteger(bad).has_value()) << bad;
  EXPECT_EQ(leadingDigitsValue("2abc"), 2);
  EXPECT_EQ(leadingDigitsValue("abc"), 0);
}

TEST(FormatFixed, RoundsExactHalvesAwayFromZeroAndPads) {
  struct Case { double value; int width; int decimals; const char* text; };
  for (const Case& c : std::initializer_list<Case>{
           {1.125, 4, 2, "1.13"},
           {0.5, 1, 0, "1"},
           {-1.125, 4, 2, "-1.13"},
           {1.0, 6, 2, "  1.00"},
           {static_cast<float>(1.16), 4, 2, "1.16"},
           {-0.001, 4, 2, "0.00"},
           {99.999, 4, 2, "100.00"},
           {1234.5, 4, 1, "1234.5"},
           {0.0, 4, 3, "0.000"},
       }) {
    EXPECT_EQ(formatFixed(c.value, c.width, c.decimals), c.text) << c.value;
  }
}

TEST(RoundHalfEven, TiesGoToTheEvenNeighbour) {
  EXPECT_EQ(roundHalfEven(2.5), 2);
  EXPECT_EQ(roundHalfEven(3.5), 4);
  EXPECT_EQ(roundHalfEven(-0.5), 0);
  EXPECT_EQ(roundHalfEven(12.5), 12);
  EXPECT_EQ(roundHalfEven(13.5), 14);
}

TEST(PositiveSetting, IsEmptyForAutomaticOrANumberAboveZero) {
  using Setting = std::optional<std::optional<double>>;
  EXPECT_EQ(parsePositiveSetting(""), Setting(std::optional<double>()));
  EXPECT_EQ(parsePositiveSetting("   "), Setting(std::optional<double>()));
  EXPECT_EQ(parsePositiveSetting(" 60000 "), Setting(60000.0));
  EXPECT_EQ(parsePositiveSetting("0.98"), Setting(0.98));
  for (const char* bad : {"abc", "0", "-5", "6e", "inf", "nan", "1,5", "1e999"})
    EXPECT_EQ(parsePositiveSetting(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace vellumar
