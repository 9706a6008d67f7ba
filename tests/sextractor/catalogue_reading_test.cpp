// Reading SExtractor's catalogues: which lines are sources, the quality
// criteria, the field positions, and input no catalogue should hold.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/calibration_state.h"
#include "sextractor/catalogue_lines.h"
#include "sextractor/sextractor_catalog.h"

namespace vellumar {
namespace {

using testing::catalogueHeader;
using testing::overwrite;
using testing::SourceFields;
using testing::sourceLine;

// Writes catalogue lines in SExtractor's fixed columns and checks what the reader makes of them.
// Single lines go to acceptSExtractorLine, which accepts or refuses one and fills a detection.
// Whole catalogues go through the fixture: the lines are put in scratch.workList and the method is
// set in the settings, then readSExtractorCatalog fills the channel's list in
// measurements.sexStars. The lines must be in place before the fixture's read, because it sizes
// the list from their count. The last tests feed random bytes and a million lines, then sort the
// outcome.
struct CriteriaCase {
  const char* name;
  bool strict;
  double score;
  int flags;
  double error;
  bool accepted;
};

class QualityCriteria : public ::testing::TestWithParam<CriteriaCase> {};

// The three judged fields come from the case and the others keep their defaults, so a refusal can
// come from nothing but score, flags or error.
TEST_P(QualityCriteria, DecidesWhetherTheSourceIsKept) {
  const CriteriaCase& c = GetParam();
  SourceFields fields;
  fields.classStar = c.score;
  fields.flags = c.flags;
  fields.magErr = c.error;
  tSexStar detection;
  EXPECT_EQ(acceptSExtractorLine(sourceLine(fields), c.strict, detection), c.accepted);
}

// The score is written with three decimals and the error with four, so 0.81 and 0.049 reach the
// reader unrounded. The refused cases next to an accepted one move a single value over its limit,
// for example 0.81 to 0.79. Flag value 4 is absent because saturated sources take a separate path,
// tested below.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, QualityCriteria,
    ::testing::Values(CriteriaCase{"strict_just_inside_all_three", true, 0.81, 0, 0.049, true},
                      CriteriaCase{"strict_score_079_refused", true, 0.79, 0, 0.049, false},
                      CriteriaCase{"strict_flag_1_refused", true, 0.81, 1, 0.049, false},
                      CriteriaCase{"strict_error_0051_refused", true, 0.81, 0, 0.051, false},
                      // 0.8 read as a 32-bit float lies just above 0.8, and 0.05 just above 0.05.
                      CriteriaCase{"strict_score_exactly_08_float_passes", true, 0.8, 0, 0.049, true},
                      CriteriaCase{"strict_error_exactly_005_float_refused", true, 0.81, 0, 0.05, false},
                      CriteriaCase{"strict_refuses_relaxed_values", true, 0.41, 3, 0.099, false},
                      CriteriaCase{"relaxed_just_inside_all_three", false, 0.41, 3, 0.099, true},
                      CriteriaCase{"relaxed_flag_8_refused", false, 0.41, 8, 0.099, false},
                      CriteriaCase{"relaxed_score_039_refused", false, 0.39, 3, 0.099, false},
                      CriteriaCase{"relaxed_error_011_refused", false, 0.41, 3, 0.11, false},
                      CriteriaCase{"relaxed_accepts_strict_values", false, 0.81, 0, 0.049, true}),
    [](const auto& info) { return std::string(info.param.name); });

// FLAGS bit 4: SExtractor found a saturated pixel. Such a source is kept,
// whatever its score and error, to mark a clipped star; it gives no flux.
TEST(CatalogueLine, ASaturatedSourceIsKeptAsAMarkerWithoutFlux) {
  // Each value contains bit 4: 20 is 16 + 4 and 255 has all eight bits set. Other bits beside it
  // must not turn the marker into a refusal.
  for (int flags : {4, 5, 6, 7, 20, 255}) {
    for (bool strict : {true, false}) {
      SourceFields fields;
      fields.flags = flags;
      // This score and the error below fail both the strict and the relaxed limits, so acceptance
      // can come from the saturation bit alone.
      fields.classStar = 0.1;
      fields.magErr = 0.5;
      fields.x = 321.5;
      fields.y = 45.25;
      tSexStar detection;
      // A leftover value, so that the 0 expected below proves the flux was written and not merely
      // left at its default.
      detection.flux = 99;
      ASSERT_TRUE(acceptSExtractorLine(sourceLine(fields), strict, detection)) << flags;
      EXPECT_TRUE(detection.saturated) << flags;
      EXPECT_EQ(detection.flux, 0.0f);
      EXPECT_FLOAT_EQ(detection.x, 321.5f);
      EXPECT_FLOAT_EQ(detection.y, 45.25f);
    }
  }
  tSexStar clean;
  // The reverse direction: an ordinary line must clear a mark left in the record, or a reused
  // record would pass its saturation on to the next star.
  clean.saturated = true;
  ASSERT_TRUE(acceptSExtractorLine(sourceLine(SourceFields{}), true, clean));
  EXPECT_FALSE(clean.saturated);
}

// The y field covers columns 55 to 65 and 28.2439 fills 59 to 65, so stopping at 64 drops the 9.
// The x field is read to its last digit.
TEST(CatalogueLine, ReadsFluxAndPositionFromTheirColumns) {
  SourceFields fields;
  fields.flux = 175830.1;
  fields.x = 320.9264;
  fields.y = 28.2439;
  tSexStar detection;
  ASSERT_TRUE(acceptSExtractorLine(sourceLine(fields), true, detection));
  EXPECT_FLOAT_EQ(detection.flux, 175830.1f);
  EXPECT_FLOAT_EQ(detection.x, 320.9264f);
  // The y columns 55-64 end one character before SExtractor's field does.
  EXPECT_FLOAT_EQ(detection.y, 28.243f);
}

TEST(CatalogueLine, OnlyLinesOf110CharactersAreSources) {
  std::string line = sourceLine(SourceFields{});
  // Confirms that the helper builds a full line; otherwise the variations below would not be one
  // character off the right length.
  ASSERT_EQ(line.size(), 110u);
  tSexStar detection;
  EXPECT_TRUE(acceptSExtractorLine(line, true, detection));
  EXPECT_FALSE(acceptSExtractorLine(line.substr(0, 109), true, detection));
  // One character too many is refused at the end and, on the next line, at the front, where it
  // would also shift the columns.
  EXPECT_FALSE(acceptSExtractorLine(line + " ", true, detection));
  EXPECT_FALSE(acceptSExtractorLine(" " + line, true, detection));
  EXPECT_FALSE(acceptSExtractorLine("", true, detection));
}

// A bad flux or position does not refuse the line, since score, flags and error are still good;
// the bad value becomes 0 instead. Overwriting keeps the 110 characters, so the line still passes
// the length test.
TEST(CatalogueLine, FieldsThatAreNoFloatReadAsZero) {
  tSexStar detection;
  std::string line = sourceLine(SourceFields{});
  // Flux beyond the float's range, x far beyond it, y not a number at all.
  line = overwrite(line, 11, "       9.9e38 ");
  line = overwrite(line, 44, "   -1e300 ");
  line = overwrite(line, 55, "       abc");
  ASSERT_TRUE(acceptSExtractorLine(line, true, detection));
  EXPECT_EQ(detection.flux, 0.0f);
  EXPECT_EQ(detection.x, 0.0f);
  EXPECT_EQ(detection.y, 0.0f);

  // A score that overflows reads as 0 and fails the test; so does "inf".
  EXPECT_FALSE(acceptSExtractorLine(overwrite(sourceLine(SourceFields{}), 91, "  1e39 "), false, detection));
  // Infinity lies above any lower limit on the score, so taking it as a number would let this line
  // in.
  EXPECT_FALSE(acceptSExtractorLine(overwrite(sourceLine(SourceFields{}), 91, "   inf "), false, detection));
  // An empty flag field reads as 0, clean.
  EXPECT_TRUE(acceptSExtractorLine(overwrite(sourceLine(SourceFields{}), 108, "   "), true, detection));
}

// Holds one CalibrationState for input and output alike. A test fills the work list and sets the
// method before it calls read.
class ReadCatalogue : public ::testing::Test {
 protected:
  // Sizes the list as the run does, from the line count, then reads it.
  void read(int channel) {
    // Needs at least the 11 header lines, because the subtraction is unsigned and would wrap round
    // to a huge size. The count is an upper limit: 14 lines give 3 entries, and reading cuts the
    // list to the sources found.
    state.measurements.sexStars[channel].assign(state.scratch.workList.size() - 11, tSexStar{});
    // A failure here leaves this helper but not the calling test, which goes on to its own checks.
    ASSERT_TRUE(readSExtractorCatalog(state.measurements, state.settings, state.scratch, channel));
  }

  CalibrationState state;
};

// Eleven lines minus eleven gives a list of size 0, the smallest catalogue the helper can handle.
TEST_F(ReadCatalogue, HeaderOnlyCatalogueGivesAnEmptyList) {
  state.settings.calibrationMethod = 2;
  state.scratch.workList = catalogueHeader();
  read(greenIndex);
  EXPECT_TRUE(state.measurements.sexStars[greenIndex].empty());
}

TEST_F(ReadCatalogue, SkipsTheElevenHeaderLinesWhateverTheyHold) {
  state.settings.calibrationMethod = 2;
  SourceFields header;
  header.flux = 111;
  // The header lines are valid sources here, so a reader that recognised headers by their look
  // would let flux 111 into the list.
  state.scratch.workList.assign(11, sourceLine(header));
  SourceFields first, second;
  first.flux = 500;
  first.y = 300;
  second.flux = 600;
  second.y = 20;
  state.scratch.workList.push_back(sourceLine(first, 1));
  // A line that is no source between two that are: the list must close up, with no blank entry
  // left for it.
  state.scratch.workList.push_back("not a source");
  state.scratch.workList.push_back(sourceLine(second, 2));
  read(redIndex);
  ASSERT_EQ(state.measurements.sexStars[redIndex].size(), 2u);
  // File order, before any sorting.
  EXPECT_EQ(state.measurements.sexStars[redIndex][0].flux, 500.0f);
  EXPECT_EQ(state.measurements.sexStars[redIndex][1].flux, 600.0f);
}

// The second source breaks all three strict limits (0.5, flag 2, 0.07) yet meets the relaxed ones.
// Method 2 therefore finds one source and method 3 finds two in the same lines, which also shows
// that reading leaves the work list intact.
TEST_F(ReadCatalogue, TheRelaxedMethodAloneReadsWithTheRelaxedCriteria) {
  SourceFields relaxedOnly;
  relaxedOnly.classStar = 0.5;
  relaxedOnly.flags = 2;
  relaxedOnly.magErr = 0.07;
  state.scratch.workList = catalogueHeader();
  state.scratch.workList.push_back(sourceLine(SourceFields{}, 1));
  state.scratch.workList.push_back(sourceLine(relaxedOnly, 2));

  state.settings.calibrationMethod = 2;
  read(blueIndex);
  EXPECT_EQ(state.measurements.sexStars[blueIndex].size(), 1u);

  state.settings.calibrationMethod = 3;
  read(blueIndex);
  EXPECT_EQ(state.measurements.sexStars[blueIndex].size(), 2u);
}

TEST_F(ReadCatalogue, WorksWithoutTheCallerSizingTheList) {
  state.settings.calibrationMethod = 2;
  state.scratch.workList = catalogueHeader();
  for (int i = 0; i < 5; ++i) state.scratch.workList.push_back(sourceLine(SourceFields{}, i + 1));
  // Calls the reader directly with an empty list, so the reader itself has to make room for the
  // five sources.
  state.measurements.sexStars[redIndex].clear();
  ASSERT_TRUE(readSExtractorCatalog(state.measurements, state.settings, state.scratch, redIndex));
  EXPECT_EQ(state.measurements.sexStars[redIndex].size(), 5u);
}

// Index 0 lies below red and wcsIndex is no colour channel; both must throw and not merely return
// false.
TEST_F(ReadCatalogue, RefusesAChannelOutsideRedToBlue) {
  state.scratch.workList = catalogueHeader();
  EXPECT_THROW(readSExtractorCatalog(state.measurements, state.settings, state.scratch, 0),
               std::out_of_range);
  EXPECT_THROW(readSExtractorCatalog(state.measurements, state.settings, state.scratch, wcsIndex),
               std::out_of_range);
}

TEST_F(ReadCatalogue, BinaryGarbageNeitherCrashesNorGivesNonFiniteValues) {
  // A fixed seed, so a failure comes back with the same bytes on the next run.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> length(100, 120);
  state.scratch.workList.clear();
  for (int i = 0; i < 20000; ++i) {
    // Every third line gets exactly 110 characters so that plenty pass the length test and reach
    // the number parsing; the rest vary around that length.
    std::string line(static_cast<size_t>(i % 3 == 0 ? 110 : length(random)), ' ');
    for (char& c : line) c = static_cast<char>(byte(random));
    state.scratch.workList.push_back(line);
  }
  for (bool strict : {true, false}) {
    state.settings.calibrationMethod = strict ? 2 : 3;
    read(redIndex);
    for (const tSexStar& d : state.measurements.sexStars[redIndex]) {
      // Sorting depends on this: a y that is not a number compares false with everything and would
      // break the order sortRGBData needs.
      EXPECT_TRUE(std::isfinite(d.flux) && std::isfinite(d.x) && std::isfinite(d.y));
    }
  }
  EXPECT_TRUE(sortRGBData(state.measurements.sexStars[redIndex]));
}

// One line in a thousand is a source. The first has y 1000 and flux 0, the last (i = 999000) has y
// 1 and flux 999, so the sort has to reverse the list and bring flux 999 to the front.
TEST_F(ReadCatalogue, AMillionLinesAreReadAndSorted) {
  state.settings.calibrationMethod = 2;
  state.scratch.workList = catalogueHeader();
  state.scratch.workList.reserve(1'000'011);
  for (int i = 0; i < 1'000'000; ++i) {
    if (i % 1000 == 0) {
      SourceFields fields;
      fields.y = 1000 - i / 1000;  // descending
      fields.flux = i / 1000;
      state.scratch.workList.push_back(sourceLine(fields, i + 1));
    } else {
      state.scratch.workList.push_back("x");
    }
  }
  read(greenIndex);
  std::vector<tSexStar>& list = state.measurements.sexStars[greenIndex];
  ASSERT_EQ(list.size(), 1000u);
  ASSERT_TRUE(sortRGBData(list));
  for (size_t k = 1; k < list.size(); ++k) ASSERT_LE(list[k - 1].y, list[k].y);
  EXPECT_EQ(list.front().y, 1.0f);
  EXPECT_EQ(list.front().flux, 999.0f);
}

}  // namespace
}  // namespace vellumar
