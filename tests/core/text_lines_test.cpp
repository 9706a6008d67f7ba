#include "core/text_lines.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "support/scratch_folder.h"

namespace vellumar {
namespace {

using testing::ScratchFolder;
using testing::writeFile;

struct LinesCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
  std::string joined;  // the lines as a memo shows them
};

void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class TextLines : public ::testing::TestWithParam<LinesCase> {};

// The file reader and the text splitter read line ends alike.
TEST_P(TextLines, FileAndTextGiveTheSameLines) {
  const LinesCase& c = GetParam();
  ScratchFolder folder;
  writeFile(folder.file("t.txt"), c.bytes);
  std::vector<std::string> lines = {"left over"};
  readTextLines(folder.file("t.txt"), lines);
  EXPECT_EQ(lines, c.lines);
  EXPECT_EQ(splitTextLines(c.bytes), c.lines);
  EXPECT_EQ(joinLines(lines), c.joined);
}

INSTANTIATE_TEST_SUITE_P(
    Files, TextLines,
    ::testing::Values(LinesCase{"LfEnded", "a\nb\n", {"a", "b"}, "a\nb"},
                      LinesCase{"NoFinalLineEnd", "a\nb", {"a", "b"}, "a\nb"},
                      LinesCase{"CrLf", "a\r\nb\r\n", {"a", "b"}, "a\nb"},
                      LinesCase{"CrOnly", "a\rb\r", {"a", "b"}, "a\nb"},
                      LinesCase{"TwoCrsMakeAnEmptyLine", "a\r\rb", {"a", "", "b"}, "a\n\nb"},
                      LinesCase{"LfThenCrIsTwoLineEnds", "a\n\rb", {"a", "", "b"}, "a\n\nb"},
                      LinesCase{"EmptyLastLine", "a\n\n", {"a", ""}, "a\n"},
                      LinesCase{"OnlyALineEnd", "\r\n", {""}, ""},
                      LinesCase{"EmptyFile", "", {}, ""},
                      LinesCase{"TabsAndNulKept", std::string("a\tb\0c\n", 6), {std::string("a\tb\0c", 5)},
                                std::string("a\tb\0c", 5)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadTextLinesBlocks, ACrLfSplitAcrossReadBlocksIsOneLineEnd) {
  ScratchFolder folder;
  // The file is read in blocks of 64 KiB: put the CR last in the first block.
  std::string first(65535, 'x');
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
    FAIL() << "no error raised";
  } catch (const OperationError& e) {
    EXPECT_EQ(std::string(e.what()), cannotOpenFileText(folder.file("absent.tsv"), ENOENT));
  }
  try {
    readTextLines(folder.path(), lines);
    FAIL() << "no error raised";
  } catch (const OperationError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot read file \"" + folder.path().string() + "\". Is a directory");
  }
}

}  // namespace
}  // namespace vellumar
