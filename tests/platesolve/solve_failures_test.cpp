// Each way a solve fails, with its message: astrometry.net missing, no
// index files, none for the image's scale, an image without stars, the time
// bound and cancel (solve-field and every process it started gone within
// a second).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "core/process_launch.h"
#include "platesolve/plate_solve.h"
#include "solve_fixture.h"
#include "support/fits_writer.h"
#include "support/scratch_folder.h"

namespace vellumar {
namespace {

using namespace std::chrono_literals;
using testing::ScratchFolder;

class SolveFailures : public ::testing::Test {
 protected:
  // A 1200 x 900 field of invented stars, 15 arc seconds a pixel: Debian's
  // Tycho-2 index files know patterns of its size, but none of its stars,
  // so a blind solve searches the whole sky until it is stopped.
  PlateSolveRequest inventedField() {
    synthetic::FieldOptions options;
    options.width = 1200;
    options.height = 900;
    options.pixelScale = 15.0;
    options.withoutSolution = true;
    const auto field = synthetic::generateField(options, folder.file("invented"));
    PlateSolveRequest request = requestFor(field.wcs, 1200, 900);
    return request;
  }

  PlateSolveRequest requestFor(const std::filesystem::path& image, int width, int height) {
    PlateSolveRequest request;
    request.programFolder = folder.file("program");
    request.imageFile = image;
    request.layout.hdu = 1;
    request.layout.planes = 1;
    request.layout.width = width;
    request.layout.height = height;
    request.identities = {*fileIdentity(image)};
    request.form = "plane 1";
    request.searchPath = testing::machinePath();
    return request;
  }

  ScratchFolder folder;
};

TEST_F(SolveFailures, FoundBeforeAnythingRunsWithWhatToDo) {
  std::filesystem::create_directories(folder.file("empty"));
  // An index of patterns 2' to 4' across, too small for a 1200 x 900
  // image at 20" a pixel (its patterns 27' to 550' across).
  synthetic::FieldOptions small;
  small.width = 400;
  small.height = 300;
  small.pixelScale = 1.0;
  small.counts = {.solar = 40};
  const auto smallField = testing::makeSolvingField(small, folder.file("small"));
  testing::FitsImage flat;
  flat.bitpix = -32;
  flat.width = 1200;
  flat.height = 900;
  flat.stored.assign(1200 * 900, 100.0);
  testing::writeFits(folder.file("sky.fit"), flat);
  struct Case {
    const char* name;
    std::string searchPath;
    std::filesystem::path indexFolder;
    std::optional<ScaleHint> scale;
    SolveFailure failure;
    std::string message;
  };
  const std::string indexes = smallField.indexFolder.string();
  const Case cases[] = {
      {"no solve-field on the PATH", "/usr/local/nothing:" + folder.path().string(), {}, {},
       SolveFailure::programMissing,
       "Plate solving needs astrometry.net, which is not installed: no solve-field was found on the PATH.\n"
       "Install the Debian packages astrometry.net and astrometry-data-tycho2 (sudo apt install astrometry.net "
       "astrometry-data-tycho2)."},
      {"no index files", testing::machinePath(), folder.file("empty"), {}, SolveFailure::noIndexFiles,
       "No astrometry.net index files were found in " + folder.file("empty").string() +
           ".\nInstall the Debian package astrometry-data-tycho2, or name a folder of index files as "
           "astrometryIndexFolder in the settings file."},
      {"no index for the scale", testing::machinePath(), smallField.indexFolder, ScaleHint{18, 22, "typed"},
       SolveFailure::noIndexForScale,
       "None of the index files in " + indexes +
           " suits this image: at 18.00 to 22.00\u2033 a pixel its star patterns are 27.0\u2032 to 550.0\u2032 "
           "across, the index files know patterns of 2.0\u2032 to 4.0\u2032.\nInstall the index files for this "
           "field size, or check the pixel scale."},
  };
  for (const Case& c : cases) {
    PlateSolveRequest request = requestFor(folder.file("sky.fit"), 1200, 900);
    request.searchPath = c.searchPath;
    request.indexFolder = c.indexFolder;
    request.hints.scale = c.scale;
    const auto start = std::chrono::steady_clock::now();
    const PlateSolveResult result = solvePlate(request, {});
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << c.name;
    EXPECT_FALSE(result.solved()) << c.name;
    EXPECT_EQ(result.outcome.failure, c.failure) << c.name;
    EXPECT_EQ(result.outcome.message, c.message) << c.name;
    // The run's folder is gone, nothing was kept.
    EXPECT_TRUE(std::filesystem::is_empty(folder.file("program/plate-solve"))) << c.name;
    EXPECT_FALSE(std::filesystem::exists(folder.file("program/plate-solutions"))) << c.name;
  }
}

TEST_F(SolveFailures, AnImageWithoutStarsSaysSo) {
  testing::writeStarlessSky(folder.file("sky.fit"), 800, 600, 3);
  const PlateSolveResult result = solvePlate(requestFor(folder.file("sky.fit"), 800, 600), {});
  EXPECT_EQ(result.outcome.failure, SolveFailure::noStars);
  EXPECT_GE(result.outcome.starsFound, 0);
  EXPECT_EQ(result.outcome.message, "Too few stars were found in the image to solve it: astrometry.net found " +
                                        std::to_string(result.outcome.starsFound) + " (at least 10 are needed).");
}

TEST_F(SolveFailures, TheTimeBoundEndsTheSolveWithItsMessage) {
  PlateSolveRequest request = inventedField();
  request.timeBound = 2s;
  const auto start = std::chrono::steady_clock::now();
  const PlateSolveResult result = solvePlate(request, {});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(result.outcome.failure, SolveFailure::timeBound);
  EXPECT_EQ(result.outcome.message,
            "The plate solve found no solution within 2 seconds (solveSeconds in the settings file sets the "
            "limit).");
  EXPECT_GE(took, 2s);
  EXPECT_LT(took, 3500ms);
  EXPECT_TRUE(testing::groupsNaming(folder.path().string()).empty());
}

TEST_F(SolveFailures, CancelEndsSolveFieldAndAllItsChildrenWithinASecond) {
  PlateSolveRequest request = inventedField();
  std::set<pid_t> groups;
  std::chrono::steady_clock::time_point matching{}, asked{};
  SolveControl control;
  control.progress = [&](const std::string& stage) {
    if (stage == "Matching the stars against the index files") matching = std::chrono::steady_clock::now();
  };
  control.cancelRequested = [&] {
    if (matching == std::chrono::steady_clock::time_point{} ||
        std::chrono::steady_clock::now() - matching < 500ms)
      return false;
    if (asked == std::chrono::steady_clock::time_point{}) {
      // astrometry-engine is at work, started by solve-field.
      groups = testing::groupsNaming(folder.path().string());
      asked = std::chrono::steady_clock::now();
    }
    return true;
  };
  const PlateSolveResult result = solvePlate(request, control);
  const auto stopped = std::chrono::steady_clock::now();
  ASSERT_NE(asked, std::chrono::steady_clock::time_point{}) << "the solve ended before it could be cancelled";
  EXPECT_EQ(result.outcome.failure, SolveFailure::cancelled);
  EXPECT_EQ(result.outcome.message, "The plate solve was cancelled.");
  EXPECT_LT(stopped - asked, 1s);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_FALSE(processGroupRunning(*groups.begin()));
  EXPECT_TRUE(testing::groupsNaming(folder.path().string()).empty());
  EXPECT_TRUE(std::filesystem::is_empty(folder.file("program/plate-solve")));
}

}  // namespace
}  // namespace vellumar
