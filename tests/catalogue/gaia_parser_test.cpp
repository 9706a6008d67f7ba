// The Gaia answer read into catalogue stars: the rows a TAP service writes
// (nulls, quotes, any column order), the answers that are no table, and the
// positions carried from Gaia's epoch to the image's.
#include "catalogue/gaia_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/epoch_propagation.h"
#include "core/calibration_state.h"
#include "core/common_messages.h"
#include "core/headless_ui.h"
#include "support/scratch_folder.h"

namespace vellumar {
namespace {

using testing::ScratchFolder;
using testing::writeFile;

const std::string header = "source_id,ra,dec,pmra,pmdec,ref_epoch,b_jkc_mag,v_jkc_mag,r_jkc_mag\n";

// A program folder with the window's default settings (B - V 0.6..0.7,
// V - R 0.2..0.6, magnitudes 16..19).
struct GaiaParse {
  ScratchFolder folder;
  CalibrationState state;
  HeadlessUi ui;
  GaiaParse() { state.folders.programFolder = folder.path(); }
  bool load(const std::string& answer, double epoch = gaiaDr3Epoch) {
    writeFile(folder.file("gaia.csv"), answer);
    return loadGaiaData(state.pixels, state.catalogue, state.results, state.scratch, state.folders,
                        state.reuse, ui, epoch);
  }
};

struct RowCase {
  const char* name;
  std::string row;
  bool kept;
  float vMag = 17.0f;  // of a kept row
};
void PrintTo(const RowCase& c, std::ostream* out) { *out << c.name; }

class GaiaRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(GaiaRows, AreKeptOnlyWithBVAndRInTheirWindows) {
  GaiaParse p;
  // A kept star first, so that every row is read as a data row of a table.
  const bool parsed = p.load(header + "7,10.5,20.5,,,2016.0,17.65,17.0,16.6\n" + GetParam().row + "\n");
  ASSERT_TRUE(parsed) << ::testing::PrintToString(p.ui.messages());
  ASSERT_EQ(p.state.catalogue.catalogStars.size(), GetParam().kept ? 2u : 1u);
  if (!GetParam().kept) return;
  const CatalogStar& star = p.state.catalogue.catalogStars[1];
  EXPECT_EQ(star.ra, 83.8f);
  EXPECT_EQ(star.dec, -5.39f);
  EXPECT_EQ(star.vMag, GetParam().vMag);
  EXPECT_EQ(star.bvIndex, star.bMag - GetParam().vMag);
  EXPECT_EQ(p.state.catalogue.lastCatalogIndex, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, GaiaRows,
    ::testing::Values(RowCase{"Solar", "1,83.8,-5.39,,,2016.0,17.65,17.0,16.6", true},
                      RowCase{"QuotedFields",
                              "\"1\",\"83.8\",\"-5.39\",\"\",\"\",\"2016.0\",\"17.65\",\"17.0\",\"16.6\"",
                              true},
                      RowCase{"BlanksAroundNumbers", "1, 83.8 ,-5.39,,,2016.0, 17.65 ,17.0 ,16.6", true},
                      RowCase{"CrLfLineEnd", "1,83.8,-5.39,,,2016.0,17.65,17.0,16.6\r", true},
                      RowCase{"AtTheWindowsEnds", "1,83.8,-5.39,,,2016.0,19.0,18.35,17.95", true, 18.35f},
                      RowCase{"NoBMagnitude", "1,83.8,-5.39,,,2016.0,,17.0,16.6", false},
                      RowCase{"NoRMagnitude", "1,83.8,-5.39,,,2016.0,17.65,17.0,", false},
                      RowCase{"VAsNaN", "1,83.8,-5.39,,,2016.0,17.65,NaN,16.6", false},
                      RowCase{"BBeyondTheWindow", "1,83.8,-5.39,,,2016.0,19.01,18.36,17.96", false},
                      RowCase{"TooRed", "1,83.8,-5.39,,,2016.0,18.0,17.0,16.6", false},
                      RowCase{"NoPosition", "1,,-5.39,,,2016.0,17.65,17.0,16.6", false},
                      RowCase{"AShortRow", "1,83.8,-5.39,,,2016.0,17.65,17.0", false}),
    [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

TEST(GaiaAnswer, ColumnsAreFoundByNameInAnyOrderAndLetterCase) {
  GaiaParse p;
  ASSERT_TRUE(p.load("\xEF\xBB\xBF\"R_JKC_MAG\",Dec,v_jkc_mag,RA,b_jkc_mag\n16.6,-5.39,17.0,83.8,17.65\n"));
  ASSERT_EQ(p.state.catalogue.catalogStars.size(), 1u);
  const CatalogStar& star = p.state.catalogue.catalogStars[0];
  EXPECT_EQ(star.ra, 83.8f);
  EXPECT_EQ(star.dec, -5.39f);
  EXPECT_EQ(star.bMag, 17.65f);
  EXPECT_EQ(star.vMag, 17.0f);
  EXPECT_EQ(star.rMag, 16.6f);
}

TEST(GaiaAnswer, TheNomadConstantsAreNotReadAndTheFactorsAreTheMeasuredOnes) {
  GaiaParse p;
  p.ui.setText(Control::grnConstant, "not a number");
  p.ui.setText(Control::blueConstant, "0.5");
  p.ui.setText(Control::nomadBtn, "Turn NOMAD Adj ON");
  p.state.results.greenNomadFactor = 0.93f;
  p.state.results.blueNomadFactor = 0.88f;
  ASSERT_TRUE(p.load(header + "1,83.8,-5.39,,,2016.0,17.65,17.0,16.6\n"));
  EXPECT_EQ(p.state.results.greenNomadFactor, 1.0f);
  EXPECT_EQ(p.state.results.blueNomadFactor, 1.0f);
  EXPECT_EQ(p.state.catalogue.minStarValue, 50);
  EXPECT_EQ(p.ui.text(Control::nomadBtn), "Turn NOMAD Adj ON");
  EXPECT_TRUE(p.ui.messages().empty());
}

TEST(GaiaAnswer, TheTypedSettingsAreCheckedFirstAsForNomad) {
  GaiaParse p;
  p.state.catalogue.catalogStars.resize(3);
  p.ui.setText(Control::vrMax, "0.6 ");
  EXPECT_FALSE(p.load(header + "1,83.8,-5.39,,,2016.0,17.65,17.0,16.6\n"));
  EXPECT_EQ(p.ui.messages(), std::vector<std::string>{"Max v-r is not a number."});
  EXPECT_EQ(p.state.catalogue.catalogStars.size(), 3u);
  p.ui.setText(Control::vrMax, "0.6");
  p.ui.setText(Control::minStar, "-1");
  EXPECT_FALSE(checkGaiaTypedSettings(p.ui));
  EXPECT_EQ(p.ui.messages().back(), "Invalid value for Min Star Value.");
  EXPECT_EQ(p.state.catalogue.minStarValue, 0);  // a check writes nothing
}

struct AnswerCase {
  const char* name;
  std::optional<std::string> answer;  // nothing: no file
  std::string message;
  bool starsKept;  // catalogStars as the previous run left it
};
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class GaiaAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(GaiaAnswers, ThatHoldNoStarSayWhy) {
  const AnswerCase& c = GetParam();
  GaiaParse p;
  p.state.catalogue.catalogStars.resize(4);
  if (c.answer) writeFile(p.folder.file("gaia.csv"), *c.answer);
  EXPECT_FALSE(loadGaiaData(p.state.pixels, p.state.catalogue, p.state.results, p.state.scratch,
                            p.state.folders, p.state.reuse, p.ui, gaiaDr3Epoch));
  EXPECT_EQ(p.ui.messages(), std::vector<std::string>{c.message});
  EXPECT_EQ(p.state.catalogue.catalogStars.size(), c.starsKept ? 4u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, GaiaAnswers,
    ::testing::Values(
        AnswerCase{"NoFile", std::nullopt,
                   "Data file not found.\nCalibrate again to download the Gaia answer afresh.", true},
        AnswerCase{"AnEmptyResult", header + "\n\n",
                   "No Gaia DR3 star with synthetic photometry lies in the search circle within the "
                   "magnitude window.\nGaia's synthetic photometry holds only stars brighter than about "
                   "V = 17.9.",
                   false},
        AnswerCase{"AnEmptyFile", "", "The Gaia answer is no table of Gaia DR3 stars: it has no column ra.",
                   true},
        AnswerCase{"NoRColumn", "source_id,ra,dec,b_jkc_mag,v_jkc_mag\n1,2,3,4,5\n",
                   "The Gaia answer is no table of Gaia DR3 stars: it has no column r_jkc_mag.", true},
        AnswerCase{"AnHtmlPage", "<html><body>Service unavailable</body></html>\n",
                   "The Gaia answer is no table of Gaia DR3 stars: it has no column ra.", true},
        AnswerCase{
            "ATapErrorDocument",
            "<?xml version=\"1.0\"?>\n<VOTABLE><RESOURCE type=\"results\">\n"
            "<INFO name=\"QUERY_STATUS\" value=\"ERROR\">Query timed out</INFO></RESOURCE></VOTABLE>\n",
            "The Gaia service answered with an error:\nQuery timed out", true},
        AnswerCase{"NoRowInTheWindows", header + "1,83.8,-5.39,,,2016.0,18.0,17.0,16.6\n",
                   noUsefulStarsText(), false}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// Degrees between two positions on the sky (haversine: exact for small
// separations, where the cosine formula loses them below a few mas).
double separation(double ra1, double dec1, double ra2, double dec2) {
  const double d = M_PI / 180.0;
  const double a = std::sin((dec1 - dec2) * d / 2), b = std::sin((ra1 - ra2) * d / 2);
  return 2 * std::asin(std::sqrt(a * a + std::cos(dec1 * d) * std::cos(dec2 * d) * b * b)) / d;
}

struct MotionCase {
  const char* name;
  double ra, dec, pmra, pmdec;  // at 2016.0
  const char* date;             // the epoch it is carried to
  double expectedRa, expectedDec;
};
void PrintTo(const MotionCase& c, std::ostream* out) { *out << c.name; }

class ProperMotion : public ::testing::TestWithParam<MotionCase> {};

// The expected positions are astropy's (SkyCoord.apply_space_motion, a
// distance of 1e9 pc and no radial velocity).
TEST_P(ProperMotion, CarriesAPositionAsAstropyDoes) {
  const MotionCase& c = GetParam();
  std::optional<double> epoch = julianEpochOfDate(c.date);
  ASSERT_TRUE(epoch);
  const SkyPoint moved = propagatePosition({c.ra, c.dec}, c.pmra, c.pmdec, gaiaDr3Epoch, *epoch);
  EXPECT_LT(separation(moved.ra, moved.dec, c.expectedRa, c.expectedDec) * 3.6e6, 0.2) << "mas";
  EXPECT_GT(separation(c.ra, c.dec, c.expectedRa, c.expectedDec) * 3.6e3, 10.0) << "the star must move";
}

INSTANTIATE_TEST_SUITE_P(
    Stars, ProperMotion,
    ::testing::Values(MotionCase{"BarnardsStar", 269.44850252543836, 4.739420051112412, -801.551, 10362.394,
                                 "2030-01-01T00:00:00", 269.4453745049, 4.7797182443},
                      MotionCase{"FastAndBackwards", 150.0, 30.0, 5000.0, -3000.0, "2024-06-15T12:00:00",
                                 150.0135579255, 29.9929539005},
                      MotionCase{"BesideThePoleToJ2000", 10.0, 89.9, 2000.0, 2000.0, "2000-01-01T12:00:00",
                                 5.3331395882, 89.8907489038}),
    [](const ::testing::TestParamInfo<MotionCase>& info) { return std::string(info.param.name); });

TEST(GaiaAnswer, CarriesEachStarFromItsEpochToTheImagesWithItsProperMotion) {
  GaiaParse p;
  const double epoch = *julianEpochOfDate("2030-01-01T00:00:00");
  const std::string star = "269.44850252543836,4.739420051112412";
  ASSERT_TRUE(p.load(header + "1," + star + ",-801.551,10362.394,2016.0,17.65,17.0,16.6\n" +  // moves
                         "2," + star + ",,,2016.0,17.65,17.0,16.6\n" +          // no motion given
                         "3,269.4485,4.7394,0,10000,2000.0,17.65,17.0,16.6\n",  // moves from 2000.0
                     epoch));
  ASSERT_EQ(p.state.catalogue.catalogStars.size(), 3u);
  EXPECT_FLOAT_EQ(p.state.catalogue.catalogStars[0].ra, 269.4453745049f);
  EXPECT_FLOAT_EQ(p.state.catalogue.catalogStars[0].dec, 4.7797182443f);
  EXPECT_FLOAT_EQ(p.state.catalogue.catalogStars[1].ra, 269.44850252543836f);
  EXPECT_FLOAT_EQ(p.state.catalogue.catalogStars[1].dec, 4.739420051112412f);
  // 10 arc seconds a year for 30 years: 300 arc seconds north.
  EXPECT_NEAR(p.state.catalogue.catalogStars[2].dec, 4.7394 + 300.0 / 3600.0, 2e-6);
}

struct DateCase {
  const char* text;
  std::optional<double> epoch;
};

TEST(ObservationDates, AreReadInTheFormsFitsHeadersUse) {
  const DateCase cases[] = {
      {"2000-01-01T12:00:00", 2000.0},
      {"2030-01-01", 2030.0},
      {"2024-06-15T12:00:00.000Z", 2024.4544832307},
      {"2016-02-29T06:30:15.5", 2016.1609062635},
      {"31/12/98", 1998.9965776865},
      {"2023-02-29", std::nullopt},
      {"2023-13-01", std::nullopt},
      {"2023-01-01T24:00:00", std::nullopt},
      {"2023-01-01 12:00:00", std::nullopt},
      {"2023-1-01", std::nullopt},
      {"", std::nullopt},
  };
  for (const DateCase& c : cases) {
    std::optional<double> epoch = julianEpochOfDate(c.text);
    ASSERT_EQ(epoch.has_value(), c.epoch.has_value()) << c.text;
    if (epoch) {
      EXPECT_NEAR(*epoch, *c.epoch, 1e-7) << c.text;
    }
  }
}

std::string card(const std::string& keyword, const std::string& value) {
  std::string text = keyword;
  text.resize(8, ' ');
  text += "= " + value;
  text.resize(80, ' ');
  return text;
}

TEST(ObservationDates, TheImageEpochComesFromThePlateSolvedImageThenTheRedOne) {
  CalibrationState state;
  EXPECT_EQ(imageEpoch(state.images), 2000.0);
  state.images.fitsHeaders[redIndex] = std::vector<std::string>{card("MJD-OBS", "60000.0")};
  EXPECT_NEAR(imageEpoch(state.images), 2000.0 + (60000.0 - 51544.5) / 365.25, 1e-9);
  state.images.fitsHeaders[wcsIndex] = std::vector<std::string>{card("DATE-OBS", "'garbled'")};
  EXPECT_NEAR(imageEpoch(state.images), 2000.0 + (60000.0 - 51544.5) / 365.25, 1e-9);
  state.images.fitsHeaders[wcsIndex]->push_back(card("MJD-OBS", "51544.5"));
  EXPECT_EQ(imageEpoch(state.images), 2000.0);
  state.images.fitsHeaders[wcsIndex] = std::vector<std::string>{card("DATE-OBS", "'2030-01-01T00:00:00'")};
  EXPECT_NEAR(imageEpoch(state.images), 2030.0, 1e-9);
}

TEST(CsvFields, SplitAtCommasOutsideQuotes) {
  std::vector<std::string_view> fields;
  splitCsvFields("a,,\"b,c\", d ,", fields);
  EXPECT_EQ(fields, (std::vector<std::string_view>{"a", "", "b,c", " d ", ""}));
  splitCsvFields("", fields);
  EXPECT_EQ(fields, std::vector<std::string_view>{""});
  splitCsvFields("\"say \"\"x\"\"\",1\r", fields);
  EXPECT_EQ(fields, (std::vector<std::string_view>{"say \"\"x\"\"", "1"}));
}

}  // namespace
}  // namespace vellumar
