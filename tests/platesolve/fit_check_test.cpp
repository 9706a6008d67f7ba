// The fit check of a plate solution against the images: on every correct
// field of the regression snapshots (each pixel format and image form, as
// the program loads it) it says "fits"; mirrored data with the flip off say
// "mirrored"; a solution of another field or scale says so; a few
// milliseconds on 24 megapixels.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "core/calibration_state.h"
#include "core/headless_ui.h"
#include "fits/pixel_format.h"
#include "fits/pixel_loading.h"
#include "platesolve/fit_check.h"
#include "run/calibration_steps.h"
#include "selection/image_selection.h"
#include "support/scratch_folder.h"
#include "synthetic_sky/command_line.h"

namespace vellumar {
namespace {

using testing::ScratchFolder;

// Where each star is drawn in the colour images (`rgb`) or in the
// plate-solved image (array positions from 0).
std::vector<PlacedStar> placed(const std::vector<synthetic::SyntheticStar>& stars, bool rgb) {
  std::vector<PlacedStar> out;
  for (const auto& s : stars)
    out.push_back({rgb ? s.rgbX : s.wcsX - 1.0, rgb ? s.rgbY : s.wcsY - 1.0, static_cast<float>(s.vMag)});
  return out;
}

// A generated field with the generator's command-line options, and its red
// channel as the program loads it (chosen in the four fields, loaded by the
// run's own step).
struct LoadedField {
  synthetic::SyntheticField field;
  int width = 0, height = 0;
  CalibrationState state;
};

void load(LoadedField& f, const std::vector<std::string>& options, const std::filesystem::path& folder,
          const std::string& red, const std::string& wcs) {
  std::vector<std::string> arguments = {"--out", (folder / "fields").string()};
  arguments.insert(arguments.end(), options.begin(), options.end());
  const synthetic::CommandLine line = synthetic::parseCommandLine(arguments);
  f.field = synthetic::generateField(line.options, line.folder);
  f.width = line.options.width;
  f.height = line.options.height;
  f.state.folders.programFolder = folder;
  HeadlessUi ui;
  const auto file = [&](const std::string& which) { return (folder / "fields" / ("field_" + which)).string(); };
  ASSERT_TRUE(loadRedImage(f.state.images, f.state.plate, f.state.solving, f.state.settings, ui, file(red)));
  if (red.find("_rgb") == std::string::npos) {
    const std::string ext = red.substr(red.find('.'));
    ASSERT_TRUE(loadGreenImage(f.state.images, ui, file("green" + ext)));
    ASSERT_TRUE(loadBlueImage(f.state.images, ui, file("blue" + ext)));
  }
  ASSERT_TRUE(loadWcsImage(f.state.images, f.state.plate, f.state.solving, ui, file(wcs)));
  if (f.state.images.fileType == formatFloat32 && isPixInsight(f.state.images, ui)) {
    ASSERT_TRUE(copyTimes40k(f.state.folders, f.state.images, ui));
  }
  ASSERT_TRUE(loadChannelPixels(f.state.reuse, f.state.pixels, f.state.folders, f.state.measuring,
                                f.state.images, ui))
      << (ui.messages().empty() ? "" : ui.messages().back());
}

struct SnapshotField {
  const char* name;
  std::vector<std::string> options;
  std::string red = "red.fit";
  std::string wcs = "wcs.fit";
};

void PrintTo(const SnapshotField& field, std::ostream* out) { *out << field.name; }

class FitsEverySnapshotField : public ::testing::TestWithParam<SnapshotField> {};

TEST_P(FitsEverySnapshotField, AsTheProgramLoadsIt) {
  const SnapshotField& c = GetParam();
  ScratchFolder folder;
  LoadedField f;
  load(f, c.options, folder.path(), c.red, c.wcs);
  if (::testing::Test::HasFatalFailure()) return;
  // The positions a correct solution gives, also as the whole pixels the
  // program keeps and with the half-pixel offset of FITS positions.
  for (double offset : {0.0, 0.5}) {
    std::vector<PlacedStar> stars = placed(f.field.stars, true);
    for (PlacedStar& s : stars) s.x = std::trunc(s.x + offset), s.y = std::trunc(s.y + offset);
    const FitCheck check = checkSolutionFit(f.state.pixels.imageData[redIndex], f.width, f.height, stars);
    EXPECT_EQ(check.verdict, SolutionFit::fits)
        << fitCountText(check) << " mirrored " << check.onStarsMirrored << " chance " << check.chance;
    EXPECT_EQ(check.tested, fitCheckStars) << f.state.pixels.imageData[redIndex].size() << " " << f.width << "x" << f.height;
    EXPECT_EQ(fitWarningText(check), "");
  }
}

// The fields of scripts/json-snapshots.sh, with the generator options and
// the files it chooses.
INSTANTIATE_TEST_SUITE_P(
    Snapshots, FitsEverySnapshotField,
    ::testing::Values(
        SnapshotField{"plain", {}}, SnapshotField{"u16b", {"--format", "u16-32767"}},
        SnapshotField{"s16", {"--format", "s16"}}, SnapshotField{"i32", {"--format", "i32"}},
        SnapshotField{"f32", {"--format", "f32"}}, SnapshotField{"pix", {"--format", "pixinsight"}},
        SnapshotField{"cd", {"--plate", "cd"}}, SnapshotField{"mirrored_flipped", {"--mirror"}},
        SnapshotField{"rotated", {"--rotation", "30", "--east-right"}},
        SnapshotField{"unsolved", {"--unsolved-colours"}}, SnapshotField{"scatter", {"--scatter", "0.05", "--seed", "7"}},
        SnapshotField{"clipped", {"--ref-flux", "100000", "--seed", "5"}},
        SnapshotField{"allclip", {"--ref-flux", "100000", "--clip", "9000", "--seed", "5"}},
        SnapshotField{"wide", {"--fwhm", "7"}},
        SnapshotField{"outliers",
                      {"--scatter", "0.03", "--outliers", "5", "--ref-flux", "3000", "--noise", "10", "--seed", "5"}},
        SnapshotField{"cube", {"--cube"}, "rgb.fit"},
        SnapshotField{"solution", {"--solution-only", "sized"}, "red.fit", "solution.wcs"},
        SnapshotField{"unsized", {"--solution-only", "unsized"}, "red.fit", "solution.wcs"},
        SnapshotField{"pc", {"--plate", "pc", "--rotation", "20"}},
        SnapshotField{"cdeltonly", {"--plate", "cdelt-only"}}, SnapshotField{"sip", {"--plate", "cd", "--sip", "30"}},
        SnapshotField{"sin", {"--projection", "SIN"}}, SnapshotField{"zea", {"--projection", "ZEA"}},
        SnapshotField{"galactic", {"--frame", "galactic"}}, SnapshotField{"b1950", {"--frame", "b1950"}},
        SnapshotField{"offcentre", {"--crpix1", "-800", "--crpix2", "2500"}},
        SnapshotField{"u8", {"--format", "u8", "--gain", "0.0093"}},
        SnapshotField{"s16scaled", {"--format", "s16-scaled"}}, SnapshotField{"u32", {"--format", "u32"}},
        SnapshotField{"i64", {"--format", "i64"}}, SnapshotField{"f64", {"--format", "f64"}},
        SnapshotField{"f32n", {"--format", "f32-normalised"}}, SnapshotField{"f64n", {"--format", "f64-normalised"}},
        SnapshotField{"extension", {"--layout", "extension"}, "red.fit"},
        SnapshotField{"compressed", {"--layout", "compressed"}, "red.fits.fz", "wcs.fits.fz"},
        SnapshotField{"picd", {"--format", "pixinsight", "--plate", "cd", "--cube"}, "rgb.fit"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FitCheck, SaysWhichWayASolutionIsWrong) {
  ScratchFolder folder;
  LoadedField mirrored;
  load(mirrored, {"--mirror"}, folder.path(), "red.fit", "wcs.fit");
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  const int w = mirrored.width, h = mirrored.height;
  const PixelArray& red = mirrored.state.pixels.imageData[redIndex];

  // The flip off: placed through the plate-solved image's solution, on the
  // colour images whose rows are stored the other way round.
  const FitCheck flipOff = checkSolutionFit(red, w, h, placed(mirrored.field.stars, false));
  EXPECT_EQ(flipOff.verdict, SolutionFit::mirrored);
  EXPECT_EQ(fitWarningText(flipOff),
            "Only " + std::to_string(flipOff.onStars) + " of 40 bright catalogue stars lie on stars of the image, " +
                std::to_string(flipOff.onStarsMirrored) +
                " with the rows mirrored: the images are mirrored against the plate solution.\nTry Flip The RGB "
                "Data Vertically.");
  EXPECT_LT(flipOff.onStars, 10);
  EXPECT_GT(flipOff.onStarsMirrored, 30);

  // Another field's solution (other stars), and this field's at a scale 3 %
  // off (the stars drift off towards the edges).
  ScratchFolder other;
  synthetic::FieldOptions otherOptions;
  otherOptions.seed = 11;
  const auto otherField = synthetic::generateField(otherOptions, other.path());
  const FitCheck another = checkSolutionFit(red, w, h, placed(otherField.stars, true));
  EXPECT_EQ(another.verdict, SolutionFit::otherField);
  EXPECT_EQ(fitWarningText(another),
            "Only " + std::to_string(another.onStars) +
                " of 40 bright catalogue stars lie on stars of the image: the plate solution seems to be of another "
                "field, or of an image of another size or scale.\nCheck the WCS File, or solve the plate here "
                "(File \u2192 Solve Plate\u2026).");
  std::vector<PlacedStar> scaled = placed(mirrored.field.stars, true);
  for (PlacedStar& s : scaled) s.x = (s.x - w / 2.0) * 1.03 + w / 2.0, s.y = (s.y - h / 2.0) * 1.03 + h / 2.0;
  EXPECT_EQ(checkSolutionFit(red, w, h, scaled).verdict, SolutionFit::otherField);

  // Too few stars to tell, and an image the check cannot read.
  std::vector<PlacedStar> few = placed(mirrored.field.stars, true);
  few.resize(5);
  EXPECT_EQ(checkSolutionFit(red, w, h, few).verdict, SolutionFit::undecided);
  EXPECT_EQ(checkSolutionFit(red, w, h + 10, placed(mirrored.field.stars, true)).tested, 0);
  EXPECT_EQ(fitCountText(checkSolutionFit(red, w, h + 10, {})), "");
}

TEST(FitCheck, AFieldSoCrowdedThatChanceHitsStarsIsUndecidedNotWrong) {
  // Stars every 6 pixels: any position lies on one.
  const int w = 300, h = 240;
  std::vector<int32_t> values(static_cast<size_t>(w) * h, 1000);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int dx = x % 6 - 3, dy = y % 6 - 3;
      values[static_cast<size_t>(y) * w + x] += static_cast<int32_t>(5000 * std::exp(-(dx * dx + dy * dy) / 2.0));
    }
  PixelArray pixels;
  pixels = values;
  std::vector<PlacedStar> stars;
  for (int k = 0; k < 40; ++k) stars.push_back({20.0 + 6.1 * k, 20.0 + 5.3 * k, 10.0f});
  const FitCheck check = checkSolutionFit(pixels, w, h, stars);
  EXPECT_GE(check.chance, 0.5);
  EXPECT_NE(check.verdict, SolutionFit::otherField);
  EXPECT_NE(check.verdict, SolutionFit::mirrored);
}

TEST(FitCheck, TakesMillisecondsOnTwentyFourMegapixels) {
  ScratchFolder folder;
  synthetic::FieldOptions options = synthetic::benchmarkField();
  const auto field = synthetic::generateField(options, folder.path());
  CalibrationState state;
  HeadlessUi ui;
  state.folders.programFolder = folder.path();
  ASSERT_TRUE(loadRedImage(state.images, state.plate, state.solving, state.settings, ui, field.red.string()));
  ASSERT_TRUE(loadGreenImage(state.images, ui, field.green.string()));
  ASSERT_TRUE(loadBlueImage(state.images, ui, field.blue.string()));
  ASSERT_TRUE(loadWcsImage(state.images, state.plate, state.solving, ui, field.wcs.string()));
  ASSERT_TRUE(loadChannelPixels(state.reuse, state.pixels, state.folders, state.measuring, state.images, ui));
  const std::vector<PlacedStar> stars = placed(field.stars, true);
  const auto start = std::chrono::steady_clock::now();
  const FitCheck check = checkSolutionFit(state.pixels.imageData[redIndex], 6000, 4000, stars);
  const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
  EXPECT_EQ(check.verdict, SolutionFit::fits);
  EXPECT_LT(took.count(), 100.0);
  std::cout << "fit check of " << stars.size() << " stars on 6000 x 4000: " << took.count() << " ms\n";
}

}  // namespace
}  // namespace vellumar
