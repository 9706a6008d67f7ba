// The SExtractor methods end to end through vellumar-cli, with the real
// source-extractor started through a logging launcher in the program folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <fstream>

#include "cli/cli_harness.h"
#include "support/scratch_folder.h"
#include "synthetic_sky/synthetic_sky.h"

namespace vellumar {
namespace {

using synthetic::FieldOptions;
using synthetic::PixelFormat;
using testing::CatalogueServerProcess;
using testing::CliResult;
using testing::ScratchFolder;

// A launcher the user put in the program folder: it logs its arguments, then
// runs SExtractor. The program takes it in place of the shipped one.
void writeLoggingLauncher(const std::filesystem::path& folder) {
  // The log is placed next to the launcher through dirname, whatever the working directory is, and
  // >> adds to it, so the launches of several program runs in one folder add up. echo joins the
  // arguments into one line per launch, while exec passes them on unchanged and hands back
  // SExtractor's own exit status.
  auto launcher = folder / "extract";
  testing::writeFile(launcher,
                     "#!/bin/sh\n"
                     "echo \"$@\" >> \"$(dirname \"$0\")/launches.log\"\n"
                     "exec /usr/bin/source-extractor \"$@\"\n");
  // A newly written file is not executable, and the program could not start it.
  chmod(launcher.c_str(), 0755);
}

// One entry per launch, oldest first. If the launcher has not run, there is no log, the stream
// fails to open and the list is empty.
std::vector<std::string> launches(const std::filesystem::path& folder) {
  std::vector<std::string> lines;
  std::ifstream in(folder / "launches.log");
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The four rows below cover each pairing of method with format, method with path and format with
// path, without running all eight combinations.
struct SexCase {
  const char* name;
  const char* method;
  PixelFormat format;
  bool blankInPath;
};

class SExtractorCalibration : public ::testing::TestWithParam<SexCase> {};

TEST_P(SExtractorCalibration, FindsTheTrueFactors) {
  ScratchFolder root;
  std::filesystem::path images = root.path() / (GetParam().blankInPath ? "my images" : "images");
  ScratchFolder program;
  FieldOptions options;
  options.format = GetParam().format;
  synthetic::SyntheticField field = synthetic::generateField(options, images);
  CatalogueServerProcess server(field.answer, program.file("requests.log"));
  testing::writeMirrorSettings(program.path(), server.mirrorAddress());
  writeLoggingLauncher(program.path());

  CliResult run = testing::runCli({"--folder", program.path().string(), "--method", GetParam().method,
                                   "--set", "edMinMag=16.0", "--set", "edMaxMag=19.0", "--set", "minStar=50", "--red",
                                   field.red.string(), "--green", field.green.string(), "--blue",
                                   field.blue.string(), "--wcs", field.wcs.string(), "--calibrate", "--json"});
  ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
  EXPECT_NEAR(testing::jsonNumber(run.output, "greenFactor"), field.expectedGreenFactor, 0.03 * field.expectedGreenFactor);
  EXPECT_NEAR(testing::jsonNumber(run.output, "blueFactor"), field.expectedBlueFactor, 0.03 * field.expectedBlueFactor);
  EXPECT_GE(testing::jsonNumber(run.output, "starsUsedCount"), 30);

  // The stars' width measured on the Sum image by the program itself: no
  // first pass, only the three runs.
  std::vector<std::string> started = launches(program.path());
  ASSERT_EQ(started.size(), 3u);
  for (const std::string& line : started) {
    EXPECT_NE(line.find("-CATALOG_NAME sextractor-"), std::string::npos) << line;
    EXPECT_EQ(line.find("seeing"), std::string::npos) << line;
    // A path with a blank cannot be handed to SExtractor: the program's copies are.
    bool copies = line.find("wcs_temp_vell.FIT") != std::string::npos;
    EXPECT_EQ(copies, GetParam().blankInPath) << line;
    // The Sum image's own largest value, and the width found (3 pixels drawn).
    const std::string level = GetParam().format == PixelFormat::Unsigned16 ? "65535" : "1e+20";
    EXPECT_NE(line.find("-SATUR_LEVEL " + level + " -PIXEL_SCALE 1 -SEEING_FWHM 3."), std::string::npos) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(
    MethodsFormatsAndPaths, SExtractorCalibration,
    ::testing::Values(SexCase{"StrictUnsigned16", "sextractor", PixelFormat::Unsigned16, false},
                      SexCase{"StrictFloat32BlankInPath", "sextractor", PixelFormat::Float32, true},
                      SexCase{"RelaxedUnsigned16BlankInPath", "relaxed", PixelFormat::Unsigned16, true},
                      SexCase{"RelaxedFloat32", "relaxed", PixelFormat::Float32, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SExtractorFreshProfile, CalibratesWithTheFamilysDefaultLimits) {
  // No limits in the settings file and none typed: the SExtractor family
  // starts with what its defaults button sets.
  ScratchFolder images;
  ScratchFolder program;
  synthetic::SyntheticField field = synthetic::generateField(FieldOptions(), images.path());
  CatalogueServerProcess server(field.answer, program.file("requests.log"));
  testing::writeMirrorSettings(program.path(), server.mirrorAddress());
  CliResult run = testing::runCli({"--folder", program.path().string(), "--method", "sextractor", "--red",
                                   field.red.string(), "--green", field.green.string(), "--blue",
                                   field.blue.string(), "--wcs", field.wcs.string(), "--calibrate", "--json"});
  ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
  EXPECT_EQ(testing::jsonMessages(run.output), std::vector<std::string>{});
  EXPECT_EQ(testing::jsonControlText(run.output, "edMinMag"), "14");
  EXPECT_EQ(testing::jsonControlText(run.output, "edMaxMag"), "18");
  EXPECT_EQ(testing::jsonControlText(run.output, "minStar"), "2000");
  EXPECT_NEAR(testing::jsonNumber(run.output, "greenFactor"), field.expectedGreenFactor, 0.03 * field.expectedGreenFactor);
  EXPECT_NEAR(testing::jsonNumber(run.output, "blueFactor"), field.expectedBlueFactor, 0.03 * field.expectedBlueFactor);
  EXPECT_GE(testing::jsonNumber(run.output, "starsUsedCount"), 30);
}

// One calibration by the SExtractor method with the family's limits typed.
CliResult calibrateWithSExtractor(const std::filesystem::path& program, const synthetic::SyntheticField& field) {
  return testing::runCli({"--folder", program.string(), "--method", "sextractor", "--set", "edMinMag=16.0", "--set",
                          "edMaxMag=19.0", "--set", "minStar=50", "--red", field.red.string(), "--green",
                          field.green.string(), "--blue", field.blue.string(), "--wcs", field.wcs.string(),
                          "--calibrate", "--json"});
}

TEST(SExtractorSeeing, ASeeingInTheSettingsFileNeedsNoFirstPass) {
  // Stars of 7 pixels score as stars only when SExtractor is told their
  // width; here the settings file tells it, and no pass measures it.
  ScratchFolder images;
  ScratchFolder program;
  FieldOptions options;
  options.fwhm = 7;
  synthetic::SyntheticField field = synthetic::generateField(options, images.path());
  CatalogueServerProcess server(field.answer, program.file("requests.log"));
  testing::writeMirrorSettings(program.path(), server.mirrorAddress(), {"seeingFwhm=7.25"});
  writeLoggingLauncher(program.path());

  CliResult run = calibrateWithSExtractor(program.path(), field);
  ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
  EXPECT_EQ(testing::jsonMessages(run.output), std::vector<std::string>{});
  EXPECT_NEAR(testing::jsonNumber(run.output, "greenFactor"), field.expectedGreenFactor, 0.03 * field.expectedGreenFactor);
  EXPECT_NEAR(testing::jsonNumber(run.output, "blueFactor"), field.expectedBlueFactor, 0.03 * field.expectedBlueFactor);
  EXPECT_GE(testing::jsonNumber(run.output, "starsUsedCount"), 30);

  std::vector<std::string> started = launches(program.path());
  ASSERT_EQ(started.size(), 3u);
  for (const std::string& line : started) {
    EXPECT_EQ(line.find("seeing"), std::string::npos) << line;
    EXPECT_NE(line.find(" -PIXEL_SCALE 1 -SEEING_FWHM 7.25"), std::string::npos) << line;
  }
  EXPECT_FALSE(std::filesystem::exists(program.file("seeing.txt")));
}

// A field of nine stars: too few for the program's own measure of their
// width, so that a first SExtractor pass measures it. The catalogue answer
// also lists stars beyond the image, as many as a real one would.
FieldOptions nineStars() {
  FieldOptions options;
  options.counts = {.solar = 9, .offImage = 80};
  return options;
}

TEST(SExtractorSeeing, AnImageWithTooFewStarsHasTheFirstPassMeasureThem) {
  ScratchFolder images;
  ScratchFolder program;
  synthetic::SyntheticField field = synthetic::generateField(nineStars(), images.path());
  CatalogueServerProcess server(field.answer, program.file("requests.log"));
  testing::writeMirrorSettings(program.path(), server.mirrorAddress());
  writeLoggingLauncher(program.path());
  CliResult run = calibrateWithSExtractor(program.path(), field);
  ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
  EXPECT_EQ(testing::jsonMessages(run.output), std::vector<std::string>{});
  std::vector<std::string> started = launches(program.path());
  ASSERT_EQ(started.size(), 4u);
  EXPECT_NE(started[0].find("/seeing.txt "), std::string::npos) << started[0];
  for (size_t i = 1; i < started.size(); ++i)
    EXPECT_NE(started[i].find(" -PIXEL_SCALE 1 -SEEING_FWHM 3."), std::string::npos) << started[i];
  EXPECT_GE(testing::jsonNumber(run.output, "starsUsedCount"), 5);
}

TEST(SExtractorSeeing, APassThatCannotMeasureSaysWhyAndTheRunsGoOnWithTheConfigurationsWidth) {
  // The user's own seeing.param in the program folder: one SExtractor
  // refuses, one without the width's columns, and a link to nothing (as an
  // installed copy without the file had it). The image has too few stars
  // for the program's own measure, so the first pass is made.
  struct Case {
    const char* name;
    const char* parameters;  // nullptr: a dangling link
    const char* cause;
  };
  const Case cases[] = {
      {"refused", "NOT_A_PARAMETER\n", "SExtractor's first pass on the Sum image wrote no catalogue (check seeing.param in"},
      {"withoutTheColumns", "X_IMAGE\nY_IMAGE\n",
       "the first pass's catalogue holds no FLUX_AUTO, FLUX_RADIUS and FLAGS columns (check seeing.param in"},
      {"missing", nullptr, "seeing.param is missing from"},
  };
  ScratchFolder images;
  synthetic::SyntheticField field = synthetic::generateField(nineStars(), images.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder program;
    CatalogueServerProcess server(field.answer, program.file("requests.log"));
    testing::writeMirrorSettings(program.path(), server.mirrorAddress());
    writeLoggingLauncher(program.path());
    if (c.parameters) testing::writeFile(program.file("seeing.param"), c.parameters);
    else std::filesystem::create_symlink(program.file("no such file"), program.file("seeing.param"));

    CliResult run = calibrateWithSExtractor(program.path(), field);
    ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
    const std::vector<std::string> messages = testing::jsonMessages(run.output);
    ASSERT_EQ(messages.size(), 1u) << run.output;
    const std::string expected = "The stars' width could not be measured: " + std::string(c.cause) + " \"" +
                                 program.path().string();
    EXPECT_EQ(messages[0].rfind(expected, 0), 0u) << messages[0];
    EXPECT_TRUE(messages[0].ends_with(
        ".\nSExtractor scores the stars against the width in its configuration (SEEING_FWHM in default.sex)."))
        << messages[0];
    // The three runs were made, with the width of default.sex (3 pixels,
    // the width of these stars).
    std::vector<std::string> started = launches(program.path());
    ASSERT_EQ(started.size(), 4u);
    for (size_t i = 1; i < started.size(); ++i) EXPECT_EQ(started[i].find("SEEING_FWHM"), std::string::npos);
    EXPECT_NEAR(testing::jsonNumber(run.output, "greenFactor"), field.expectedGreenFactor,
                0.03 * field.expectedGreenFactor);
    EXPECT_GE(testing::jsonNumber(run.output, "starsUsedCount"), 5);
  }
}

TEST(SExtractorReuse, TheSameFilesReuseTheCataloguesAndANewBlueFileRunsAgain) {
  ScratchFolder images;
  ScratchFolder program;
  FieldOptions options;
  synthetic::SyntheticField field = synthetic::generateField(options, images.path());
  FieldOptions otherBlue = options;
  otherBlue.baseName = "again";
  synthetic::SyntheticField again = synthetic::generateField(otherBlue, images.path());
  CatalogueServerProcess server(field.answer, program.file("requests.log"));
  testing::writeMirrorSettings(program.path(), server.mirrorAddress());
  writeLoggingLauncher(program.path());

  std::vector<std::string> files = {"--red",  field.red.string(),  "--green", field.green.string(),
                                    "--blue", field.blue.string(), "--wcs",   field.wcs.string()};
  const std::vector<std::string> limits = {"--set", "edMinMag=16.0", "--set", "edMaxMag=19.0", "--set", "minStar=50"};
  std::vector<std::string> args = {"--folder", program.path().string(), "--method", "relaxed"};
  args.insert(args.end(), limits.begin(), limits.end());
  args.insert(args.end(), files.begin(), files.end());
  args.insert(args.end(), {"--calibrate", "--calibrate", "--json"});
  CliResult twice = testing::runCli(args);
  ASSERT_EQ(twice.exitStatus, 0) << twice.output;
  EXPECT_EQ(launches(program.path()).size(), 3u);  // the three runs, once
  EXPECT_EQ(testing::jsonControlText(twice.output, "Label33"), "SExtractor Relaxed");

  args = {"--folder", program.path().string(), "--method", "relaxed"};
  args.insert(args.end(), limits.begin(), limits.end());
  args.insert(args.end(), files.begin(), files.end());
  args.insert(args.end(), {"--calibrate", "--blue", again.blue.string(), "--calibrate", "--json"});
  CliResult changed = testing::runCli(args);
  ASSERT_EQ(changed.exitStatus, 0) << changed.output;
  EXPECT_EQ(launches(program.path()).size(), 9u);

  // Ticking the flip asks for catalogues of a flipped detection image: the
  // same files run again.
  args = {"--folder", program.path().string(), "--method", "relaxed"};
  args.insert(args.end(), limits.begin(), limits.end());
  args.insert(args.end(), files.begin(), files.end());
  args.insert(args.end(), {"--calibrate", "--check", "flipForPixInsight=on", "--calibrate", "--json"});
  testing::runCli(args);
  EXPECT_EQ(launches(program.path()).size(), 15u);
  EXPECT_NE(launches(program.path()).back().find("wcs_flip_vell.FIT,"), std::string::npos);
}

}  // namespace
}  // namespace vellumar
