// A whole Classic calibration through vellumar-cli on generated fields,
// against the local catalogue server on loopback.
#include <gtest/gtest.h>

#include <cmath>

#include "cli/cli_harness.h"
#include "support/scratch_folder.h"
#include "synthetic_sky/synthetic_sky.h"

namespace vellumar {
namespace {

using synthetic::FieldOptions;
using synthetic::PixelFormat;
using synthetic::PlateSolution;
using testing::CatalogueServerProcess;
using testing::CliResult;
using testing::Scene;
using testing::ScratchFolder;

void expectTrueFactors(const CliResult& run, const synthetic::SyntheticField& field, double tolerance) {
  ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
  EXPECT_NEAR(testing::jsonNumber(run.output, "greenFactor"), field.expectedGreenFactor,
              tolerance * field.expectedGreenFactor);
  EXPECT_NEAR(testing::jsonNumber(run.output, "blueFactor"), field.expectedBlueFactor,
              tolerance * field.expectedBlueFactor);
  EXPECT_GE(testing::jsonNumber(run.output, "starsUsedCount"), 30);
}

struct FormatCase {
  const char* name;
  PixelFormat format;
  PlateSolution solution;
};

class ClassicCalibration : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ClassicCalibration, FindsTheTrueFactors) {
  FieldOptions options;
  options.format = GetParam().format;
  options.plateSolution = GetParam().solution;
  options.rotation = GetParam().solution == PlateSolution::CdMatrix ? 12.0 : 0.0;
  Scene scene(options);
  CliResult run = scene.calibrate();
  expectTrueFactors(run, scene.field, 0.02);
  EXPECT_EQ(testing::jsonControlText(run.output, "Label33"), "Vellumar Classic");
  EXPECT_EQ(scene.server.requests().size(), 1u);
  // The factor captions show what the state holds.
  EXPECT_EQ(testing::jsonControlText(run.output, "rFact"), "1.00");
}

INSTANTIATE_TEST_SUITE_P(
    EveryFormatAndPlateSolution, ClassicCalibration,
    ::testing::Values(FormatCase{"Unsigned16Cdelt", PixelFormat::Unsigned16, PlateSolution::CdeltCrota},
                      FormatCase{"Unsigned16Cd", PixelFormat::Unsigned16, PlateSolution::CdMatrix},
                      FormatCase{"Float32Cdelt", PixelFormat::Float32, PlateSolution::CdeltCrota},
                      FormatCase{"Float32Cd", PixelFormat::Float32, PlateSolution::CdMatrix},
                      FormatCase{"Integer32Cdelt", PixelFormat::Integer32, PlateSolution::CdeltCrota},
                      FormatCase{"Integer32Cd", PixelFormat::Integer32, PlateSolution::CdMatrix},
                      FormatCase{"Signed16Cdelt", PixelFormat::Signed16, PlateSolution::CdeltCrota},
                      FormatCase{"Signed16Cd", PixelFormat::Signed16, PlateSolution::CdMatrix}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClassicCalibrationOptions, StarCentersOnlyBuildsNoGridAndStillFindsTheFactors) {
  // Star Centers Only subtracts no sky: a field on a black sky.
  FieldOptions options;
  options.skyRed = options.skyGreen = options.skyBlue = 0;
  options.noise = 2;
  Scene scene(options);
  CliResult run = scene.calibrate({"--photometry", "centers"});
  expectTrueFactors(run, scene.field, 0.02);
  EXPECT_EQ(testing::jsonControlText(run.output, "Label33"), "Star Centers Only");
}

TEST(ClassicCalibrationOptions, AStoredMethodThatNamesNoneCalibratesAndIsNamedAsClassic) {
  // A settings file with calibrationMethod 0 or 4 chooses no method: Classic
  // stays checked, and the run measures with it.
  for (const char* stored : {"calibrationMethod=0", "calibrationMethod=4"}) {
    SCOPED_TRACE(stored);
    Scene scene{FieldOptions()};
    testing::writeMirrorSettings(scene.program.path(), scene.server.mirrorAddress(), {stored});
    CliResult run = scene.calibrate();
    expectTrueFactors(run, scene.field, 0.02);
    EXPECT_EQ(testing::jsonControlText(run.output, "Label33"), "Vellumar Classic");
  }
}

TEST(ClassicCalibrationOptions, MirroredRgbDataCalibrateWithTheFlip) {
  FieldOptions options;
  options.mirrorRgb = true;
  Scene scene(options);
  CliResult run = scene.calibrate({}, {}, {"--check", "flipForPixInsight=on"});
  EXPECT_EQ(testing::jsonNumber(run.output, "starsUsedCount"),
            testing::jsonNumber(Scene(FieldOptions()).calibrate().output, "starsUsedCount"));
  expectTrueFactors(run, scene.field, 0.02);
}

TEST(ClassicCalibrationOptions, MismatchedFormatsStopBeforeAnything) {
  FieldOptions options;
  Scene scene(options);
  FieldOptions floatOptions;
  floatOptions.format = PixelFormat::Float32;
  floatOptions.baseName = "float";
  synthetic::SyntheticField floats = synthetic::generateField(floatOptions, scene.images.path());
  CliResult run = testing::runCli({"--folder", scene.program.path().string(), "--red", scene.field.red.string(),
                                   "--green", scene.field.green.string(), "--blue", floats.blue.string(),
                                   "--wcs", scene.field.wcs.string(), "--calibrate", "--json"});
  EXPECT_EQ(run.exitStatus, 1);
  std::vector<std::string> messages = testing::jsonMessages(run.output);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "Bits/Pixel does not match in the three RGB files. ");
  EXPECT_TRUE(scene.server.requests().empty());
}

TEST(ClassicCalibrationOptions, AFailedDownloadLeavesAnEmptyTable) {
  FieldOptions options;
  Scene scene(options);
  testing::writeMirrorSettings(scene.program.path(), "http://127.0.0.1:1/viz-bin/asu-tsv?");
  CliResult run = scene.calibrate();
  EXPECT_EQ(run.exitStatus, 1);
  std::vector<std::string> messages = testing::jsonMessages(run.output);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "Error downloading NOMAD data.");
  auto table = testing::jsonTable(run.output);
  ASSERT_EQ(table.size(), 10u);
  EXPECT_EQ(table[1][0], " ");
  EXPECT_EQ(testing::jsonControlText(run.output, "gFact"), "");
}

// A failed run after a whole Classic result (120 stars of the demo field):
// one that fails before its work keeps the result whole; one that fails
// once the result is cleared shows none. The commands act only on a result
// shown whole.
struct FailedRunCase {
  const char* name;
  std::vector<std::string> after;  // the actions after the first calibration
  const char* message;
  bool resultKept;
};
void PrintTo(const FailedRunCase& c, std::ostream* out) { *out << c.name; }

class FailedRun : public ::testing::TestWithParam<FailedRunCase> {};

TEST_P(FailedRun, LeavesTheWholePreviousResultOrNone) {
  const FailedRunCase& c = GetParam();
  Scene scene{FieldOptions()};
  CliResult run = scene.calibrate({}, c.after);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(testing::jsonMessages(run.output), std::vector<std::string>{c.message});
  const auto table = testing::jsonTable(run.output);
  int starRows = 0;
  for (size_t r = 1; r < table.size(); ++r) starRows += table[r][0] == "Yes" || table[r][0] == "No";
  auto enabled = [&](const char* control) { return testing::jsonControlEnabled(run.output, control); };
  if (c.resultKept) {
    // Every row under the captions of the whole, and Remove Outliers on all
    // of them: as many stars stay as after a run without the failed one.
    EXPECT_EQ(starRows, 120);
    EXPECT_EQ(table.size(), 121u);
    EXPECT_EQ(testing::jsonControlText(run.output, "Label33"), "Vellumar Classic");
    EXPECT_EQ(testing::jsonControlText(run.output, "gFact"), "1.16");
    EXPECT_EQ(testing::jsonNumber(run.output, "starsUsedCount"),
              testing::jsonNumber(scene.calibrate({}, {"--remove-outliers"}).output, "starsUsedCount"));
    EXPECT_TRUE(enabled("Button7"));
    EXPECT_TRUE(enabled("SaveCalibratedImages1"));
    EXPECT_TRUE(enabled("StarMap1"));
  } else {
    EXPECT_EQ(starRows, 0);
    EXPECT_EQ(table.size(), 10u);
    for (const char* caption : {"Label33", "rFact", "gFact", "bFact", "gRMS", "starsUsed"})
      EXPECT_EQ(testing::jsonControlText(run.output, caption), "") << caption;
    EXPECT_FALSE(enabled("Button7"));
    EXPECT_FALSE(enabled("nomadBtn"));
    EXPECT_FALSE(enabled("SaveCalibratedImages1"));
    EXPECT_FALSE(enabled("StarMap1"));
    EXPECT_NE(run.errors.find("\"Turn NOMAD Adj OFF\" is disabled"), std::string::npos) << run.errors;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedRun,
    ::testing::Values(
        // The SExtractor family's limit checked before the runs; the method
        // change lays the table out again.
        FailedRunCase{"checkBeforeTheRunKeepsTheResult",
                      {"--method", "sextractor", "--set", "edMaxMag=abc", "--calibrate", "--remove-outliers"},
                      "Max magnitude is not a number.", true},
        // Classic's limits are read with the answer, once the result is
        // cleared: nothing of it may come back, the reference change
        // (rFact) and the NOMAD switch included.
        FailedRunCase{"failureOnceTheResultIsClearedShowsNone",
                      {"--reference", "green", "--set", "edMaxMag=abc", "--calibrate", "--nomad"},
                      "Max magnitude is not a number.", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClassicCalibrationOptions, AResultIsNotSavedOntoImagesChosenSince) {
  // A blue image of another format chosen after the run: the run refuses
  // it and the result stays whole, but its factors are not that image's.
  Scene scene{FieldOptions()};
  FieldOptions floats;
  floats.format = PixelFormat::Float32;
  floats.baseName = "float";
  const std::string otherBlue = synthetic::generateField(floats, scene.images.path()).blue.string();
  ScratchFolder out;
  CliResult run = scene.calibrate({}, {"--blue", otherBlue, "--calibrate", "--save-calibrated", out.path().string()});
  EXPECT_EQ(testing::jsonMessages(run.output),
            std::vector<std::string>{"Bits/Pixel does not match in the three RGB files. "});
  EXPECT_EQ(testing::jsonControlText(run.output, "starsUsed"), "120 star(s) used.");
  EXPECT_EQ(testing::jsonTable(run.output).size(), 121u);
  EXPECT_FALSE(testing::jsonControlEnabled(run.output, "SaveCalibratedImages1"));
  EXPECT_NE(run.errors.find("is disabled: the click did nothing"), std::string::npos) << run.errors;
  EXPECT_TRUE(std::filesystem::is_empty(out.path()));
}

TEST(ClassicCalibrationOptions, OutliersAndTheNomadSwitchThroughTheCommandLine) {
  FieldOptions options;
  options.ratioScatter = 0.03;
  Scene scene(options);
  CliResult plain = scene.calibrate();
  ASSERT_EQ(plain.exitStatus, 0) << plain.output;
  CliResult pruned = scene.calibrate({}, {"--remove-outliers"});
  ASSERT_EQ(pruned.exitStatus, 0) << pruned.output;
  EXPECT_LT(testing::jsonNumber(pruned.output, "greenStdDev"), testing::jsonNumber(plain.output, "greenStdDev"));
  EXPECT_LT(testing::jsonNumber(pruned.output, "starsUsedCount"), testing::jsonNumber(plain.output, "starsUsedCount"));
  EXPECT_NEAR(testing::jsonNumber(pruned.output, "greenFactor"), scene.field.expectedGreenFactor,
              0.02 * scene.field.expectedGreenFactor);
  EXPECT_NEAR(testing::jsonNumber(pruned.output, "blueFactor"), scene.field.expectedBlueFactor,
              0.02 * scene.field.expectedBlueFactor);

  // Switching the adjustment off shows the unadjusted, true factors.
  CliResult unadjusted = scene.calibrate({}, {"--nomad"});
  ASSERT_EQ(unadjusted.exitStatus, 0) << unadjusted.output;
  double green = std::stod(*testing::jsonControlText(unadjusted.output, "gFact"));
  double blue = std::stod(*testing::jsonControlText(unadjusted.output, "bFact"));
  EXPECT_NEAR(green, 1.25, 0.02 * 1.25);
  EXPECT_NEAR(blue, 1.60, 0.02 * 1.60);
  EXPECT_EQ(testing::jsonControlText(unadjusted.output, "nomadBtn"), "Turn NOMAD Adj ON");
}

TEST(ClassicCalibrationOptions, TogglingSortingAndTheReferenceChannelAfterACalibration) {
  FieldOptions options;
  Scene scene(options);
  CliResult plain = scene.calibrate();
  ASSERT_EQ(plain.exitStatus, 0) << plain.output;
  int used = static_cast<int>(testing::jsonNumber(plain.output, "starsUsedCount"));

  // Row 1 excluded, then the table sorted by its blue ratios, then green made
  // the reference channel.
  CliResult edited = scene.calibrate({}, {"--toggle", "1", "--sort", "3", "--reference", "green"});
  ASSERT_EQ(edited.exitStatus, 0) << edited.output;
  EXPECT_EQ(testing::jsonNumber(edited.output, "starsUsedCount"), used - 1);
  auto table = testing::jsonTable(edited.output);
  int no = 0;
  for (size_t r = 1; r + 1 < table.size(); ++r) {
    if (table[r][0] == "No") ++no;
    if (table[r + 1][3] != " ") {
      EXPECT_LE(std::stod(table[r][3]), std::stod(table[r + 1][3])) << r;
    }
  }
  EXPECT_EQ(no, 1);
  EXPECT_EQ(testing::jsonControlText(edited.output, "gFact"), "1.00");
  double red = std::stod(*testing::jsonControlText(edited.output, "rFact"));
  EXPECT_NEAR(red, 1.0 / scene.field.expectedGreenFactor, 0.03);
}

TEST(ClassicCalibrationOptions, TheSameFieldAndMirrorAreDownloadedOnce) {
  FieldOptions options;
  Scene scene(options);
  CliResult run = testing::runCli({"--folder", scene.program.path().string(), "--red", scene.field.red.string(),
                                   "--green", scene.field.green.string(), "--blue", scene.field.blue.string(),
                                   "--wcs", scene.field.wcs.string(), "--calibrate", "--calibrate", "--json"});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(scene.server.requests().size(), 1u);
}

TEST(CommandLine, ShowsTheFilesAndTheFieldWithoutCalibrating) {
  FieldOptions options;
  Scene scene(options);
  std::vector<std::string> args = {"--folder", scene.program.path().string()};
  for (const std::string& a : scene.files()) args.push_back(a);
  CliResult run = testing::runCli(args);
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_NE(run.output.find("Edit1: \"" + scene.field.red.string() + "\""), std::string::npos);
  EXPECT_NE(run.output.find("vizierPosition: &-c="), std::string::npos);
  EXPECT_NE(run.output.find("deadZoneWidth: " + std::to_string(scene.field.defaultDeadZone)), std::string::npos);
}

}  // namespace
}  // namespace vellumar
