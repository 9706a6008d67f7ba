// The fluxes in the images: solar stars show the true factors (red ÷ green
// and red ÷ blue) in every pixel format, off-colour stars do not, and the
// default field can be calibrated: enough isolated, unsaturated solar stars
// well above the minimum flux, whose simple aperture photometry gives the
// true factors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "field_fixture.h"
#include "fits_reading.h"
#include "support/scratch_folder.h"

namespace vellumar::testing {
namespace {

using synthetic::FieldOptions;
using synthetic::PixelFormat;
using synthetic::StarKind;
using synthetic::SyntheticStar;

// Sum over the (2r + 1)² box around the pixel nearest (x, y), less the sky.
double boxFlux(const ReadImage& image, double x, double y, int r, double sky, double scale = 1.0) {
  const int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
  double sum = 0;
  for (int i = cx - r; i <= cx + r; ++i)
    for (int j = cy - r; j <= cy + r; ++j) sum += image.at(i, j) / scale - sky;
  return sum;
}

bool insideBy(const SyntheticStar& s, int margin, int width, int height) {
  return s.rgbX >= margin && s.rgbY >= margin && s.rgbX < width - margin && s.rgbY < height - margin;
}

struct FluxCase {
  const char* name;
  PixelFormat format;
  bool pixInsight;
  double scale;  // physical value per ADU
};
void PrintTo(const FluxCase& c, std::ostream* out) { *out << c.name; }

class SolarFluxes : public ::testing::TestWithParam<FluxCase> {};

TEST_P(SolarFluxes, ShowTheTrueFactorsUnsaturatedInEveryFormat) {
  const FluxCase& c = GetParam();
  ScratchFolder scratch;
  FieldOptions o = smallField();
  o.format = c.format;
  o.pixInsight = c.pixInsight;
  o.noise = 0;
  o.ratioScatter = 0;
  const auto field = synthetic::generateField(o, scratch.path());
  const ReadImage red = readImage(field.red), green = readImage(field.green), blue = readImage(field.blue);
  int measured = 0;
  for (const SyntheticStar& s : field.stars) {
    if (s.kind != StarKind::Solar && s.kind != StarKind::Border && s.kind != StarKind::Crowded) continue;
    if (!insideBy(s, 10, o.width, o.height)) continue;
    SCOPED_TRACE(kindName(s.kind) + " star at " + std::to_string(s.rgbX) + ", " + std::to_string(s.rgbY));
    const double r = boxFlux(red, s.rgbX, s.rgbY, 9, o.skyRed, c.scale);
    const double g = boxFlux(green, s.rgbX, s.rgbY, 9, o.skyGreen, c.scale);
    const double b = boxFlux(blue, s.rgbX, s.rgbY, 9, o.skyBlue, c.scale);
    // Red is the brightest channel: the factors are red over green and blue.
    EXPECT_NEAR(r / g, o.trueGreen, 0.005 * o.trueGreen);
    EXPECT_NEAR(r / b, o.trueBlue, 0.005 * o.trueBlue);
    // The whole flux of a star without a close neighbour.
    const bool alone = std::none_of(field.stars.begin(), field.stars.end(), [&](const SyntheticStar& t) {
      return &t != &s && std::abs(t.rgbX - s.rgbX) < 25 && std::abs(t.rgbY - s.rgbY) < 25;
    });
    if (alone) {
      EXPECT_NEAR(r, s.redFlux, 0.005 * s.redFlux);
    }
    ++measured;
  }
  EXPECT_GE(measured, 12);
}

INSTANTIATE_TEST_SUITE_P(EachFormat, SolarFluxes,
                         ::testing::Values(FluxCase{"Unsigned16", PixelFormat::Unsigned16, false, 1.0},
                                           FluxCase{"Signed16", PixelFormat::Signed16, false, 1.0},
                                           FluxCase{"Integer32", PixelFormat::Integer32, false, 1.0},
                                           FluxCase{"Float32", PixelFormat::Float32, false, 1.0},
                                           FluxCase{"PixInsight", PixelFormat::Float32, true, 1.0 / 65000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StarFluxes, OffColourStarsDepartFromTheTrueFactorsAndWouldPullThemUp) {
  ScratchFolder scratch;
  FieldOptions o = smallField();
  o.counts = {.solar = 30, .offColour = 30};
  o.noise = 0;
  const auto field = synthetic::generateField(o, scratch.path());
  double solarGreen = 0, allGreen = 0, solarBlue = 0, allBlue = 0;
  int solar = 0, all = 0;
  for (const SyntheticStar& s : field.stars) {
    if (s.kind == StarKind::OffColour) {
      const double dg = std::abs(s.greenRatio() / o.trueGreen - 1),
                   db = std::abs(s.blueRatio() / o.trueBlue - 1);
      EXPECT_GT(std::max(dg, db), 0.04) << "B-V " << s.bMag - s.vMag << ", V-R " << s.vMag - s.rMag;
    } else {
      solarGreen += s.greenRatio(), solarBlue += s.blueRatio(), ++solar;
    }
    allGreen += s.greenRatio(), allBlue += s.blueRatio(), ++all;
  }
  // A calibration that ignored the colour window would be far off.
  EXPECT_NEAR(solarGreen / solar, o.trueGreen, 0.01 * o.trueGreen);
  EXPECT_GT(allGreen / all, 1.03 * o.trueGreen);
  EXPECT_GT(allBlue / all, 1.03 * solarBlue / solar);
}

TEST(StarFluxes, SkyRisesAcrossTheGradient) {
  ScratchFolder scratch;
  FieldOptions o = smallField();
  o.counts = {};
  o.noise = 0;
  o.skyGradient = 120;
  const auto field = synthetic::generateField(o, scratch.path());
  const ReadImage green = readImage(field.green);
  EXPECT_EQ(green.at(0, 50), o.skyGreen);
  EXPECT_EQ(green.at(o.width - 1, 50), o.skyGreen + 120);
  EXPECT_EQ(green.at(o.width / 2, 0), std::nearbyint(o.skyGreen + 120.0 * (o.width / 2) / (o.width - 1)));
}

TEST(StarFluxes, NoiseHasTheRequestedSpreadAboutTheSky) {
  ScratchFolder scratch;
  FieldOptions o = smallField();
  o.counts = {};
  o.noise = 7;
  o.format = PixelFormat::Float32;  // no rounding to whole ADU
  const auto field = synthetic::generateField(o, scratch.path());
  struct Expected {
    const std::filesystem::path* path;
    double sky, sigma;
  };
  for (const Expected& e :
       {Expected{&field.red, o.skyRed, 7.0}, Expected{&field.blue, o.skyBlue, 7.0},
        Expected{&field.wcs, (o.skyRed + o.skyGreen + o.skyBlue) / 3, 7.0 / std::sqrt(3.0)}}) {
    const ReadImage image = readImage(*e.path);
    double sum = 0, squares = 0;
    for (double v : image.physical) sum += v, squares += v * v;
    const double n = static_cast<double>(image.physical.size());
    const double mean = sum / n, sigma = std::sqrt(squares / n - mean * mean);
    EXPECT_NEAR(mean, e.sky, 0.1) << e.path->filename();
    EXPECT_NEAR(sigma, e.sigma, 0.02 * e.sigma) << e.path->filename();
  }
  // The channels draw independent noise.
  const ReadImage red = readImage(field.red), green = readImage(field.green);
  double products = 0;
  for (std::size_t i = 0; i < red.physical.size(); ++i)
    products += (red.physical[i] - o.skyRed) * (green.physical[i] - o.skyGreen);
  EXPECT_LT(std::abs(products / static_cast<double>(red.physical.size())), 0.05 * 49);
}

TEST(StarFluxes, DefaultFieldCalibratesToTheTrueFactorsWithManyStars) {
  // What a sound calibration of the default field sees: stars inside the
  // default dead zone, not within 25 pixels of a brighter window star, each
  // measured in a 5 x 5 aperture on its brightest red pixel with the sky
  // from a surrounding ring.
  ScratchFolder scratch;
  const FieldOptions o;
  const auto field = synthetic::generateField(o, scratch.path());
  const ReadImage red = readImage(field.red), green = readImage(field.green), blue = readImage(field.blue);

  const auto inWindow = [&](const SyntheticStar& s) {
    return s.kind == StarKind::Solar || s.kind == StarKind::Crowded || s.kind == StarKind::Border;
  };
  const auto ringSky = [](const ReadImage& image, int x, int y) {
    std::vector<double> ring;
    for (int i = -14; i <= 14; ++i)
      for (int j = -14; j <= 14; ++j)
        if (std::max(std::abs(i), std::abs(j)) >= 10) ring.push_back(image.at(x + i, y + j));
    std::nth_element(ring.begin(), ring.begin() + ring.size() / 2, ring.end());
    return ring[ring.size() / 2];
  };
  const int dz = field.defaultDeadZone;
  double sumGreen = 0, sumBlue = 0;
  int used = 0;
  for (const SyntheticStar& s : field.stars) {
    if (s.kind != StarKind::Solar) continue;
    ASSERT_TRUE(s.rgbX > dz + 3 && s.rgbX < o.width - dz - 4 && s.rgbY > dz + 3 &&
                s.rgbY < o.height - dz - 4);
    const bool crowded = std::any_of(field.stars.begin(), field.stars.end(), [&](const SyntheticStar& t) {
      return &t != &s && inWindow(t) && t.vMag < s.vMag && std::abs(t.rgbX - s.rgbX) < 25 &&
             std::abs(t.rgbY - s.rgbY) < 25;
    });
    if (crowded) continue;
    const int x = static_cast<int>(std::lround(s.rgbX)), y = static_cast<int>(std::lround(s.rgbY));
    const double r = boxFlux(red, x, y, 2, ringSky(red, x, y)) / 25;
    const double g = boxFlux(green, x, y, 2, ringSky(green, x, y)) / 25;
    const double b = boxFlux(blue, x, y, 2, ringSky(blue, x, y)) / 25;
    // Far above the default minimum flux of 50 per pixel, even in blue.
    EXPECT_GT(b, 150.0);
    EXPECT_LT(red.at(x, y), 32767.0) << "a window star must not saturate signed 16-bit data";
    sumGreen += r / g, sumBlue += r / b, ++used;
  }
  EXPECT_GE(used, 60);
  EXPECT_NEAR(sumGreen / used, o.trueGreen, 0.01 * o.trueGreen);
  EXPECT_NEAR(sumBlue / used, o.trueBlue, 0.01 * o.trueBlue);
  EXPECT_NEAR(field.expectedGreenFactor, 1.25 * 0.93, 1e-12);
  EXPECT_NEAR(field.expectedBlueFactor, 1.60 * 0.88, 1e-12);
}

}  // namespace
}  // namespace vellumar::testing
