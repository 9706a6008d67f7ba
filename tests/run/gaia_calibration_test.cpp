// Calibrations with the Gaia DR3 catalogue on generated fields: stars that
// move land on their image positions at the images' date, the factors are
// the measured ones, and with each catalogue's errors Gaia's factors stay
// near the truth where NOMAD's scatter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/gaia_parser.h"
#include "gaia_run.h"
#include "photometry/star_location.h"
#include "run/calibration_run.h"
#include "support/http_server.h"

namespace vellumar::testing {
namespace {

using synthetic::FieldOptions;
using synthetic::StarKind;
using synthetic::SyntheticStar;

GaiaTapServices servedBy(const LoopbackHttpServer& server) { return {{server.baseUrl() + "/tap", "", ""}}; }

// The generated star a located catalogue star was made from: the one whose
// Gaia V reads as its V.
const SyntheticStar* starOf(const synthetic::SyntheticField& field, const CatalogStar& located) {
  const SyntheticStar* found = nullptr;
  for (const SyntheticStar& s : field.stars)
    if (static_cast<float>(s.gaiaVMag) == located.vMag && static_cast<float>(s.gaiaBMag) == located.bMag) {
      if (found) return nullptr;  // two alike: no telling
      found = &s;
    }
  return found;
}

TEST(GaiaCalibration, StarsThatMoveLandOnTheirImagePositionsAtTheImagesDate) {
  ScratchFolder images;
  FieldOptions o;
  o.width = 800;
  o.height = 600;
  o.counts = {.solar = 60, .border = 6, .offImage = 6, .offColour = 10, .offMagnitude = 10, .crowded = 0};
  o.gaiaAnswer = true;
  o.observationDate = "2031-06-15T22:30:00";
  o.properMotion = 5000.0;  // up to 77 arc seconds, 64 pixels, since 2016.0
  const auto field = synthetic::generateField(o, images.path());

  for (const bool carried : {true, false}) {
    SCOPED_TRACE(carried ? "carried to the date" : "left at 2016.0");
    GaiaWindow w;
    w.choose(field);
    std::filesystem::copy_file(field.gaiaAnswer, w.folder.file(gaiaAnswerFileName));
    w.state.settings.calibrationMethod = 2;  // the positions as projected, not refined on the pixels
    ASSERT_TRUE(loadGaiaData(w.state.pixels, w.state.catalogue, w.state.results, w.state.scratch,
                             w.state.folders, w.state.reuse, w.ui,
                             carried ? imageEpoch(w.state.images) : gaiaDr3Epoch));
    ASSERT_TRUE(getCCDsoftXYstarLocations(w.state.run, w.state.catalogue, w.state.settings, w.state.images,
                                          w.state.pixels, w.state.plate, w.ui))
        << ::testing::PrintToString(w.ui.messages());

    int onTheirPlace = 0, far = 0;
    for (const CatalogStar& located : w.state.catalogue.catalogStars) {
      const SyntheticStar* star = starOf(field, located);
      ASSERT_NE(star, nullptr);
      const double miss = std::hypot(located.x - star->wcsX, located.y - star->wcsY);
      if (miss <= 1.0) ++onTheirPlace;
      if (miss > 5.0) ++far;
    }
    if (carried) {
      EXPECT_EQ(onTheirPlace, static_cast<int>(w.state.catalogue.catalogStars.size()));
      EXPECT_GE(onTheirPlace, o.counts.solar - 2);  // a few may move into the border
    } else {
      EXPECT_GT(far, static_cast<int>(w.state.catalogue.catalogStars.size()) * 3 / 4)
          << "the test must see the motion";
    }
  }
}

TEST(GaiaCalibration, GivesTheMeasuredFactorsWithoutTheNomadConstants) {
  ScratchFolder images;
  FieldOptions o;
  o.gaiaAnswer = true;
  const auto field = synthetic::generateField(o, images.path());
  LoopbackHttpServer server;
  server.reply(readFile(field.gaiaAnswer));
  GaiaWindow w;
  w.choose(field);
  ASSERT_TRUE(calibrateWithGaia(w.state, w.ui, servedBy(server)))
      << ::testing::PrintToString(w.ui.messages());
  EXPECT_NEAR(w.state.results.colorFactors[greenIndex] / field.trueGreen, 1.0, 0.01);
  EXPECT_NEAR(w.state.results.colorFactors[blueIndex] / field.trueBlue, 1.0, 0.01);
  EXPECT_EQ(w.state.results.greenNomadFactor, 1.0f);
  EXPECT_GE(w.state.results.starsUsedCount, 100);
  EXPECT_EQ(w.state.catalogue.dataFileName, w.folder.file("gaia.csv").string());
  EXPECT_EQ(server.requestCount(), 1u);
}

// One seed's result of each catalogue: the green and blue factors' errors
// against the truth (what a correct calibration shows) and their standard
// deviations, relative to the factor.
struct Outcome {
  double greenError = 0, blueError = 0, greenSpread = 0, blueSpread = 0;
  int stars = 0;
};

Outcome outcomeOf(const CalibrationState& state, double green, double blue) {
  return {state.results.colorFactors[greenIndex] / green - 1.0,
          state.results.colorFactors[blueIndex] / blue - 1.0,
          state.results.stdDevs[greenIndex] / state.results.colorFactors[greenIndex],
          state.results.stdDevs[blueIndex] / state.results.colorFactors[blueIndex],
          state.results.starsUsedCount};
}

// The catalogues' photometry against each other on fields whose catalogue
// answers carry each catalogue's errors: NOMAD's through the run as it is
// (its answer from a loopback mirror, its constants in force), Gaia's
// through the Gaia steps. The table goes to the test's output.
TEST(GaiaCalibration, StaysWithinOnePercentWhereNomadScatters) {
  constexpr int seeds = 20;
  double nomadSpread = 0, gaiaSpread = 0;
  std::vector<double> nomadErrors, gaiaErrors;  // every seed's green and blue errors
  std::printf(
      "seed | NOMAD gFact err  bFact err  gStdDev  bStdDev  stars | Gaia gFact err  bFact err  gStdDev  "
      "bStdDev  stars\n");
  for (int seed = 1; seed <= seeds; ++seed) {
    ScratchFolder images;
    FieldOptions o;
    o.seed = static_cast<std::uint64_t>(seed);
    o.catalogueErrors = true;
    o.gaiaAnswer = true;
    const auto field = synthetic::generateField(o, images.path());

    LoopbackHttpServer server;
    GaiaWindow nomad;
    server.reply(readFile(field.answer));
    for (std::string& address : nomad.state.addresses.serverAddress) address = server.mirrorAddress();
    nomad.choose(field);
    ASSERT_TRUE(calibrateImage(nomad.state, nomad.ui)) << ::testing::PrintToString(nomad.ui.messages());
    const Outcome n = outcomeOf(nomad.state, field.expectedGreenFactor, field.expectedBlueFactor);

    GaiaWindow gaia;
    server.reply(readFile(field.gaiaAnswer));
    gaia.choose(field);
    ASSERT_TRUE(calibrateWithGaia(gaia.state, gaia.ui, servedBy(server)))
        << ::testing::PrintToString(gaia.ui.messages());
    const Outcome g = outcomeOf(gaia.state, field.trueGreen, field.trueBlue);

    std::printf("%4d | %+13.2f%% %+9.2f%% %7.2f%% %7.2f%% %6d | %+12.2f%% %+9.2f%% %7.2f%% %7.2f%% %6d\n",
                seed, 100 * n.greenError, 100 * n.blueError, 100 * n.greenSpread, 100 * n.blueSpread, n.stars,
                100 * g.greenError, 100 * g.blueError, 100 * g.greenSpread, 100 * g.blueSpread, g.stars);
    EXPECT_LT(std::fabs(g.greenError), 0.01) << "seed " << seed;
    EXPECT_LT(std::fabs(g.blueError), 0.01) << "seed " << seed;
    nomadSpread += (n.greenSpread + n.blueSpread) / (2 * seeds);
    gaiaSpread += (g.greenSpread + g.blueSpread) / (2 * seeds);
    nomadErrors.insert(nomadErrors.end(), {n.greenError, n.blueError});
    gaiaErrors.insert(gaiaErrors.end(), {g.greenError, g.blueError});
  }
  // The spread of the factors' errors from seed to seed (about the truth).
  const auto rms = [](const std::vector<double>& errors) {
    double sum = 0;
    for (double e : errors) sum += e * e;
    return std::sqrt(sum / static_cast<double>(errors.size()));
  };
  std::printf(
      "mean StdDev of a run: NOMAD %.2f%%, Gaia %.2f%%; rms error over the seeds: NOMAD %.2f%%, Gaia "
      "%.2f%%\n",
      100 * nomadSpread, 100 * gaiaSpread, 100 * rms(nomadErrors), 100 * rms(gaiaErrors));
  EXPECT_LE(gaiaSpread, nomadSpread / 3);
  EXPECT_LE(rms(gaiaErrors), rms(nomadErrors) / 3);
}

}  // namespace
}  // namespace vellumar::testing
