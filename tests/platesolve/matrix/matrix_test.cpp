// Every combination the plate solving must handle, each solved with hints
// and blind from an index of the field's own stars: the solution places the
// generator's stars within 0.3 pixels RMS, and a calibration with it
// (vellumar-cli, Classic, against the field's catalogue answer on loopback)
// gives factors within 0.5 % of those with the generator's own solution.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "cli/cli_harness.h"
#include "platesolve/plate_solve.h"
#include "solve_fixture.h"
#include "support/scratch_folder.h"

namespace vellumar {
namespace {

struct MatrixCase {
  int width, height;
  double scale, rotation;
  bool eastRight;
  double sip;
  bool hinted;
};

std::string caseName(const MatrixCase& c) {
  char text[128];
  std::snprintf(text, sizeof text, "%dx%d_%gas_rot%g_%s_sip%g_%s", c.width, c.height, c.scale, c.rotation,
                c.eastRight ? "mirrored" : "normal", c.sip, c.hinted ? "hinted" : "blind");
  std::string name = text;
  for (char& ch : name)
    if (ch == '.') ch = '_';
  return name;
}

void PrintTo(const MatrixCase& c, std::ostream* out) { *out << caseName(c); }

struct Factors {
  double green = 0, blue = 0;
  int stars = 0;
};

// The factors vellumar-cli calibrates the field's colour images to with the
// plate solution `wcs`.
Factors calibratedFactors(const testing::SolvingField& f, const std::filesystem::path& program,
                          const std::filesystem::path& wcs) {
  const testing::CliResult run = testing::runCli(
      {"--folder", program.string(), "--red", f.field.red.string(), "--green", f.field.green.string(),
       "--blue", f.field.blue.string(), "--wcs", wcs.string(), "--calibrate", "--json"});
  EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
  return {testing::jsonNumber(run.output, "greenFactor"), testing::jsonNumber(run.output, "blueFactor"),
          static_cast<int>(testing::jsonNumber(run.output, "starsUsedCount"))};
}

class SolvingMatrix : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(SolvingMatrix, PlacesTheStarsWithinAThirdOfAPixel) {
  const MatrixCase& c = GetParam();
  testing::ScratchFolder folder;
  const testing::SolvingField f = testing::makeSolvingField(
      testing::solvingFieldOptions(c.width, c.height, c.scale, c.rotation, c.eastRight, c.sip),
      folder.path());
  PlateSolveRequest request;
  request.programFolder = folder.file("program");
  request.imageFile = f.field.wcs;
  request.layout = {.known = true, .hdu = 1, .planes = 1, .plane = 1, .width = c.width, .height = c.height};
  request.identities = {*fileIdentity(f.field.wcs)};
  request.form = "plane 1";
  request.indexFolder = f.indexFolder;
  request.searchPath = testing::machinePath();
  if (c.hinted) {
    request.hints.position = PositionHint{f.field.middleRa, f.field.middleDec, 1.0, "typed"};
    request.hints.scale = ScaleHint{c.scale * 0.9, c.scale * 1.1, "typed"};
  }
  const PlateSolveResult result = solvePlate(request, {});
  ASSERT_TRUE(result.solved()) << result.outcome.message;
  const testing::Placement placement = testing::solutionPlacement(result.solution, f.field.stars, false);
  EXPECT_LT(placement.rms, 0.3) << "worst " << placement.worst;

  testing::ScratchFolder program;
  const testing::CatalogueServerProcess server(f.field.answer, program.file("requests.log"));
  testing::writeMirrorSettings(program.path(), server.mirrorAddress());
  const Factors truth = calibratedFactors(f, program.path(), f.field.truth);
  const Factors solved = calibratedFactors(f, program.path(), result.solution);
  const double greenOff = solved.green / truth.green - 1, blueOff = solved.blue / truth.blue - 1;
  EXPECT_LE(std::abs(greenOff), 0.005) << solved.green << " against " << truth.green;
  EXPECT_LE(std::abs(blueOff), 0.005) << solved.blue << " against " << truth.blue;
  std::printf(
      "matrix %-48s stars %5d  RMS %.4f px  worst %.4f px  solve %6.2f s  factors %.3f %.3f (%+.2f%% "
      "%+.2f%%, "
      "%d stars; truth %d)\n",
      caseName(c).c_str(), placement.stars, placement.rms, placement.worst,
      result.outcome.solveTime.count() / 1000.0, solved.green, solved.blue, 100 * greenOff, 100 * blueOff,
      solved.stars, truth.stars);
}

std::vector<MatrixCase> matrixCases() {
  std::vector<MatrixCase> cases;
  const std::pair<int, int> sizes[] = {{1200, 900}, {6000, 4000}};
  // Rotation, parity and distortion in four combinations per size and scale.
  const struct {
    double rotation;
    bool eastRight;
    double sip;
  } forms[] = {{0, false, 0}, {37, false, 20}, {180, true, 0}, {37, true, 20}};
  for (auto [w, h] : sizes)
    for (double scale : {0.5, 1.5, 5.0})
      for (const auto& form : forms)
        for (bool hinted : {true, false})
          cases.push_back({w, h, scale, form.rotation, form.eastRight, form.sip, hinted});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Fields, SolvingMatrix, ::testing::ValuesIn(matrixCases()),
                         [](const auto& info) { return caseName(info.param); });

}  // namespace
}  // namespace vellumar
