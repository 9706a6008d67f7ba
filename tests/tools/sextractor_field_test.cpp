// SExtractor finds the solar stars of a synthetic field as clean point
// sources (CLASS_STAR above 0.8, no flags) at the positions of the star
// list, with fluxes in the ratio of the true factors.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "field_fixture.h"
#include "fits_reading.h"
#include "support/process_run.h"
#include "support/scratch_folder.h"

namespace vellumar::testing {
namespace {

using synthetic::FieldOptions;
using synthetic::StarKind;

struct Detection {
  double x, y, flux, magError, classStar;
  int flags;
};

// Runs SExtractor on the image with a configuration of its own (dual-image
// mode when a measurement image is given) and reads its ASCII catalogue.
std::vector<Detection> extract(const ScratchFolder& scratch, const std::filesystem::path& detection,
                               const std::filesystem::path& measurement, const std::string& pixelScale,
                               double seeing) {
  writeFile(scratch.file("test.param"), "X_IMAGE\nY_IMAGE\nFLUX_AUTO\nMAGERR_AUTO\nCLASS_STAR\nFLAGS\n");
  const std::string catalogue = scratch.file("test.cat").string();
  std::vector<std::string> texts = {"/usr/bin/source-extractor",
                                    detection.string() + "," + measurement.string(),
                                    "-c",
                                    "/usr/share/source-extractor/default.sex",
                                    "-CATALOG_NAME",
                                    catalogue,
                                    "-CATALOG_TYPE",
                                    "ASCII",
                                    "-PARAMETERS_NAME",
                                    scratch.file("test.param").string(),
                                    "-FILTER",
                                    "N",
                                    "-STARNNW_NAME",
                                    "/usr/share/source-extractor/default.nnw",
                                    "-SEEING_FWHM",
                                    std::to_string(seeing),
                                    "-PIXEL_SCALE",
                                    pixelScale,
                                    "-SATUR_LEVEL",
                                    "60000",
                                    "-VERBOSE_TYPE",
                                    "QUIET",
                                    "-CHECKIMAGE_TYPE",
                                    "NONE"};
  const RunResult run = runProgram(texts);
  EXPECT_EQ(run.status, 0) << run.output;
  std::vector<Detection> detections;
  std::istringstream lines(readFile(catalogue));
  for (std::string line; std::getline(lines, line);) {
    Detection d{};
    std::istringstream fields(line);
    if (fields >> d.x >> d.y >> d.flux >> d.magError >> d.classStar >> d.flags) detections.push_back(d);
  }
  return detections;
}

const Detection* nearest(const std::vector<Detection>& list, double x, double y) {
  const Detection* best = nullptr;
  double bestDistance = 1.5;
  for (const Detection& d : list) {
    const double distance = std::hypot(d.x - x, d.y - y);
    if (distance < bestDistance) bestDistance = distance, best = &d;
  }
  return best;
}

// The seeing as SExtractor is told it: in arc seconds with the pixel scale
// from the measurement image's plate solution, or in pixels with a pixel
// scale of 1 (the program's own configuration).
struct SeeingCase {
  const char* name;
  const char* pixelScale;
  bool inPixels;
};
void PrintTo(const SeeingCase& c, std::ostream* out) { *out << c.name; }

class SExtractorOnSyntheticField : public ::testing::TestWithParam<SeeingCase> {};

TEST_P(SExtractorOnSyntheticField, FindsTheSolarStarsAsCleanPointSources) {
  ScratchFolder scratch;
  FieldOptions o = smallField();
  o.width = 800;
  o.height = 600;
  o.counts = {.solar = 60, .border = 5, .offImage = 5, .offColour = 10, .offMagnitude = 10};
  const auto field = synthetic::generateField(o, scratch.path());
  const double seeing = GetParam().inPixels ? o.fwhm : o.fwhm * o.pixelScale;
  const auto red = extract(scratch, field.wcs, field.red, GetParam().pixelScale, seeing);
  const auto blue = extract(scratch, field.wcs, field.blue, GetParam().pixelScale, seeing);
  ASSERT_FALSE(red.empty());

  int solar = 0, clean = 0, paired = 0;
  double sumBlue = 0;
  for (const auto& star : field.stars) {
    if (star.kind != StarKind::Solar) continue;
    ++solar;
    // SExtractor's positions are FITS pixels, first pixel 1.
    const Detection* r = nearest(red, star.rgbX + 1, star.rgbY + 1);
    const Detection* b = nearest(blue, star.rgbX + 1, star.rgbY + 1);
    if (!r || !b) continue;
    // The program's strict criteria.
    if (r->classStar > 0.8 && r->flags == 0 && r->magError < 0.05) ++clean;
    sumBlue += r->flux / b->flux, ++paired;
  }
  EXPECT_GE(clean, solar * 9 / 10) << clean << " of " << solar;
  ASSERT_GE(paired, solar * 9 / 10);
  EXPECT_NEAR(sumBlue / paired, o.trueBlue, 0.02 * o.trueBlue);
}

INSTANTIATE_TEST_SUITE_P(EachSeeing, SExtractorOnSyntheticField,
                         ::testing::Values(SeeingCase{"ArcSecondsFromThePlateSolution", "0", false},
                                           SeeingCase{"PixelsAtScaleOne", "1", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumar::testing
