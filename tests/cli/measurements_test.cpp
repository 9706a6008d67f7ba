// Measurements a user can trust, end to end through vellumar-cli with the
// real source-extractor: each catalogue star matched to its own detection,
// saturated stars left out, and every failure said in words.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>

#include "cli/cli_harness.h"
#include "support/scratch_folder.h"
#include "synthetic_sky/synthetic_sky.h"

namespace vellumar {
namespace {

using synthetic::FieldOptions;
using synthetic::PixelFormat;
using testing::CliResult;
using testing::jsonMessages;
using testing::jsonNumber;
using testing::Scene;

const std::vector<std::string> sextractorLimits = {"--set",         "edMinMag=16.0", "--set",
                                                   "edMaxMag=19.0", "--set",         "minStar=50"};

std::vector<std::string> method(const std::string& name) {
  std::vector<std::string> actions = {"--method", name};
  actions.insert(actions.end(), sextractorLimits.begin(), sextractorLimits.end());
  return actions;
}

// The used rows' green and blue factors, none more than `share` from the truth.
void expectNoRowFarFromTheTruth(const CliResult& run, const synthetic::SyntheticField& field, double share) {
  int used = 0;
  for (const auto& row : testing::jsonTable(run.output)) {
    if (row.empty() || row[0] != "Yes") continue;
    ++used;
    EXPECT_NEAR(std::stod(row[2]), field.trueGreen, share * field.trueGreen) << "row at " << row[6] << row[7];
    EXPECT_NEAR(std::stod(row[3]), field.trueBlue, share * field.trueBlue) << "row at " << row[6] << row[7];
  }
  EXPECT_EQ(used, jsonNumber(run.output, "starsUsedCount"));
}

void expectFactorsWithin(const CliResult& run, const synthetic::SyntheticField& field, double share) {
  ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
  EXPECT_NEAR(jsonNumber(run.output, "greenFactor"), field.expectedGreenFactor,
              share * field.expectedGreenFactor);
  EXPECT_NEAR(jsonNumber(run.output, "blueFactor"), field.expectedBlueFactor,
              share * field.expectedBlueFactor);
}

// A field whose faint stars lie near SExtractor's error limit, so that each
// channel keeps a different set of detections: 3 % colour scatter among the
// solar stars and five outliers 25 % off the truth.
FieldOptions scatteredField() {
  FieldOptions options;
  options.ratioScatter = 0.03;
  options.counts.outlier = 5;
  options.referenceRedFlux = 3000;
  options.noise = 10;
  options.seed = 5;
  return options;
}

class SExtractorMethods : public ::testing::TestWithParam<const char*> {};

TEST_P(SExtractorMethods, MatchEveryStarToItsOwnDetection) {
  Scene scene(scatteredField());
  CliResult run = scene.calibrate(method(GetParam()));
  ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
  EXPECT_GE(jsonNumber(run.output, "starsUsedCount"), 100);
  EXPECT_LE(jsonNumber(run.output, "greenStdDev"), 0.10);
  EXPECT_LE(jsonNumber(run.output, "blueStdDev"), 0.10);
  expectNoRowFarFromTheTruth(run, scene.field, 0.40);
}

TEST_P(SExtractorMethods, MeasureMirroredDataWithTheFlipAsWellAsUnmirrored) {
  FieldOptions options;
  options.ratioScatter = 0.03;
  Scene plain(options);
  CliResult unmirrored = plain.calibrate(method(GetParam()));
  options.mirrorRgb = true;
  Scene mirrored(options);
  CliResult flipped = mirrored.calibrate(method(GetParam()), {}, {"--check", "flipForPixInsight=on"});
  expectFactorsWithin(flipped, mirrored.field, 0.02);
  EXPECT_EQ(jsonNumber(flipped.output, "starsUsedCount"), jsonNumber(unmirrored.output, "starsUsedCount"));
  expectNoRowFarFromTheTruth(flipped, mirrored.field, 0.40);
}

TEST_P(SExtractorMethods, TakeTheStarsWidthFromTheImage) {
  // SExtractor's shipped seeing is 3 pixels; stars of 7 pixels score low as
  // stars unless it is told their width.
  FieldOptions options;
  options.fwhm = 7;
  Scene scene(options);
  CliResult run = scene.calibrate(method(GetParam()));
  expectFactorsWithin(run, scene.field, 0.03);
  EXPECT_GE(jsonNumber(run.output, "starsUsedCount"), 30);
}

INSTANTIATE_TEST_SUITE_P(Methods, SExtractorMethods, ::testing::Values("sextractor", "relaxed"),
                         [](const auto& info) { return std::string(info.param); });

TEST(SExtractorRelaxed, ReusedCataloguesGiveTheSameTable) {
  Scene scene(scatteredField());
  CliResult once = scene.calibrate(method("relaxed"));
  CliResult twice = scene.calibrate(method("relaxed"), {"--calibrate"});
  ASSERT_EQ(once.exitStatus, 0) << once.output;
  ASSERT_EQ(twice.exitStatus, 0) << twice.output;
  EXPECT_EQ(testing::jsonTable(twice.output), testing::jsonTable(once.output));
  EXPECT_EQ(jsonNumber(twice.output, "greenFactor"), jsonNumber(once.output, "greenFactor"));
  EXPECT_EQ(jsonNumber(twice.output, "blueFactor"), jsonNumber(once.output, "blueFactor"));
}

struct ClippedCase {
  const char* name;
  const char* method;
  PixelFormat format;
  double clip;  // ADU; 0: the format's own range
};

class ClippedField : public ::testing::TestWithParam<ClippedCase> {};

TEST_P(ClippedField, CalibratesWithoutItsSaturatedStars) {
  // The brighter third of the window's stars clip: at 16-bit full scale, or
  // at a camera's level below it (the only clipping floating-point data get).
  FieldOptions options;
  options.format = GetParam().format;
  options.referenceRedFlux = 100000;
  options.clipLevel = GetParam().clip;
  options.seed = 5;
  Scene scene(options);
  CliResult run = scene.calibrate(method(GetParam().method));
  expectFactorsWithin(run, scene.field, 0.02);
  const int used = static_cast<int>(jsonNumber(run.output, "starsUsedCount"));
  std::optional<std::string> caption = testing::jsonControlText(run.output, "starsUsed");
  ASSERT_TRUE(caption);
  const std::string start = std::to_string(used) + " star(s) used, ";
  ASSERT_EQ(caption->rfind(start, 0), 0u) << *caption;
  EXPECT_GE(std::stoi(caption->substr(start.size())), 20) << *caption;
  EXPECT_EQ(caption->substr(caption->size() - 11), " saturated.");
  expectNoRowFarFromTheTruth(run, scene.field, 0.10);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ClippedField,
    ::testing::Values(ClippedCase{"ClassicUnsigned16", "classic", PixelFormat::Unsigned16, 0},
                      ClippedCase{"ClassicFloat32Clipped", "classic", PixelFormat::Float32, 40000},
                      ClippedCase{"SExtractorUnsigned16", "sextractor", PixelFormat::Unsigned16, 0},
                      ClippedCase{"RelaxedFloat32Clipped", "relaxed", PixelFormat::Float32, 40000}),
    [](const auto& info) { return std::string(info.param.name); });

class AllClipped : public ::testing::TestWithParam<const char*> {};

TEST_P(AllClipped, EndsWithTheSaturationAdviceAndNoFactors) {
  FieldOptions options;
  options.referenceRedFlux = 100000;
  options.clipLevel = 9000;
  options.seed = 5;
  Scene scene(options);
  CliResult run = scene.calibrate(method(GetParam()));
  EXPECT_EQ(run.exitStatus, 1);
  std::vector<std::string> messages = jsonMessages(run.output);
  ASSERT_EQ(messages.size(), 1u) << run.output;
  const std::string& text = messages[0];
  EXPECT_EQ(text.rfind("All ", 0), 0u) << text;
  EXPECT_NE(text.find(" star(s) bright enough to measure are saturated: their light is clipped,\n"
                      "so their colour cannot be measured.\n\n"
                      "Try fainter magnitude limits (larger Magnitude Min/Max values)."),
            std::string::npos)
      << text;
  EXPECT_EQ(testing::jsonControlText(run.output, "gFact"), "");
}

INSTANTIATE_TEST_SUITE_P(Methods, AllClipped, ::testing::Values("classic", "sextractor"),
                         [](const auto& info) { return std::string(info.param); });

TEST(Saturation, AFieldWithoutClippedStarsIsMeasuredAsWithoutTheTest) {
  // The default field: its window stars stay far below 16-bit full scale
  // (only stars outside the magnitude window clip). A level no pixel
  // reaches gives the very same report.
  Scene scene{FieldOptions()};
  CliResult automatic = scene.calibrate();
  testing::writeMirrorSettings(scene.program.path(), scene.server.mirrorAddress(), {"saturationLevel=1e12"});
  CliResult unreachable = scene.calibrate();
  ASSERT_EQ(automatic.exitStatus, 0) << automatic.output;
  EXPECT_EQ(automatic.output, unreachable.output);
  EXPECT_EQ(testing::jsonControlText(automatic.output, "starsUsed"), "120 star(s) used.");
}

TEST(Saturation, TheUsersLevelAndABadOne) {
  Scene scene{FieldOptions()};
  // The brightest window stars peak near 25000 ADU above a sky of 1000.
  testing::writeMirrorSettings(scene.program.path(), scene.server.mirrorAddress(), {"saturationLevel=12000"});
  CliResult low = scene.calibrate();
  expectFactorsWithin(low, scene.field, 0.02);
  EXPECT_LT(jsonNumber(low.output, "starsUsedCount"), 120);
  EXPECT_NE(testing::jsonControlText(low.output, "starsUsed")->find(" saturated."), std::string::npos);

  testing::writeMirrorSettings(scene.program.path(), scene.server.mirrorAddress(), {"saturationLevel=full"});
  CliResult bad = scene.calibrate();
  ASSERT_EQ(bad.exitStatus, 0) << bad.output;
  EXPECT_EQ(
      jsonMessages(bad.output),
      std::vector<std::string>{"The saturationLevel \"full\" in VellNOMAD.ini is not a number above 0.\n"
                               "The saturation level is found from the data."});
  EXPECT_EQ(testing::jsonControlText(bad.output, "starsUsed"), "120 star(s) used.");
}

// 8-bit data are measured on the 16-bit scale: the format's top (255) is a
// clipped plateau, and the user's level is in the data's own units, 0..255,
// for both methods.
TEST(Saturation, EightBitDataClipAtTheirTopAndTakeTheUsersLevelInTheirOwnUnits) {
  FieldOptions options;
  options.format = PixelFormat::Unsigned8;
  options.gain = 0.0093;
  options.referenceRedFlux = 43000;  // the brighter window stars reach 255
  Scene scene(options);
  for (const char* m : {"classic", "sextractor"}) {
    SCOPED_TRACE(m);
    // SExtractor's own background (a median of whole numbers) is off by the
    // sky's fraction of an ADU on 8-bit data of sub-ADU noise: it gets more
    // room for the faint stars these leave.
    const double share = std::string(m) == "classic" ? 0.02 : 0.04;
    testing::writeMirrorSettings(scene.program.path(), scene.server.mirrorAddress());
    CliResult top = scene.calibrate(method(m));
    expectFactorsWithin(top, scene.field, share);
    testing::writeMirrorSettings(scene.program.path(), scene.server.mirrorAddress(), {"saturationLevel=150"});
    CliResult lower = scene.calibrate(method(m));
    expectFactorsWithin(lower, scene.field, share);
    const auto saturated = [](const CliResult& run) {
      const std::string caption = *testing::jsonControlText(run.output, "starsUsed");
      const size_t comma = caption.find(", ");
      return comma == std::string::npos ? 0 : std::stoi(caption.substr(comma + 2));
    };
    EXPECT_GE(saturated(top), 5) << top.output;
    EXPECT_GT(saturated(lower), saturated(top));
    EXPECT_GT(jsonNumber(lower.output, "starsUsedCount"), 5);
  }
}

// --- failures that used to pass without a word ---

FieldOptions smallField() {
  FieldOptions options;
  options.width = 400;
  options.height = 300;
  options.counts = {.solar = 30};  // an answer of more than 75 lines
  return options;
}

class OnlyThePlateSolvedImage : public ::testing::TestWithParam<const char*> {};

TEST_P(OnlyThePlateSolvedImage, SaysWhichImageIsMissingBeforeTheDownload) {
  Scene scene(smallField());
  std::vector<std::string> args = {"--folder", scene.program.path().string()};
  for (const std::string& a : method(GetParam())) args.push_back(a);
  for (const std::string& a : {std::string("--wcs"), scene.field.wcs.string(), std::string("--green"),
                               scene.field.green.string(), std::string("--calibrate"), std::string("--json")})
    args.push_back(a);
  CliResult run = testing::runCli(args);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(jsonMessages(run.output),
            std::vector<std::string>{"No Red image is chosen: double-click the Red field and choose one."});
  EXPECT_TRUE(scene.server.requests().empty());
  EXPECT_FALSE(std::filesystem::exists(scene.program.file("g.txt")));
}

INSTANTIATE_TEST_SUITE_P(Methods, OnlyThePlateSolvedImage, ::testing::Values("classic", "sextractor"),
                         [](const auto& info) { return std::string(info.param); });

TEST(SilentFailures, AChannelFileThatIsNotThereIsNamed) {
  Scene scene(smallField());
  const std::string blue = scene.images.file("no_such_blue.fit").string();
  CliResult run = testing::runCli({"--folder", scene.program.path().string(), "--red",
                                   scene.field.red.string(), "--green", scene.field.green.string(), "--blue",
                                   blue, "--wcs", scene.field.wcs.string(), "--calibrate", "--json"});
  EXPECT_EQ(run.exitStatus, 1);
  std::vector<std::string> messages = jsonMessages(run.output);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "The Blue image cannot be found: \"" + blue + "\".");
  EXPECT_TRUE(scene.server.requests().empty());
}

TEST(SilentFailures, SExtractorLimitsAreCheckedBeforeTheRuns) {
  // A limit of the SExtractor family that is no number.
  Scene scene(smallField());
  CliResult run = scene.calibrate({"--method", "sextractor", "--set", "edMaxMag=abc"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(jsonMessages(run.output), std::vector<std::string>{"Max magnitude is not a number."});
  for (const auto& entry : std::filesystem::directory_iterator(scene.program.path()))
    EXPECT_NE(entry.path().filename().string().rfind("sextractor-", 0), 0u) << "no SExtractor run";
  EXPECT_TRUE(scene.server.requests().empty());
}

TEST(SilentFailures, AMissingSExtractorIsNamed) {
  Scene scene(smallField());
  // The shipped launcher's form on a machine without source-extractor.
  std::filesystem::path launcher = scene.program.file("extract");
  testing::writeFile(launcher, "#!/bin/sh\nexec /nonexistent/source-extractor \"$@\"\n");
  chmod(launcher.c_str(), 0755);
  CliResult run = scene.calibrate(method("sextractor"));
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(jsonMessages(run.output), std::vector<std::string>{"Could not execute extract (SExtractor)"});
}

TEST(SilentFailures, NoFactorsShownIsExitStatusOne) {
  // A minimum flux that no star reaches: no star is usable.
  Scene scene(smallField());
  CliResult run = scene.calibrate({"--set", "minStar=60000"});
  EXPECT_EQ(run.exitStatus, 1) << run.output;
  EXPECT_EQ(testing::jsonControlText(run.output, "gFact"), "");
}

TEST(SilentFailures, RemoveOutliersIsDisabledAfterARunThatEndedWithoutStars) {
  Scene scene(smallField());
  // A calibration from the first mirror, then one from the second, whose
  // address answers nothing (and no other mirror is tried in its place).
  std::string settings = "[Vellumar]\ntryOtherMirrors=0\nserverAddress2=" + scene.server.mirrorAddress() + "\n";
  for (int i = 3; i <= 9; ++i)
    settings += "serverAddress" + std::to_string(i) + "=http://127.0.0.1:1/viz-bin/asu-tsv?\n";
  testing::writeFile(scene.program.file("VellNOMAD.ini"), settings);
  CliResult run = scene.calibrate({}, {"--mirror", "2", "--calibrate", "--remove-outliers"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(jsonMessages(run.output), std::vector<std::string>{"Error downloading NOMAD data."});
  EXPECT_NE(run.errors.find("\"Remove Outliers\" is disabled"), std::string::npos) << run.errors;
}

}  // namespace
}  // namespace vellumar
