// Calibrations with the Gaia DR3 catalogue chosen, through the real "Calibrate
// Image" run on generated fields: stars that move land on their image
// positions at the images' date, the factors are the measured ones, the
// answer is kept and shown like NOMAD's, the result files name it, and with
// each catalogue's errors Gaia's factors stay near the truth where NOMAD's
// scatter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/gaia_parser.h"
#include "catalogue_window.h"
#include "photometry/star_location.h"
#include "run/calibrated_images.h"
#include "run/calibration_run.h"
#include "run/catalogue_choice.h"
#include "run/star_table_file.h"
#include "run/viewers.h"
#include "support/http_server.h"

namespace vellumar::testing {
namespace {

using synthetic::FieldOptions;
using synthetic::SyntheticStar;

// The generated star a located catalogue star was made from: the one whose
// Gaia V and B read as its own.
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
  LoopbackHttpServer server;
  server.reply(readFile(field.gaiaAnswer));

  // The run carries Gaia's 2016.0 positions to the images' DATE-OBS: each
  // star is found where the images show it, and measured.
  CatalogueWindow run(PhotometryCatalogue::gaia, server);
  run.choose(field);
  ASSERT_TRUE(calibrateImage(run.state, run.ui)) << ::testing::PrintToString(run.ui.messages());
  int onTheirPlace = 0;
  for (const CatalogStar& located : run.state.catalogue.catalogStars) {
    const SyntheticStar* star = starOf(field, located);
    ASSERT_NE(star, nullptr);
    // Refined to the brightest pixel, counted from 0.
    if (std::hypot(located.x - star->rgbX, located.y - star->rgbY) <= 1.0) ++onTheirPlace;
  }
  EXPECT_EQ(onTheirPlace, static_cast<int>(run.state.catalogue.catalogStars.size()));
  EXPECT_GE(run.state.results.starsUsedCount, o.counts.solar - 4);  // a few move into the border
  EXPECT_NEAR(run.state.results.colorFactors[greenIndex] / field.trueGreen, 1.0, 0.01);

  // Left at 2016.0 (the projected positions, not refined on the pixels) most
  // stars lie far from their images: the field does show the motion.
  CatalogueWindow still(PhotometryCatalogue::gaia, server);
  still.choose(field);
  std::filesystem::copy_file(field.gaiaAnswer, still.folder.file(gaiaAnswerFileName));
  still.state.settings.calibrationMethod = 2;
  ASSERT_TRUE(loadGaiaData(still.state.pixels, still.state.catalogue, still.state.results,
                           still.state.scratch, still.state.folders, still.state.reuse, still.ui,
                           gaiaDr3Epoch));
  ASSERT_TRUE(getCCDsoftXYstarLocations(still.state.run, still.state.catalogue, still.state.settings,
                                        still.state.images, still.state.pixels, still.state.plate, still.ui));
  int far = 0;
  for (const CatalogStar& located : still.state.catalogue.catalogStars) {
    const SyntheticStar* star = starOf(field, located);
    ASSERT_NE(star, nullptr);
    far += std::hypot(located.x - star->wcsX, located.y - star->wcsY) > 5.0;
  }
  EXPECT_GT(far, static_cast<int>(still.state.catalogue.catalogStars.size()) * 3 / 4);
}

TEST(GaiaCalibration, GivesTheMeasuredFactorsAndKeepsAndShowsItsAnswer) {
  ScratchFolder images;
  FieldOptions o;
  o.gaiaAnswer = true;
  const auto field = synthetic::generateField(o, images.path());
  LoopbackHttpServer server;
  server.reply(readFile(field.gaiaAnswer));
  CatalogueWindow w(PhotometryCatalogue::gaia, server);
  w.choose(field);
  // Constants NOMAD's parser would refuse are no part of a Gaia run.
  w.ui.setText(Control::grnConstant, "2");
  ASSERT_TRUE(calibrateImage(w.state, w.ui)) << ::testing::PrintToString(w.ui.messages());
  EXPECT_EQ(w.ui.messages(), std::vector<std::string>{});
  EXPECT_NEAR(w.state.results.colorFactors[greenIndex] / field.trueGreen, 1.0, 0.01);
  EXPECT_NEAR(w.state.results.colorFactors[blueIndex] / field.trueBlue, 1.0, 0.01);
  EXPECT_EQ(w.state.results.greenNomadFactor, 1.0f);
  EXPECT_GE(w.state.results.starsUsedCount, 100);
  EXPECT_EQ(w.ui.text(Control::catalogueLabel), "Catalogue: Gaia DR3");
  EXPECT_FALSE(w.ui.enabled(Control::nomadBtn));
  ASSERT_EQ(server.requestCount(), 1u);
  EXPECT_EQ(server.requests()[0].target.rfind("/tap/sync?REQUEST=doQuery&LANG=ADQL&FORMAT=csv&QUERY=", 0),
            0u);

  // The star table's file and the calibrated images' HISTORY name the
  // catalogue; the NOMAD constants' line is NOMAD's alone.
  std::istringstream csv(starTableCsv(w.state.catalogue, w.state.measurements, w.state.results, w.ui));
  std::string line;
  std::getline(csv, line);
  EXPECT_EQ(line,
            "use,red_ratio,green_ratio,blue_ratio,ra,dec,b_mag,v_mag,r_mag,b_v,v_r,x,y,aperture,catalogue");
  while (std::getline(csv, line)) EXPECT_TRUE(line.ends_with(",Gaia DR3")) << line;
  ScratchFolder out;
  ASSERT_TRUE(saveCalibratedImages(w.state.settings, w.state.run, w.state.images, w.state.plate,
                                   w.state.catalogue, w.state.measurements, w.state.results, w.ui,
                                   out.path()))
      << ::testing::PrintToString(w.ui.messages());
  const std::string header = readFile(out.path() / calibratedFileNames(field.red)[1]).substr(0, 2880 * 4);
  EXPECT_NE(header.find("HISTORY Catalogue: Gaia DR3"), std::string::npos);
  EXPECT_EQ(header.find("NOMAD"), std::string::npos);

  // The answer is kept as gaia.csv and the Last Data Download viewer shows it.
  EXPECT_EQ(w.state.catalogue.dataFileName, w.folder.file("gaia.csv").string());
  showLastDownload(w.state.catalogue, w.ui);
  EXPECT_EQ(w.ui.text(Control::Form3), w.folder.file("gaia.csv").string());
  EXPECT_EQ(w.ui.text(Control::Form3_Memo1).rfind("source_id,ra,dec,pmra,pmdec,ref_epoch,", 0), 0u);

  // The same field again takes the answer on disk; NOMAD then asks its mirror
  // (an answer of another catalogue is never taken for NOMAD's) and gives the
  // NOMAD result with its constants, and Gaia again downloads afresh.
  ASSERT_TRUE(calibrateImage(w.state, w.ui));
  EXPECT_EQ(server.requestCount(), 1u);
  server.reply(readFile(field.answer));
  w.ui.setText(Control::grnConstant, "0.93");
  chooseNomadCatalogue(w.state.settings, w.state.catalogue, w.state.results, w.ui);
  ASSERT_TRUE(calibrateImage(w.state, w.ui)) << ::testing::PrintToString(w.ui.messages());
  ASSERT_EQ(server.requestCount(), 2u);
  EXPECT_EQ(server.requests()[1].target.rfind("/viz-bin/asu-tsv?-source=+NOMAD", 0), 0u);
  EXPECT_NEAR(w.state.results.colorFactors[greenIndex] / field.expectedGreenFactor, 1.0, 0.03);
  EXPECT_EQ(w.ui.text(Control::catalogueLabel), "Catalogue: NOMAD");
  EXPECT_TRUE(w.ui.enabled(Control::nomadBtn));
  server.reply(readFile(field.gaiaAnswer));
  chooseGaiaCatalogue(w.state.settings, w.state.catalogue, w.state.results, w.ui);
  EXPECT_TRUE(w.ui.enabled(Control::nomadBtn)) << "it still acts on the NOMAD result on screen";
  ASSERT_TRUE(calibrateImage(w.state, w.ui));
  EXPECT_EQ(server.requestCount(), 3u);
  EXPECT_FALSE(w.ui.enabled(Control::nomadBtn));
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
// answers carry each catalogue's errors, both through the run as the user
// starts it: NOMAD chosen (its answer from a loopback mirror, its constants
// in force, measured against the truth times the constants), then Gaia
// chosen (its answer from the same server's TAP endpoint). The table goes to
// the test's output.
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
    CatalogueWindow nomad(PhotometryCatalogue::nomad, server);
    server.reply(readFile(field.answer));
    nomad.choose(field);
    ASSERT_TRUE(calibrateImage(nomad.state, nomad.ui)) << ::testing::PrintToString(nomad.ui.messages());
    const Outcome n = outcomeOf(nomad.state, field.expectedGreenFactor, field.expectedBlueFactor);

    CatalogueWindow gaia(PhotometryCatalogue::gaia, server);
    server.reply(readFile(field.gaiaAnswer));
    gaia.choose(field);
    ASSERT_TRUE(calibrateImage(gaia.state, gaia.ui)) << ::testing::PrintToString(gaia.ui.messages());
    ASSERT_EQ(server.requests().back().target.rfind("/tap/sync?", 0), 0u);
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
