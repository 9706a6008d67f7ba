// The saved answer parsed in runs of lines on all cores gives what the
// line-by-line parse of the same lines gives: the same stars in the same
// order, the same messages, whatever the line ends and wherever the runs
// cut the answer.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "catalogue/nomad_parser.h"
#include "core/calibration_state.h"
#include "core/common_messages.h"
#include "core/headless_ui.h"
#include "core/text_lines.h"
#include "nomad_answer.h"
#include "support/scratch_folder.h"

namespace vellumar {
namespace {

using testing::nomadAnswerLines;
using testing::nomadRow;
using testing::ScratchFolder;
using testing::writeFile;

// The bytes of the answer one run of the parse reads.
constexpr size_t runBytes = 128 * 1024;

struct AnswerCase {
  const char* name;
  std::vector<std::string> ends;  // the line ends, taken in turn
  size_t rows;
  bool crLfAtARunEnd = false;     // a CR LF split between two runs
  bool runLongLine = false;       // a line longer than a run in the middle
  bool lastLineEnded = true;      // the footer line has its line end
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

// Rows of every kind: mostly solar stars the default windows keep, and every
// few rows one the parse refuses (an empty line, too few fields, a magnitude
// missing, too red, a quoted field swallowing the rest).
std::vector<std::string> mixedRows(size_t count) {
  std::vector<std::string> rows;
  for (size_t i = 0; i < count; ++i) {
    double ra = 80.0 + 0.0001 * static_cast<double>(i);
    double v = 16.5 + static_cast<double>(i % 18) / 10.0;  // B, V and R inside the default window
    switch (i % 9) {
      case 3: rows.push_back(""); break;
      case 5: rows.push_back("83.1\t-5.2\tNOMAD"); break;
      case 6: rows.push_back(nomadRow(ra, -5.0, std::nullopt, v, v - 0.4)); break;
      case 7: rows.push_back(nomadRow(ra, -5.0, v + 1.0, v, v - 0.4)); break;
      case 8:
        rows.push_back(nomadRow(ra, -5.0, v + 0.65, v, v - 0.4));
        rows.back().insert(rows.back().begin(), '\'');
        break;
      default: rows.push_back(nomadRow(ra, -5.0, v + 0.65, v, v - 0.4));
    }
  }
  return rows;
}

std::string answerText(const AnswerCase& c) {
  std::vector<std::string> lines = nomadAnswerLines(mixedRows(c.rows));
  if (c.runLongLine) lines.insert(lines.begin() + static_cast<ptrdiff_t>(lines.size() / 2),
                                  std::string(runBytes + 1000, 'x'));
  std::string text;
  bool cutPlaced = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (c.crLfAtARunEnd && !cutPlaced && text.size() + 400 > runBytes) {
      // A comment line whose CR is the run's last byte, its LF the next run's first.
      text += '#';
      text.append(runBytes - 1 - text.size(), '-');
      text += "\r\n";
      cutPlaced = true;
    }
    text += lines[i];
    if (i + 1 < lines.size() || c.lastLineEnded) text += c.ends[i % c.ends.size()];
  }
  return text;
}

class AnswerInRuns : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerInRuns, ParsesAsTheLineByLineParseOfTheSameLines) {
  const AnswerCase& c = GetParam();
  ScratchFolder folder;
  const std::filesystem::path answer = folder.file("vizier.tsv");
  writeFile(answer, answerText(c));

  CalibrationState inRuns;
  HeadlessUi runsUi;
  inRuns.folders.programFolder = folder.path();
  inRuns.catalogue.starsCatalogue = PhotometryCatalogue::gaia;  // a Gaia parse before this one
  const bool parsed = loadAladinData(inRuns.pixels, inRuns.catalogue, inRuns.results, inRuns.scratch,
                                     inRuns.folders, inRuns.reuse, runsUi);

  CalibrationState oneByOne;
  HeadlessUi lineUi;
  readTextLines(answer, oneByOne.scratch.workList);
  ASSERT_GE(oneByOne.scratch.workList.size(), 75u);
  const bool expected = parse_NOMAD(oneByOne.catalogue, oneByOne.results, oneByOne.scratch, lineUi);

  EXPECT_EQ(parsed, expected);
  EXPECT_EQ(runsUi.messages(), lineUi.messages());
  EXPECT_EQ(inRuns.catalogue.lastCatalogIndex, oneByOne.catalogue.lastCatalogIndex);
  EXPECT_EQ(inRuns.catalogue.starsCatalogue, PhotometryCatalogue::nomad);
  EXPECT_EQ(inRuns.catalogue.colourWindow.bvMax, oneByOne.catalogue.colourWindow.bvMax);
  const std::vector<CatalogStar>& got = inRuns.catalogue.catalogStars;
  const std::vector<CatalogStar>& want = oneByOne.catalogue.catalogStars;
  ASSERT_EQ(got.size(), want.size());
  EXPECT_GT(got.size(), c.rows / 3);
  for (size_t k = 0; k < got.size(); ++k) {
    ASSERT_EQ(got[k].ra, want[k].ra) << "star " << k;
    ASSERT_EQ(got[k].dec, want[k].dec) << "star " << k;
    ASSERT_EQ(got[k].bMag, want[k].bMag) << "star " << k;
    ASSERT_EQ(got[k].vMag, want[k].vMag) << "star " << k;
    ASSERT_EQ(got[k].rMag, want[k].rMag) << "star " << k;
    ASSERT_EQ(got[k].bvIndex, want[k].bvIndex) << "star " << k;
  }
  EXPECT_TRUE(inRuns.scratch.workList.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnswerInRuns,
    ::testing::Values(AnswerCase{"LineFeeds", {"\n"}, 7000},
                      AnswerCase{"CrLf", {"\r\n"}, 7000},
                      AnswerCase{"CarriageReturns", {"\r"}, 7000},
                      AnswerCase{"MixedWithEmptyLines", {"\n", "\r\n", "\r", "\n\r", "\r\n\n"}, 7000},
                      AnswerCase{"CrLfSplitBetweenTwoRuns", {"\r\n"}, 4000, true},
                      AnswerCase{"ALineLongerThanARun", {"\n"}, 4000, false, true},
                      AnswerCase{"NoLineEndAfterTheFooter", {"\r\n"}, 4000, false, false, false},
                      AnswerCase{"OneRun", {"\n"}, 50}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnswerInRuns, TheLastLineIsTheFooterEvenWhenItIsARowWithoutALineEnd) {
  ScratchFolder folder;
  std::vector<std::string> lines = nomadAnswerLines(mixedRows(4000));
  lines.back() = nomadRow(81.0, -5.0, 17.65, 17.0, 16.6);  // a good row in the footer's place
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i + 1 < lines.size() ? "\n" : "");
  writeFile(folder.file("vizier.tsv"), text);
  CalibrationState state;
  HeadlessUi ui;
  state.folders.programFolder = folder.path();
  ASSERT_TRUE(loadAladinData(state.pixels, state.catalogue, state.results, state.scratch, state.folders,
                             state.reuse, ui));
  EXPECT_NE(state.catalogue.catalogStars.back().ra, 81.0f);
}

TEST(AnswerInRuns, SeventyFourLinesAreNotACoveredFieldAndSeventyFiveAre) {
  ScratchFolder folder;
  std::vector<std::string> lines(74, nomadRow(83.0, -5.0, 17.65, 17.0, 16.6));
  for (size_t count : {74u, 75u}) {
    lines.resize(count, lines.front());
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    writeFile(folder.file("vizier.tsv"), text);
    CalibrationState state;
    HeadlessUi ui;
    state.folders.programFolder = folder.path();
    const bool parsed = loadAladinData(state.pixels, state.catalogue, state.results, state.scratch,
                                       state.folders, state.reuse, ui);
    if (count == 74) {
      EXPECT_FALSE(parsed);
      EXPECT_EQ(ui.messages(), std::vector<std::string>{"The FOV is not covered by\nNOMAD database.\n"});
    } else {
      EXPECT_TRUE(parsed) << ::testing::PrintToString(ui.messages());
      EXPECT_EQ(state.catalogue.catalogStars.size(), 75u - 52u - 1u);  // rows 52 .. 73
    }
  }
}

}  // namespace
}  // namespace vellumar
