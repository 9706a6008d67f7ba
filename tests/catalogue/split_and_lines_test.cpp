/*
 * Checks the two text steps beneath the catalogue parser: readTextLines turns a file into lines
 * and splitTabFields cuts a row into fields. Both are driven by tables of named cases, with
 * separate tests for the field limit, the read block boundary and files that cannot be read. File
 * cases write their bytes to a scratch folder first, so real reading is exercised.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "catalogue/nomad_parser.h"
#include "core/errors.h"
#include "support/scratch_folder.h"

namespace vellumar {
namespace {

using testing::ScratchFolder;
using testing::writeFile;

struct SplitCase {
  const char* name;
  std::string row;
  std::vector<std::string> fields;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitTabFields : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTabFields, GivesTheNonEmptyStretches) {
  const SplitCase& c = GetParam();
  std::vector<std::string> got;
  // The fields are views, so they are copied into strings before the comparison with the expected
  // vector.
  for (std::string_view field : splitTabFields(c.row)) got.emplace_back(field);
  EXPECT_EQ(got, c.fields);
}

// A quote may open in the middle of a field: in ab"c TAB d"e TAB f the first TAB lies between
// quotes and is kept, the second ends the field. The NUL case passes the length 5, since a plain
// literal would stop at the NUL.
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
  auto fields = splitTabFields("1\t2\t3\t4\t5", 3);
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[2], "3");
}

struct LinesCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class ReadTextLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(ReadTextLines, EndsLinesAtCrLfAndCrLf) {
  ScratchFolder folder;
  writeFile(folder.file("t.txt"), GetParam().bytes);
  // The vector starts filled to prove that readTextLines replaces its contents instead of
  // appending.
  std::vector<std::string> lines = {"left over"};
  readTextLines(folder.file("t.txt"), lines);
  EXPECT_EQ(lines, GetParam().lines);
}

// A final line end closes the last line and adds none, so "a\n\n" gives two lines, not three. CR
// followed by LF is one end, LF followed by CR is two.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadTextLines,
    ::testing::Values(LinesCase{"LfEnded", "a\nb\n", {"a", "b"}},
                      LinesCase{"NoFinalLineEnd", "a\nb", {"a", "b"}},
                      LinesCase{"CrLf", "a\r\nb\r\n", {"a", "b"}}, LinesCase{"CrOnly", "a\rb\r", {"a", "b"}},
                      LinesCase{"TwoCrsMakeAnEmptyLine", "a\r\rb", {"a", "", "b"}},
                      LinesCase{"LfThenCrIsTwoLineEnds", "a\n\rb", {"a", "", "b"}},
                      LinesCase{"EmptyLastLine", "a\n\n", {"a", ""}}, LinesCase{"EmptyFile", "", {}},
                      LinesCase{"TabsAndNulKept", std::string("a\tb\0c\n", 6), {std::string("a\tb\0c", 5)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadTextLinesBlocks, ACrLfSplitAcrossReadBlocksIsOneLineEnd) {
  ScratchFolder folder;
  // The file is read in blocks of 64 KiB: put the CR last in the first block.
  std::string first(65535, 'x');
  // With 65535 bytes before it, the CR is byte 65536 and the LF opens the next block. Treating
  // them separately would give an extra empty line.
  writeFile(folder.file("t.txt"), first + "\r\n" + "tail\r\n");
  std::vector<std::string> lines;
  readTextLines(folder.file("t.txt"), lines);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], first);
  EXPECT_EQ(lines[1], "tail");
}

TEST(ReadTextLinesErrors, AMissingFileOrAFolderRaisesWithTheReason) {
  ScratchFolder folder;
  std::vector<std::string> lines;
  try {
    readTextLines(folder.file("absent.tsv"), lines);
    // Reached only when nothing was thrown; without it a silent return would pass.
    FAIL() << "no error raised";
  } catch (const OperationError& e) {
    EXPECT_EQ(std::string(e.what()), cannotOpenFileText(folder.file("absent.tsv"), ENOENT));
  }
  EXPECT_THROW(readTextLines(folder.path(), lines), OperationError);
}

}  // namespace
}  // namespace vellumar
