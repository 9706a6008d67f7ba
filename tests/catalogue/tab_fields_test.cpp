/*
 * Checks how splitTabFields cuts a row: TAB, CR and LF end a field, empty stretches vanish, and
 * quotes of one kind protect the TABs between them. A table of named rows covers the rules, and
 * one more test covers the optional limit on the number of fields.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "catalogue/nomad_parser.h"

namespace vellumar {
namespace {

struct SplitCase {
  const char* name;
  std::string row;
  std::vector<std::string> fields;
};

// GoogleTest calls this to print a parameter, so a failure shows the case name.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitTabFields : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTabFields, GivesTheNonEmptyStretches) {
  const SplitCase& c = GetParam();
  std::vector<std::string> got;
  for (std::string_view field : splitTabFields(c.row)) got.emplace_back(field);
  EXPECT_EQ(got, c.fields);
}

// A quote is closed only by its own kind, so in 'a"b TAB c' the double quote is ordinary text.
// Blanks are neither separators nor trimmed.
INSTANTIATE_TEST_SUITE_P(
    Rows, SplitTabFields,
    ::testing::Values(SplitCase{"PlainFields", "a\tbb\tccc", {"a", "bb", "ccc"}},
                      SplitCase{"AdjacentTabsGiveNoEmptyField", "a\t\tb\t\t\tc", {"a", "b", "c"}},
                      SplitCase{"LeadingAndTrailingTabs", "\t\ta\tb\t", {"a", "b"}},
                      SplitCase{"BlanksAreAFieldAndStayUntrimmed", "a\t   \t b ", {"a", "   ", " b "}},
                      SplitCase{"EmptyRow", "", {}}, SplitCase{"OnlyTabs", "\t\t\t", {}},
                      SplitCase{"CrAndLfEndFieldsToo", "a\rb\nc\r\n\td", {"a", "b", "c", "d"}},
                      SplitCase{"DoubleQuotesHoldTabs", "\"x\ty\"\tz", {"\"x\ty\"", "z"}},
                      SplitCase{"SingleQuotesHoldTabs", "'x\ty'\tz", {"'x\ty'", "z"}},
                      SplitCase{"QuoteInsideAField", "ab\"c\td\"e\tf", {"ab\"c\td\"e", "f"}},
                      SplitCase{"OtherQuoteKindDoesNotClose", "'a\"b\tc'\td", {"'a\"b\tc'", "d"}},
                      SplitCase{"UnmatchedQuoteRunsToTheEnd", "a\t'b\tc\td", {"a", "'b\tc\td"}},
                      SplitCase{
                          "NulIsAnOrdinaryByte", std::string("a\0b\tc", 5), {std::string("a\0b", 3), "c"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SplitTabFieldsLimit, StopsAfterTheFieldsAsked) {
  // Five fields are there and three are asked for, so 4 and 5 must not appear.
  auto fields = splitTabFields("1\t2\t3\t4\t5", 3);
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[2], "3");
}

}  // namespace
}  // namespace vellumar
