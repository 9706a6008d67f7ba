// Solving generated fields with solve-field and an index of their own
// stars: the solution places the generator's stars within 0.3 pixels RMS,
// whether the image is solved as the chosen file or as the sum of the colour
// channels (then in the colour images' own frame, mirrored or not); the
// cache keeps it; the user's images are only read. Also a field of real
// Tycho-2 stars solved blind and with its header's hints against Debian's
// Tycho-2 index files.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "platesolve/plate_solve.h"
#include "platesolve/solution_cache.h"
#include "platesolve/solve_hints.h"
#include "solve_fixture.h"
#include "support/fits_writer.h"
#include "support/scratch_folder.h"

namespace vellumar {
namespace {

using testing::ScratchFolder;

PlateSolveRequest fileRequest(const testing::SolvingField& f, const std::filesystem::path& program) {
  PlateSolveRequest request;
  request.programFolder = program;
  request.imageFile = f.field.wcs;
  request.layout.hdu = 1;
  request.layout.planes = 1;
  request.layout.width = f.options.width;
  request.layout.height = f.options.height;
  request.identities = {*fileIdentity(f.field.wcs)};
  request.form = "plane 1";
  request.indexFolder = f.indexFolder;
  request.searchPath = testing::machinePath();
  return request;
}

struct FieldCase {
  const char* name;
  int width, height;
  double scale, rotation;
  bool eastRight;  // the mirrored parity: right ascension grows to the right
  double sip;      // SIP corner shift, pixels
  bool mirrorRgb;  // the colour images stored with their rows reversed
  bool hinted;     // position and scale given; else blind
  bool channels;   // the sum of the colour channels; else the plate-solved image's file
};

class SolvesGeneratedFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(SolvesGeneratedFields, PlacingTheStarsWithinAThirdOfAPixel) {
  const FieldCase& c = GetParam();
  ScratchFolder folder;
  synthetic::FieldOptions options =
      testing::solvingFieldOptions(c.width, c.height, c.scale, c.rotation, c.eastRight, c.sip);
  options.mirrorRgb = c.mirrorRgb;
  const testing::SolvingField f = testing::makeSolvingField(options, folder.path());

  PlateSolveRequest request = fileRequest(f, folder.file("program"));
  PixelArray red, green, blue;
  if (c.channels) {
    red = testing::loadedChannel(f.field.red);
    green = testing::loadedChannel(f.field.green);
    blue = testing::loadedChannel(f.field.blue);
    request.channels = {&red, &green, &blue};
    request.width = c.width;
    request.height = c.height;
    request.imageFile.clear();
    request.identities = {*fileIdentity(f.field.red), *fileIdentity(f.field.green),
                          *fileIdentity(f.field.blue)};
    request.form = "sum";
  }
  if (c.hinted) {
    request.hints.position = PositionHint{f.field.middleRa, f.field.middleDec, 1.0, "typed"};
    request.hints.scale = parseScaleText(std::to_string(c.scale));
  }
  std::vector<std::string> stages;
  SolveControl control;
  control.progress = [&](const std::string& s) { stages.push_back(s); };
  const PlateSolveResult result = solvePlate(request, control);
  ASSERT_TRUE(result.solved()) << result.outcome.message;
  EXPECT_FALSE(result.fromCache);
  EXPECT_EQ(result.outcome.stages, stages);
  EXPECT_GE(result.outcome.starsFound, 50);
  EXPECT_NE(result.outcome.indexUsed.find("index-"), std::string::npos);

  const testing::Placement placement = testing::solutionPlacement(result.solution, f.field.stars, c.channels);
  EXPECT_GT(placement.stars, 100);
  EXPECT_LT(placement.rms, 0.3) << "worst " << placement.worst;
  std::cout << c.name << ": " << placement.stars << " stars, RMS " << placement.rms << " px, worst "
            << placement.worst << " px, solve " << result.outcome.solveTime.count() << " ms\n";
}

INSTANTIATE_TEST_SUITE_P(Fields, SolvesGeneratedFields,
                         ::testing::Values(FieldCase{"small_1_5arcsec_37deg_sip_hinted_file", 1200, 900, 1.5,
                                                     37, false, 15, false, true, false},
                                           FieldCase{
                                               "small_5arcsec_180deg_east_right_mirrored_blind_channels",
                                               1200, 900, 5.0, 180, true, 0, true, false, true},
                                           FieldCase{"large_0_5arcsec_hinted_channels", 6000, 4000, 0.5, 0,
                                                     false, 0, false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SolutionCache, TheSameImageIsSolvedOnceAndAChangedOneAgain) {
  ScratchFolder folder;
  synthetic::FieldOptions options;
  options.width = 1200;
  options.height = 900;
  options.pixelScale = 1.5;
  const testing::SolvingField f = testing::makeSolvingField(options, folder.path());
  const std::string imageBytes = testing::readFile(f.field.wcs);
  const auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(f.field.wcs.parent_path()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = listing();

  const PlateSolveRequest request = fileRequest(f, folder.file("program"));
  const PlateSolveResult first = solvePlate(request, {});
  ASSERT_TRUE(first.solved()) << first.outcome.message;
  EXPECT_FALSE(first.fromCache);
  EXPECT_EQ(first.solution.parent_path(), folder.file("program/plate-solutions"));
  // The user's image and its folder exactly as they were; the run's folder gone.
  EXPECT_EQ(testing::readFile(f.field.wcs), imageBytes);
  EXPECT_EQ(listing(), before);
  EXPECT_TRUE(std::filesystem::is_empty(folder.file("program/plate-solve")));

  std::vector<std::string> stages;
  const auto start = std::chrono::steady_clock::now();
  SolveControl control;
  control.progress = [&](const std::string& s) { stages.push_back(s); };
  const PlateSolveResult second = solvePlate(request, control);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_TRUE(second.fromCache);
  EXPECT_EQ(second.solution, first.solution);
  EXPECT_EQ(stages, std::vector<std::string>{"Found a plate solution made before"});

  // A kept file that is not whole is not taken: the image is solved again.
  const std::string kept = testing::readFile(first.solution);
  testing::writeFile(first.solution, kept.substr(0, 2880));
  const PlateSolveResult again = solvePlate(request, {});
  EXPECT_FALSE(again.fromCache);
  ASSERT_TRUE(again.solved());
  EXPECT_EQ(testing::readFile(again.solution).size(), kept.size());

  // The image saved again (another identity) is another key.
  PlateSolveRequest touched = request;
  std::filesystem::last_write_time(f.field.wcs,
                                   std::filesystem::last_write_time(f.field.wcs) + std::chrono::seconds(5));
  touched.identities = {*fileIdentity(f.field.wcs)};
  EXPECT_NE(solutionKey(touched.identities, touched.form), solutionKey(request.identities, request.form));
  EXPECT_FALSE(findCachedSolution(folder.file("program/plate-solutions"),
                                  solutionKey(touched.identities, touched.form)));

  // Save Plate Solution... writes the kept solution where the user asks.
  saveSolutionCopy(again.solution, folder.file("mine.wcs"));
  EXPECT_EQ(testing::readFile(folder.file("mine.wcs")), testing::readFile(again.solution));
}

TEST(RealStars, AFieldOfTycho2StarsIsSolvedWithDebiansIndexFilesBlindAndFromItsHeadersHints) {
  // 5 x 3.75 degrees around the Pleiades, the stars of Debian's Tycho-2
  // index file at their real positions; the header says where the camera
  // pointed and its optics, as a capture program writes them.
  ScratchFolder folder;
  synthetic::FieldOptions options;
  options.width = 1200;
  options.height = 900;
  options.pixelScale = 15.0;
  options.centreRa = 56.75;
  options.centreDec = 24.12;
  options.rotation = 20.0;
  options.format = synthetic::PixelFormat::Float32;
  options.referenceMag = 12.0;
  options.referenceRedFlux = 20000.0;
  options.withoutSolution = true;
  options.headerHints = true;
  const double radius = std::hypot(1200.0, 900.0) / 2.0 * 15.0 / 3600.0 * 1.2;
  options.listedStars = synthetic::readIndexStars(testing::tycho2StarIndex, 56.75, 24.12, radius);
  ASSERT_GT(options.listedStars.size(), 100u);
  const auto field = synthetic::generateField(options, folder.file("field"));

  for (bool hinted : {false, true}) {
    PlateSolveRequest request;
    request.programFolder = folder.file(hinted ? "hinted" : "blind");
    request.imageFile = field.wcs;
    request.layout = {.known = true, .hdu = 1, .planes = 1, .plane = 1, .width = 1200, .height = 900};
    request.identities = {*fileIdentity(field.wcs)};
    request.form = "plane 1";
    request.searchPath = testing::machinePath();
    if (hinted) {
      request.hints = readSolveHints(testing::readImageCards(field.wcs));
      ASSERT_TRUE(request.hints.position && request.hints.scale) << hintsText(request.hints);
      EXPECT_NEAR(request.hints.position->ra, field.middleRa, 0.001);
      EXPECT_NEAR(request.hints.scale->low, 13.5, 1e-6);
    }
    const PlateSolveResult result = solvePlate(request, {});
    ASSERT_TRUE(result.solved()) << result.outcome.message;
    EXPECT_NE(result.outcome.indexUsed.find("tycho2"), std::string::npos);
    const testing::Placement placement = testing::solutionPlacement(result.solution, field.stars, false);
    EXPECT_GT(placement.stars, 100);
    EXPECT_LT(placement.rms, 0.3) << "worst " << placement.worst;
    std::printf("tycho2 %-6s stars %4d  RMS %.4f px  worst %.4f px  solve %5.2f s  %s\n",
                hinted ? "hinted" : "blind", placement.stars, placement.rms, placement.worst,
                result.outcome.solveTime.count() / 1000.0, result.outcome.indexUsed.c_str());
  }
}

}  // namespace
}  // namespace vellumar
