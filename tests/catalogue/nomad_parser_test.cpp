#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <string>
#include <vector>

#include "catalogue/nomad_parser.h"
#include "core/calibration_state.h"
#include "core/common_messages.h"
#include "core/headless_ui.h"
#include "nomad_answer.h"
#include "support/scratch_folder.h"

namespace vellumar {
namespace {

using testing::nomadAnswer;
using testing::nomadAnswerLines;
using testing::nomadHeaderLines;
using testing::nomadRow;
using testing::ScratchFolder;
using testing::writeFile;

// A solar-coloured star with the default windows: B - V = 0.65, V - R = 0.4.
std::string solarRow(double ra, double v) { return nomadRow(ra, 12.5, v + 0.65, v, v - 0.4); }

// The row of 21 numeric columns 0..20 with the given texts put in place.
std::string numericRow(std::vector<std::pair<int, std::string>> texts) {
  std::vector<std::string> columns(21, "1");
  columns[0] = "83.822083";
  columns[1] = "-5.391111";
  for (auto& [index, text] : texts) columns[static_cast<size_t>(index)] = text;
  std::string row;
  for (size_t i = 0; i < columns.size(); ++i) row += (i ? "\t" : "") + columns[i];
  return row;
}

struct ParseFixture {
  CalibrationState state;
  HeadlessUi ui;
  ParseFixture() { ui.setText(Control::nomadBtn, "Turn NOMAD Adj ON"); }
  bool parse(const std::vector<std::string>& rows) {
    state.scratch.workList = nomadAnswerLines(rows);
    return parse_NOMAD(state.catalogue, state.results, state.scratch, ui);
  }
};

TEST(ParseNomad, KeepsSolarStarsInLineOrderWithTheirValues) {
  ParseFixture f;
  ASSERT_TRUE(f.parse({solarRow(83.1, 17.0), nomadRow(83.2, 12.5, 18.0, 17.0, 16.6),  // B - V = 1.0
                       solarRow(83.3, 16.5)}));
  ASSERT_EQ(f.state.catalogue.catalogStars.size(), 2u);
  EXPECT_EQ(f.state.catalogue.lastCatalogIndex, 1);
  const CatalogStar& first = f.state.catalogue.catalogStars[0];
  EXPECT_EQ(first.ra, 83.1f);
  EXPECT_EQ(first.dec, 12.5f);
  EXPECT_EQ(first.bMag, 17.65f);
  EXPECT_EQ(first.vMag, 17.0f);
  EXPECT_EQ(first.bvIndex, 17.65f - 17.0f);
  EXPECT_EQ(first.x, 0);
  EXPECT_FALSE(first.onImage);
  EXPECT_EQ(f.state.catalogue.catalogStars[1].ra, 83.3f);
  EXPECT_EQ(f.ui.text(Control::nomadBtn), "Turn NOMAD Adj OFF");
  EXPECT_TRUE(f.ui.messages().empty());
}

TEST(ParseNomad, NoStarInTheWindowsGivesTheNoUsefulStarsAdvice) {
  ParseFixture f;
  f.state.catalogue.catalogStars.resize(7);
  EXPECT_FALSE(f.parse({nomadRow(83.2, 12.5, 18.0, 17.0, 16.6)}));
  EXPECT_TRUE(f.state.catalogue.catalogStars.empty());
  EXPECT_EQ(f.state.catalogue.lastCatalogIndex, -1);
  EXPECT_EQ(f.ui.messages(), std::vector<std::string>{noUsefulStarsText()});
  EXPECT_EQ(f.ui.text(Control::nomadBtn), "Turn NOMAD Adj ON");
}

TEST(ParseNomad, TheHeaderLinesAndTheLastLineAreNeverRead) {
  ParseFixture f;
  std::vector<std::string> lines(52, "#");
  lines[51] = solarRow(83.0, 17.0);       // index 51: still header
  lines.push_back(solarRow(83.1, 17.0));  // index 52: the first candidate
  lines.push_back(solarRow(83.2, 17.0));  // the last line: skipped
  f.state.scratch.workList = lines;
  ASSERT_TRUE(parse_NOMAD(f.state.catalogue, f.state.results, f.state.scratch, f.ui));
  ASSERT_EQ(f.state.catalogue.catalogStars.size(), 1u);
  EXPECT_EQ(f.state.catalogue.catalogStars[0].ra, 83.1f);
}

struct RowCase {
  const char* name;
  std::string row;
  bool accepted;
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class CandidateRow : public ::testing::TestWithParam<RowCase> {};

// Windows chosen so that their ends are exact in binary: B - V in 0.5..0.75,
// V - R in 0.25..0.5, magnitudes 16.0..19.0.
TEST_P(CandidateRow, PassesTheWindowsBothEndsIncluded) {
  ParseFixture f;
  f.ui.setText(Control::bvMin, "0.5");
  f.ui.setText(Control::bvMax, "0.75");
  f.ui.setText(Control::vrMin, "0.25");
  f.ui.setText(Control::vrMax, "0.5");
  bool parsed = f.parse({GetParam().row});
  EXPECT_EQ(parsed, GetParam().accepted);
  EXPECT_EQ(f.state.catalogue.catalogStars.size(), GetParam().accepted ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, CandidateRow,
    ::testing::Values(
        RowCase{"BAtTheFaintEndIsKept", nomadRow(1, 1, 19.0, 18.5, 18.0), true},
        RowCase{"BJustBeyondTheFaintEndIsDropped", nomadRow(1, 1, 19.01, 18.5, 18.0), false},
        RowCase{"RAtTheBrightEndIsKept", nomadRow(1, 1, 17.0, 16.5, 16.0), true},
        RowCase{"RBeyondTheBrightEndIsDropped", nomadRow(1, 1, 16.75, 16.25, 15.99), false},
        RowCase{"ColourIndicesAtTheLowEnds", nomadRow(1, 1, 17.5, 17.0, 16.75), true},
        RowCase{"ColourIndicesAtTheHighEnds", nomadRow(1, 1, 17.75, 17.0, 16.5), true},
        RowCase{"BMinusVAboveItsWindow", nomadRow(1, 1, 17.875, 17.0, 16.75), false},
        RowCase{"VMinusRBelowItsWindow", nomadRow(1, 1, 17.5, 17.0, 16.875), false},
        RowCase{"MissingBIsBlankAndSkips", nomadRow(1, 1, std::nullopt, 17.0, 16.75), false},
        RowCase{"MissingRIsBlankAndSkips", nomadRow(1, 1, 17.5, 17.0, std::nullopt), false},
        RowCase{"RightAscensionNotANumber",
                numericRow({{0, "83.8x"}, {11, "17.5"}, {13, "17"}, {15, "16.75"}}), false},
        RowCase{"DeclinationNotANumber", numericRow({{1, "--5"}, {11, "17.5"}, {13, "17"}, {15, "16.75"}}),
                false},
        RowCase{"RightAscensionBeyondTheFloatRange",
                numericRow({{0, "1e39"}, {11, "17.5"}, {13, "17"}, {15, "16.75"}}), false},
        RowCase{"SignsAndExponentsConvert",
                numericRow({{0, "+8.38e1"}, {11, "1.75E1"}, {13, "17"}, {15, "+16.75"}}), true},
        RowCase{"FieldsAreTrimmed", numericRow({{11, "  17.5 "}, {13, " 17"}, {15, "16.75  "}}), true},
        RowCase{"FifteenFieldsAreTooFew", "1\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1\t17.5\t1\t17\t1", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseNomadFields, AnEmptyFieldShiftsTheLaterOnesButAFieldOfBlanksStaysInPlace) {
  // Columns 12, 14 and 16 hold a second set of magnitudes that only a shift brings to 11, 13, 15.
  std::vector<std::pair<int, std::string>> columns = {{11, "18.9"}, {12, "17.0"}, {13, "18.0"},
                                                      {14, "16.4"}, {15, "17.0"}, {16, "16.0"}};
  std::string row = numericRow(columns);
  std::string emptyB = row;
  size_t at = 0;
  for (int tab = 0; tab < 11; ++tab) at = emptyB.find('\t', at) + 1;
  emptyB.replace(at, 4, "");  // "18.9" removed: two adjacent TABs
  ParseFixture shifted;
  ASSERT_TRUE(shifted.parse({emptyB}));
  ASSERT_EQ(shifted.state.catalogue.catalogStars.size(), 1u);
  EXPECT_EQ(shifted.state.catalogue.catalogStars[0].bMag, 17.0f);
  EXPECT_EQ(shifted.state.catalogue.catalogStars[0].vMag, 16.4f);

  std::string blankB = row;
  blankB.replace(at, 4, "    ");
  ParseFixture blank;
  EXPECT_FALSE(blank.parse({blankB}));
  EXPECT_TRUE(blank.state.catalogue.catalogStars.empty());
}

TEST(ParseNomadFields, AQuotedFieldWithATabIsOneField) {
  ParseFixture f;
  // Column 2 holds a quoted name with a TAB: still one field, nothing shifts.
  ASSERT_TRUE(f.parse({numericRow({{2, "\"M 42\tTrapezium\""}, {11, "17.65"}, {13, "17"}, {15, "16.75"}})}));
  EXPECT_EQ(f.state.catalogue.catalogStars[0].bMag, 17.65f);
}

// --- the typed settings

struct SettingCase {
  const char* name;
  Control field;
  std::string text;
  std::string message;  // empty: accepted
};

void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

class ParseNomadSettings : public ::testing::TestWithParam<SettingCase> {};

TEST_P(ParseNomadSettings, AreCheckedWithTheirOwnMessage) {
  const SettingCase& c = GetParam();
  ParseFixture f;
  f.state.catalogue.catalogStars.resize(3);  // the previous run's stars
  f.state.catalogue.catalogStars[0].ra = 42.0f;
  f.ui.setText(c.field, c.text);
  bool parsed = f.parse({solarRow(83.1, 17.0)});
  if (c.message.empty()) {
    EXPECT_TRUE(parsed);
    EXPECT_TRUE(f.ui.messages().empty());
    EXPECT_EQ(f.state.catalogue.catalogStars.size(), 1u);
  } else {
    EXPECT_FALSE(parsed);
    EXPECT_EQ(f.ui.messages(), std::vector<std::string>{c.message});
    ASSERT_EQ(f.state.catalogue.catalogStars.size(), 3u);  // left alone
    EXPECT_EQ(f.state.catalogue.catalogStars[0].ra, 42.0f);
  }
}

const char* greenRange = "The green NOMAD constant is out of range.\nEnter a number from 0.85 to 1.00.";
const char* blueRange = "The blue NOMAD constant is out of range.\nEnter a number from 0.80 to 1.00.";

INSTANTIATE_TEST_SUITE_P(
    Fields, ParseNomadSettings,
    ::testing::Values(
        SettingCase{"BvMinEmpty", Control::bvMin, "", "Min b-v is not a number"},
        SettingCase{"BvMaxComma", Control::bvMax, "0,7", "Max b-v is not a number"},
        SettingCase{"VrMinWord", Control::vrMin, "low", "Min v-r is not a number."},
        SettingCase{"VrMaxTrailingBlank", Control::vrMax, "0.6 ", "Max v-r is not a number."},
        SettingCase{"VrMaxLeadingBlanksSkipped", Control::vrMax, "  0.6", ""},
        SettingCase{"MaxMagInfinityWord", Control::edMaxMag, "inf", "Max magnitude is not a number."},
        SettingCase{"MaxMagBeyondTheFloatRange", Control::edMaxMag, "1e39", "Max magnitude is not a number."},
        SettingCase{"MinMagHex", Control::edMinMag, "0x10", "Min magnitude is not a number."},
        SettingCase{"MinMagExponent", Control::edMinMag, "1.6e1", ""},
        SettingCase{"MinStarZero", Control::minStar, "0", ""},
        SettingCase{"MinStarNegative", Control::minStar, "-1", "Invalid value for Min Star Value."},
        SettingCase{"MinStarFraction", Control::minStar, "50.5", "Min Star Value is not a number."},
        SettingCase{"MinStarTooLarge", Control::minStar, "99999999999", "Min Star Value is not a number."},
        SettingCase{"GreenBelowRange", Control::grnConstant, "0.84", greenRange},
        SettingCase{"GreenLowEnd", Control::grnConstant, "0.85", ""},
        SettingCase{"GreenHighEnd", Control::grnConstant, "1.00", ""},
        SettingCase{"GreenAboveRange", Control::grnConstant, "1.01", greenRange},
        SettingCase{"GreenNotANumber", Control::grnConstant, "0.9x",
                    "The green NOMAD constant is not a number."},
        SettingCase{"BlueLowEnd", Control::blueConstant, "0.80", ""},
        SettingCase{"BlueBelowRange", Control::blueConstant, "0.79", blueRange},
        SettingCase{"BlueHighEnd", Control::blueConstant, "1.00", ""},
        SettingCase{"BlueNotANumber", Control::blueConstant, "", "The blue NOMAD constant is not a number."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseNomadSettingsOrder, TheFirstFailingCheckIsTheOnlyMessage) {
  ParseFixture f;
  f.ui.setText(Control::blueConstant, "x");
  f.ui.setText(Control::edMinMag, "x");
  f.ui.setText(Control::edMaxMag, "x");  // checked before the minimum
  EXPECT_FALSE(f.parse({solarRow(83.1, 17.0)}));
  EXPECT_EQ(f.ui.messages(), std::vector<std::string>{"Max magnitude is not a number."});
}

TEST(ParseNomadSettingsTakeover, ValuesAreTakenOverBeforeTheirRangeTest) {
  ParseFixture f;
  f.ui.setText(Control::minStar, "-1");
  EXPECT_FALSE(f.parse({}));
  EXPECT_EQ(f.state.catalogue.minStarValue, -1);

  ParseFixture g;
  g.ui.setText(Control::minStar, "120");
  g.ui.setText(Control::grnConstant, "0.84");
  g.ui.setText(Control::blueConstant, "0.90");
  EXPECT_FALSE(g.parse({}));
  EXPECT_EQ(g.state.catalogue.minStarValue, 120);
  EXPECT_EQ(g.state.results.greenNomadFactor, 0.84f);
  EXPECT_EQ(g.state.results.blueNomadFactor, 1.0f);  // not reached

  ParseFixture h;
  h.ui.setText(Control::blueConstant, "0.79");
  EXPECT_FALSE(h.parse({}));
  EXPECT_EQ(h.state.results.greenNomadFactor, 0.93f);
  EXPECT_EQ(h.state.results.blueNomadFactor, 0.79f);
}

// --- reading the file

struct LoadFixture {
  ScratchFolder folder;
  CalibrationState state;
  HeadlessUi ui;
  LoadFixture() { state.folders.programFolder = folder.path(); }
  void answer(const std::string& bytes) { writeFile(folder.file("vizier.tsv"), bytes); }
};

TEST(LoadAladinData, SeventyFourLinesAreNoCoverageAndSeventyFiveAreParsed) {
  std::vector<std::string> rows;
  for (int i = 0; i < 74 - nomadHeaderLines - 1; ++i) rows.push_back(solarRow(80 + i * 0.01, 17.0));
  LoadFixture short_;
  short_.answer(nomadAnswer(rows));
  ASSERT_EQ(nomadAnswerLines(rows).size(), 74u);
  EXPECT_FALSE(loadAladinData(short_.state.pixels, short_.state.catalogue, short_.state.results,
                              short_.state.scratch, short_.state.folders, short_.state.reuse, short_.ui));
  EXPECT_EQ(short_.ui.messages(), std::vector<std::string>{"The FOV is not covered by\nNOMAD database.\n"});

  rows.push_back(solarRow(81, 17.0));
  LoadFixture enough;
  enough.answer(nomadAnswer(rows));
  EXPECT_TRUE(loadAladinData(enough.state.pixels, enough.state.catalogue, enough.state.results,
                             enough.state.scratch, enough.state.folders, enough.state.reuse, enough.ui));
  EXPECT_EQ(enough.state.catalogue.catalogStars.size(), rows.size());
  EXPECT_TRUE(enough.ui.messages().empty());
}

TEST(LoadAladinData, AMissingAnswerAdvisesAnotherServer) {
  LoadFixture f;
  EXPECT_FALSE(loadAladinData(f.state.pixels, f.state.catalogue, f.state.results, f.state.scratch,
                              f.state.folders, f.state.reuse, f.ui));
  EXPECT_EQ(f.ui.messages(),
            std::vector<std::string>{"Data file not found.\nSelecting a different server may help."});
}

TEST(LoadAladinData, AnAnswerThatCannotBeReadIsReportedWithTheSuffix) {
  LoadFixture f;
  std::filesystem::create_directory(f.folder.file("vizier.tsv"));
  EXPECT_FALSE(loadAladinData(f.state.pixels, f.state.catalogue, f.state.results, f.state.scratch,
                              f.state.folders, f.state.reuse, f.ui));
  ASSERT_EQ(f.ui.messages().size(), 1u);
  EXPECT_EQ(f.ui.messages()[0], "Cannot read file \"" + f.folder.file("vizier.tsv").string() +
                                    "\". Is a directory... in function loadAladinData.");
}

struct LineEndCase {
  const char* name;
  const char* lineEnd;
};

void PrintTo(const LineEndCase& c, std::ostream* os) { *os << c.name; }

class LoadAladinDataLineEnds : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(LoadAladinDataLineEnds, GiveTheSameStars) {
  std::vector<std::string> rows;
  for (int i = 0; i < 30; ++i) rows.push_back(solarRow(80 + i * 0.25, 16.5 + i * 0.05));
  LoadFixture f;
  f.answer(nomadAnswer(rows, GetParam().lineEnd));
  ASSERT_TRUE(loadAladinData(f.state.pixels, f.state.catalogue, f.state.results, f.state.scratch,
                             f.state.folders, f.state.reuse, f.ui));
  ASSERT_EQ(f.state.catalogue.catalogStars.size(), 30u);
  EXPECT_EQ(f.state.catalogue.catalogStars[29].ra, 87.25f);  // the row before the empty last line
}

INSTANTIATE_TEST_SUITE_P(Answers, LoadAladinDataLineEnds,
                         ::testing::Values(LineEndCase{"Lf", "\n"}, LineEndCase{"CrLf", "\r\n"},
                                           LineEndCase{"CrOnly", "\r"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoadAladinData, ReleasesPixelsNotKeptForTheCurrentFiles) {
  LoadFixture f;
  f.answer(nomadAnswer(std::vector<std::string>(25, solarRow(83, 17))));
  f.state.pixels.imageData[redIndex].assign(16, 1);
  f.state.pixels.imageData[blueIndex].assign(16, 3);
  f.state.reuse.pixelFileSet = fileSetKey(f.ui);
  ASSERT_TRUE(loadAladinData(f.state.pixels, f.state.catalogue, f.state.results, f.state.scratch,
                             f.state.folders, f.state.reuse, f.ui));
  EXPECT_EQ(f.state.pixels.imageData[redIndex].size(), 16u);  // kept for these files

  f.ui.setText(Control::Edit3, "/images/other_blue.fit");
  ASSERT_TRUE(loadAladinData(f.state.pixels, f.state.catalogue, f.state.results, f.state.scratch,
                             f.state.folders, f.state.reuse, f.ui));
  EXPECT_TRUE(f.state.pixels.imageData[redIndex].empty());
  EXPECT_TRUE(f.state.pixels.imageData[blueIndex].empty());
}

}  // namespace
}  // namespace vellumar
