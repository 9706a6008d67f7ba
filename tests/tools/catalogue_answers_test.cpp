// The two catalogues of a generated field: the NOMAD answer with
// photographic errors and the Gaia answer with Gaia's, from the same true
// stars; the Gaia answer as a TAP service's CSV table, its positions at
// 2016.0 with the stars' proper motions; the images' observation date.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "field_fixture.h"
#include "fits_reading.h"
#include "support/scratch_folder.h"

namespace vellumar::testing {
namespace {

using synthetic::FieldOptions;
using synthetic::SyntheticStar;

// A field of many stars, so that the errors' spread can be measured.
FieldOptions manyStars() {
  FieldOptions o = smallField();
  o.width = 800;
  o.height = 600;
  o.counts = {.solar = 300, .border = 20, .offImage = 20, .offColour = 100, .offMagnitude = 60, .crowded = 0};
  o.seed = 11;
  return o;
}

struct Spread {
  double mean = 0, rms = 0, largest = 0;
};
Spread spread(const std::vector<double>& errors) {
  Spread s;
  const double n = static_cast<double>(errors.size());
  for (double e : errors) {
    s.mean += e / n;
    s.rms += e * e / n;
    s.largest = std::max(s.largest, std::fabs(e));
  }
  s.rms = std::sqrt(s.rms);
  return s;
}

std::vector<std::string> commaFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t comma = line.find(',');; comma = line.find(',', start)) {
    fields.push_back(line.substr(start, comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

TEST(CatalogueAnswers, ComeFromTheSameTrueStarsWithEachCataloguesErrors) {
  ScratchFolder plain, erred;
  FieldOptions o = manyStars();
  const auto truth = synthetic::generateField(o, plain.path());
  o.catalogueErrors = true;
  o.gaiaAnswer = true;
  const auto field = synthetic::generateField(o, erred.path());
  ASSERT_EQ(field.stars.size(), truth.stars.size());

  std::vector<double> nomadB, nomadV, nomadR, gaia;
  for (size_t i = 0; i < field.stars.size(); ++i) {
    const SyntheticStar& s = field.stars[i];
    const SyntheticStar& t = truth.stars[i];
    // The errors change no star: its place, fluxes and true magnitudes.
    ASSERT_EQ(s.kind, t.kind);
    ASSERT_EQ(s.ra, t.ra);
    ASSERT_EQ(s.redFlux, t.redFlux);
    ASSERT_EQ(s.blueFlux, t.blueFlux);
    ASSERT_EQ(s.trueBMag, t.bMag);
    ASSERT_EQ(s.trueVMag, t.vMag);
    ASSERT_EQ(s.trueRMag, t.rMag);
    ASSERT_EQ(t.gaiaVMag, t.vMag) << "no errors: both answers hold the truth";
    // Magnitudes the NOMAD query's range 10..20 cuts are left as that range's ends.
    if (s.bMag > 10 && s.bMag < 20) nomadB.push_back(s.bMag - s.trueBMag);
    if (s.vMag > 10 && s.vMag < 20) nomadV.push_back(s.vMag - s.trueVMag);
    if (s.rMag > 10 && s.rMag < 20) nomadR.push_back(s.rMag - s.trueRMag);
    for (double e : {s.gaiaBMag - s.trueBMag, s.gaiaVMag - s.trueVMag, s.gaiaRMag - s.trueRMag})
      gaia.push_back(e);
  }
  const Spread b = spread(nomadB), v = spread(nomadV), r = spread(nomadR), g = spread(gaia);
  EXPECT_NEAR(b.rms, 0.25, 0.03);
  EXPECT_NEAR(r.rms, 0.25, 0.03);
  EXPECT_NEAR(v.rms, 0.10, 0.012);
  for (const Spread& s : {b, v, r}) EXPECT_LT(std::fabs(s.mean), 0.04);
  EXPECT_GT(g.rms, 0.013);  // sigma drawn between 0.01 and 0.02: rms about 0.0153
  EXPECT_LT(g.rms, 0.018);
  EXPECT_LT(std::fabs(g.mean), 0.003);
  EXPECT_LT(g.largest, 0.1);
}

TEST(CatalogueAnswers, TheGaiaAnswerIsTheCsvTableOfATapService) {
  ScratchFolder scratch;
  FieldOptions o = smallField();
  o.gaiaAnswer = true;
  o.catalogueErrors = true;
  const auto field = synthetic::generateField(o, scratch.path());
  ASSERT_EQ(field.gaiaAnswer, scratch.file("field_gaia.csv"));
  const auto lines = readLines(field.gaiaAnswer);
  ASSERT_EQ(lines.size(), field.stars.size() + 1);
  EXPECT_EQ(lines[0], "source_id,ra,dec,pmra,pmdec,ref_epoch,b_jkc_mag,v_jkc_mag,r_jkc_mag");
  for (size_t i = 0; i < field.stars.size(); ++i) {
    const SyntheticStar& s = field.stars[i];
    const auto f = commaFields(lines[i + 1]);
    ASSERT_EQ(f.size(), 9u) << lines[i + 1];
    EXPECT_EQ(std::stod(f[1]), s.gaiaRa);
    EXPECT_EQ(std::stod(f[2]), s.gaiaDec);
    EXPECT_EQ(f[5], "2016.0");
    EXPECT_EQ(std::stod(f[6]), s.gaiaBMag);
    EXPECT_EQ(std::stod(f[7]), s.gaiaVMag);
    EXPECT_EQ(std::stod(f[8]), s.gaiaRMag);
    // At rest and without a date, Gaia's positions are the images' ones.
    EXPECT_NEAR(s.gaiaRa, s.ra, 1e-10);
    EXPECT_NEAR(s.gaiaDec, s.dec, 1e-10);
  }
}

TEST(CatalogueAnswers, WithoutErrorsOrDateTheFilesStayAsTheyWere) {
  ScratchFolder before, after;
  const auto plain = synthetic::generateField(smallField(), before.path());
  FieldOptions o = smallField();
  o.gaiaAnswer = true;
  const auto field = synthetic::generateField(o, after.path());
  EXPECT_TRUE(plain.gaiaAnswer.empty());
  EXPECT_FALSE(std::filesystem::exists(before.file("field_gaia.csv")));
  for (const char* name : {"field_nomad.tsv", "field_red.fit", "field_wcs.fit"})
    EXPECT_EQ(readFile(before.file(name)), readFile(after.file(name))) << name;
  EXPECT_FALSE(readImage(plain.red).keyword("DATE-OBS"));
}

TEST(CatalogueAnswers, StarsMoveFromTheirGaiaPositionsToTheirPlacesAtTheObservationDate) {
  ScratchFolder scratch;
  FieldOptions o = smallField();
  o.gaiaAnswer = true;
  o.observationDate = "2030-01-01T00:00:00";
  o.properMotion = 5000.0;
  const auto field = synthetic::generateField(o, scratch.path());
  for (const auto& path : {field.red, field.green, field.blue, field.wcs})
    EXPECT_EQ(readImage(path).keyword("DATE-OBS"), "'2030-01-01T00:00:00'");
  EXPECT_DOUBLE_EQ(synthetic::julianEpoch(o.observationDate), 2030.0);
  double fastest = 0;
  for (const SyntheticStar& s : field.stars) {
    // 14 years of the star's motion between 2016.0 and the date, in arc seconds.
    const double motion = std::hypot(s.pmra, s.pmdec) / 1000.0 * 14.0;
    const double d = M_PI / 180.0;
    const double a = std::sin((s.dec - s.gaiaDec) * d / 2), b = std::sin((s.ra - s.gaiaRa) * d / 2);
    const double moved =
        2 * std::asin(std::sqrt(a * a + std::cos(s.dec * d) * std::cos(s.gaiaDec * d) * b * b)) / d * 3600;
    EXPECT_NEAR(moved, motion, 1e-3 + motion * 1e-5);
    // Northward motion means the star was south of its place in 2016.
    if (std::fabs(s.pmdec) > 100) {
      EXPECT_EQ(s.dec > s.gaiaDec, s.pmdec > 0);
    }
    EXPECT_LE(std::hypot(s.pmra, s.pmdec), 5000.0);
    fastest = std::max(fastest, motion);
  }
  EXPECT_GT(fastest, 50.0) << "some star must move tens of pixels";
}

TEST(CatalogueAnswers, AnUnreadableDateIsRefused) {
  ScratchFolder scratch;
  FieldOptions o = smallField();
  for (const char* date : {"2030-02-30", "01/01/2030", "2030-01-01 00:00:00", "2030-01-01T25:00:00"}) {
    o.observationDate = date;
    EXPECT_THROW(synthetic::generateField(o, scratch.path()), std::invalid_argument) << date;
  }
  o.observationDate = "";
  o.gaiaErrorMin = 0.03;  // above gaiaErrorMax
  EXPECT_THROW(synthetic::generateField(o, scratch.path()), std::invalid_argument);
}

}  // namespace
}  // namespace vellumar::testing
