// Plate solving and the fit check through vellumar-cli, with Debian's
// astrometry.net: --solve on images without a plate solution, then a
// calibration as good as with the generator's own solution; each way a
// solve fails, with its message and exit status 1; and the fit check's
// warning, in the JSON report, for mirrored data with the flip off and for
// the plate solution of another field.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "cli/cli_harness.h"
#include "solve_fixture.h"

namespace vellumar {
namespace {

using namespace std::chrono_literals;
using synthetic::FieldOptions;
using testing::CliResult;
using testing::Scene;
using testing::jsonControlText;
using testing::jsonMessages;
using testing::jsonNumber;

const std::vector<std::string> sextractorLimits = {"--method", "sextractor", "--set", "edMinMag=16.0",
                                                   "--set",    "edMaxMag=19.0", "--set", "minStar=50"};

FieldOptions unsolvedField() {
  FieldOptions options;
  options.width = 800;
  options.height = 600;
  options.withoutSolution = true;
  options.starTable = true;
  return options;
}

// A scene of a field without a plate solution, an index of its own stars,
// and a settings file naming it.
// (`settings`: further lines of the settings file; with `ownIndex` false
// they name the index folder themselves).
struct SolvingScene : Scene {
  explicit SolvingScene(const FieldOptions& options, std::vector<std::string> settings = {}, bool ownIndex = true)
      : Scene(options) {
    if (ownIndex) {
      testing::buildIndex(field.starTable, images.file("index"), options.width, options.height,
                          options.pixelScale);
      settings.push_back("astrometryIndexFolder=" + images.file("index").string());
    }
    testing::writeMirrorSettings(program.path(), server.mirrorAddress(), settings);
  }
  CliResult run(const std::vector<std::string>& actions) const {
    std::vector<std::string> args = {"--folder", program.path().string(), "--red", field.red.string(),
                                     "--green",  field.green.string(),    "--blue", field.blue.string()};
    args.insert(args.end(), actions.begin(), actions.end());
    args.push_back("--json");
    return testing::runCli(args);
  }
};

bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

TEST(SolveThroughCli, TheColourImagesAreSolvedAndCalibrateAsWithTheirTrueSolution) {
  SolvingScene scene(unsolvedField());
  const std::filesystem::path saved = scene.images.file("saved.wcs");
  const CliResult solved = scene.run({"--solve", "--calibrate", "--save-solution", saved.string()});
  ASSERT_EQ(solved.exitStatus, 0) << solved.output << solved.errors;
  const std::vector<std::string> messages = jsonMessages(solved.output);
  ASSERT_GE(messages.size(), 4u);
  EXPECT_EQ(messages.front(), "Plate solve: Reading the red, green and blue images");
  EXPECT_EQ(messages[1], "Plate solve: Writing the image to solve");
  const auto solvedWith = std::find_if(messages.begin(), messages.end(), [](const std::string& m) {
    return startsWith(m, "Plate solve: Solved with index ");
  });
  ASSERT_NE(solvedWith, messages.end());
  EXPECT_EQ(messages.back(), "The plate solution is saved in \"" + saved.string() + "\".");
  const std::string wcs = jsonControlText(solved.output, "Edit5").value_or("");
  EXPECT_TRUE(startsWith(wcs, (scene.program.path() / "plate-solutions").string() + "/")) << wcs;
  EXPECT_EQ(testing::readFile(saved), testing::readFile(wcs));
  EXPECT_TRUE(testing::jsonControlEnabled(solved.output, "SavePlateSolution1"));
  EXPECT_EQ(jsonControlText(solved.output, "solveHints"), "no hints: a blind solve");
  EXPECT_EQ(jsonControlText(solved.output, "fitCheck"), std::nullopt);  // it fits: nothing said

  const CliResult truth = scene.run({"--wcs", scene.field.truth.string(), "--calibrate"});
  ASSERT_EQ(truth.exitStatus, 0) << truth.output;
  EXPECT_EQ(jsonNumber(solved.output, "starsUsedCount"), jsonNumber(truth.output, "starsUsedCount"));
  for (const char* factor : {"greenFactor", "blueFactor"})
    EXPECT_NEAR(jsonNumber(solved.output, factor), jsonNumber(truth.output, factor),
                0.005 * jsonNumber(truth.output, factor))
        << factor;
  // The plate solving's controls stay out of a report that uses none.
  EXPECT_EQ(truth.output.find("\"solve"), std::string::npos);
  EXPECT_EQ(truth.output.find("SolvePlate1"), std::string::npos);
}

TEST(SolveThroughCli, AYesToTheQuestionSolvesTheWcsFileChosen) {
  SolvingScene scene(unsolvedField());
  const CliResult run = scene.run({"--answer", "yes", "--wcs", scene.field.wcs.string(), "--calibrate"});
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(testing::jsonQuestions(run.output),
            std::vector<std::string>{"The WCS File \"" + scene.field.wcs.string() +
                                     "\" has no usable plate solution (its header holds no plate solution).\n"
                                     "Solve its plate here with astrometry.net?"});
  EXPECT_GE(jsonNumber(run.output, "starsUsedCount"), 30);
}

TEST(SolveThroughCli, EachFailureEndsWithItsMessageAndExitStatusOne) {
  SolvingScene scene(unsolvedField());
  // Three channels of sky and noise only.
  std::vector<std::string> skyFiles;
  for (unsigned colour = 0; colour < 3; ++colour) {
    skyFiles.push_back(scene.images.file("sky_" + std::to_string(colour) + ".fit").string());
    testing::writeStarlessSky(skyFiles.back(), 800, 600, colour + 5);
  }
  SolvingScene invented(testing::inventedTycho2Field(), {"solveSeconds=2"}, false);
  const std::string index = scene.images.file("index").string();

  struct Case {
    const char* name;
    const SolvingScene& scene;
    std::vector<std::string> actions;
    std::string path;  // the PATH vellumar-cli runs with; empty: this one's
    std::string messageStart;
    std::chrono::milliseconds within;
  };
  const Case cases[] = {
      {"astrometry.net missing", scene, {"--solve"}, scene.images.path().string(),
       "Plate solving needs astrometry.net, which is not installed: no solve-field was found on the PATH.\n"
       "Install the Debian packages astrometry.net and astrometry-data-tycho2",
       2s},
      {"no index file for the scale", scene, {"--solve-scale", "20", "--solve"}, "",
       "None of the index files in " + index + " suits this image: at 18.00 to 22.00\u2033 a pixel", 2s},
      {"no stars", scene,
       {"--red", skyFiles[0], "--green", skyFiles[1], "--blue", skyFiles[2], "--solve"}, "",
       "Too few stars were found in the image to solve it: astrometry.net found ", 10s},
      {"the time bound", invented, {"--solve"}, "",
       "The plate solve found no solution within 2 seconds (solveSeconds in the settings file sets the limit).",
       3500ms},
  };
  const std::string machinePath = std::getenv("PATH");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.path.empty()) setenv("PATH", c.path.c_str(), 1);
    const auto start = std::chrono::steady_clock::now();
    const CliResult run = c.scene.run(c.actions);
    const auto took = std::chrono::steady_clock::now() - start;
    setenv("PATH", machinePath.c_str(), 1);
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    const std::vector<std::string> messages = jsonMessages(run.output);
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(startsWith(messages.back(), c.messageStart)) << messages.back();
    EXPECT_EQ(jsonControlText(run.output, "Edit5"), "Double click to select image");
    EXPECT_LT(took, c.within);
    EXPECT_TRUE(testing::groupsNaming((c.scene.program.path() / "plate-solve").string()).empty());
  }
  // Bad text for the dialog's fields is bad usage.
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"--solve-near", "north"}, {"--solve-near", "83.8,-95"}, {"--solve-scale", "-1"}}) {
    const CliResult run = testing::runCli({"--folder", scene.program.path().string(), bad[0], bad[1], "--solve"});
    EXPECT_EQ(run.exitStatus, 2) << bad[1];
    EXPECT_TRUE(startsWith(run.errors, "vellumar-cli: " + bad[0] + " needs ")) << run.errors;
  }
}

// The fit check's warning, in the report and the result, for plate
// solutions that do not fit: a correct one says nothing.
TEST(FitCheckThroughCli, WarnsOfMirroredDataAndOfAnotherFieldsSolution) {
  const std::string mirrored =
      " with the rows mirrored: the images are mirrored against the plate solution.\nTry Flip The RGB Data "
      "Vertically.";
  FieldOptions mirroredOptions;
  mirroredOptions.mirrorRgb = true;
  Scene mirroredScene(mirroredOptions);
  Scene plainScene{FieldOptions{}};
  // The plate-solved image and the answer of another field, beside the
  // colour images of the plain one.
  FieldOptions otherOptions;
  otherOptions.centreRa = 200.0;
  otherOptions.centreDec = -10.0;
  otherOptions.seed = 9;
  Scene otherScene(otherOptions);
  struct Case {
    const char* name;
    const Scene& scene;
    std::vector<std::string> before, chosen;
    std::string warningEnd;  // empty: no warning
  };
  const Case cases[] = {
      {"mirrored, flip off", mirroredScene, {}, {}, mirrored},
      {"mirrored, flip off, SExtractor", mirroredScene, sextractorLimits, {}, mirrored},
      {"mirrored, flip on", mirroredScene, {}, {"--check", "flipForPixInsight=on"}, ""},
      {"not mirrored, flip on", plainScene, {}, {"--check", "flipForPixInsight=on"},
       " with the rows mirrored: the images are mirrored against the plate solution.\nTry clearing Flip The RGB "
       "Data Vertically."},
      {"another field's solution", otherScene, {},
       {"--red", plainScene.field.red.string(), "--green", plainScene.field.green.string(), "--blue",
        plainScene.field.blue.string()},
       ": the plate solution seems to be of another field, or of an image of another size or scale.\nCheck the "
       "WCS File, or solve the plate here (File \u2192 Solve Plate\u2026)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CliResult run = c.scene.calibrate(c.before, {}, c.chosen);
    const std::vector<std::string> messages = jsonMessages(run.output);
    const std::optional<std::string> count = jsonControlText(run.output, "fitCheck");
    if (c.warningEnd.empty()) {
      EXPECT_EQ(run.exitStatus, 0) << run.output;
      EXPECT_EQ(messages, std::vector<std::string>{});
      EXPECT_EQ(count, std::nullopt);
      continue;
    }
    ASSERT_FALSE(messages.empty()) << run.output;
    const std::string& warning = messages.front();
    EXPECT_TRUE(startsWith(warning, "Only ")) << warning;
    EXPECT_TRUE(warning.ends_with(c.warningEnd)) << warning;
    ASSERT_TRUE(count.has_value());
    EXPECT_TRUE(count->ends_with(" of 40 bright catalogue stars lie on stars of the image.")) << *count;
    EXPECT_TRUE(startsWith(warning, "Only " + count->substr(0, count->find(" bright")))) << warning;
  }
}

}  // namespace
}  // namespace vellumar
