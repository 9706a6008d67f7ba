// The stars' width measured on the detection image itself: fields of
// Gaussian stars, integrated over the pixels as a camera records them,
// written by cfitsio.
#include "sextractor/image_seeing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "support/fits_writer.h"
#include "support/scratch_folder.h"

namespace vellumar {
namespace {

using testing::FitsImage;

struct FieldSpec {
  long width = 400;
  long height = 400;
  double fwhm = 3.0;
  int starsAcross = 8;       // a grid of starsAcross x starsDown stars
  int starsDown = 8;
  double brightest = 60000;  // total counts of the brightest star
  double gradient = 0;       // sky counts added from the left edge to the right
  double clip = 0;           // every pixel above it written as it (0: none)
  double noise = 5;
};

double gaussianShare(double from, double to, double centre, double sigma) {
  const double k = 1.0 / (std::sqrt(2.0) * sigma);
  return 0.5 * (std::erf((to - centre) * k) - std::erf((from - centre) * k));
}

// The field's values: a sky of 1000 (plus the gradient), stars of falling
// flux on a jittered grid, Gaussian noise.
std::vector<double> fieldValues(const FieldSpec& spec) {
  std::vector<double> values(static_cast<size_t>(spec.width * spec.height));
  for (long y = 0; y < spec.height; ++y)
    for (long x = 0; x < spec.width; ++x)
      values[static_cast<size_t>(y * spec.width + x)] =
          1000.0 + spec.gradient * static_cast<double>(x) / static_cast<double>(spec.width);
  const double sigma = spec.fwhm / (2.0 * std::sqrt(2.0 * std::log(2.0)));
  std::mt19937 random(3);
  std::uniform_real_distribution<double> jitter(-0.5, 0.5);
  const double stepX = static_cast<double>(spec.width) / spec.starsAcross;
  const double stepY = static_cast<double>(spec.height) / spec.starsDown;
  const long reach = static_cast<long>(std::ceil(5 * sigma)) + 2;
  int n = 0;
  for (int j = 0; j < spec.starsDown; ++j) {
    for (int i = 0; i < spec.starsAcross; ++i, ++n) {
      const double cx = (i + 0.5) * stepX + jitter(random), cy = (j + 0.5) * stepY + jitter(random);
      const double flux = spec.brightest * std::pow(0.97, n);
      for (long y = std::max(0L, static_cast<long>(cy) - reach); y < std::min(spec.height, static_cast<long>(cy) + reach); ++y)
        for (long x = std::max(0L, static_cast<long>(cx) - reach); x < std::min(spec.width, static_cast<long>(cx) + reach); ++x)
          values[static_cast<size_t>(y * spec.width + x)] += flux * gaussianShare(x - 0.5, x + 0.5, cx, sigma) *
                                                             gaussianShare(y - 0.5, y + 0.5, cy, sigma);
    }
  }
  std::normal_distribution<double> noise(0.0, spec.noise);
  for (double& v : values) {
    v += noise(random);
    if (spec.clip > 0) v = std::min(v, spec.clip);
  }
  return values;
}

// The width the measure gives a Gaussian star: the star as the pixels
// record it, each pixel's light then spread evenly over the pixel, as
// SExtractor's FLUX_RADIUS spreads it (the first pass's measure): each adds
// a twelfth of a square pixel to the variance.
double measuredFwhm(double fwhm) {
  const double sigma = fwhm / (2.0 * std::sqrt(2.0 * std::log(2.0)));
  return std::sqrt(sigma * sigma + 2.0 / 12.0) * 2.0 * std::sqrt(2.0 * std::log(2.0));
}

void writeField(const std::filesystem::path& path, const FieldSpec& spec, int bitpix) {
  FitsImage image;
  image.bitpix = bitpix;
  image.width = static_cast<int>(spec.width);
  image.height = static_cast<int>(spec.height);
  for (double v : fieldValues(spec))
    image.stored.push_back(bitpix == 16 ? std::round(std::clamp(v, 0.0, 65535.0)) - 32768.0 : v);
  if (bitpix == 16) image.keywords.push_back({"BZERO", 32768.0, ""});
  testing::writeFits(path, image);
}

struct WidthCase {
  const char* name;
  FieldSpec spec;
  int bitpix;
  double saturationLevel;
};

TEST(SeeingFromImage, MeasuresTheRecordedWidthOfTheStars) {
  FieldSpec narrow;
  narrow.fwhm = 2.2;
  FieldSpec wide;
  wide.fwhm = 7;
  wide.starsAcross = wide.starsDown = 6;
  FieldSpec widest;
  widest.fwhm = 14;
  widest.width = widest.height = 600;
  widest.starsAcross = widest.starsDown = 5;
  widest.brightest = 400000;
  FieldSpec sloping;
  sloping.gradient = 3000;
  // Taller than the 8 bands of 128 rows: only the bands are read.
  FieldSpec tall;
  tall.width = 300;
  tall.height = 2400;
  tall.starsAcross = 4;
  tall.starsDown = 40;
  // Two thirds of the stars clipped at 10000: left out, not measured as wide.
  FieldSpec clipped;
  clipped.brightest = 400000;
  clipped.clip = 10000;
  const WidthCase cases[] = {
      {"three pixels, unsigned 16-bit", FieldSpec{}, 16, 65535},
      {"narrow", narrow, 16, 65535},
      {"wide, 32-bit floats", wide, -32, 1e20},
      {"widest", widest, -32, 1e20},
      {"sky gradient", sloping, 16, 65535},
      {"tall image", tall, 16, 65535},
      {"clipped stars", clipped, -32, 10000},
  };
  testing::ScratchFolder folder;
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = folder.file("field.fit");
    writeField(path, c.spec, c.bitpix);
    const std::optional<double> fwhm = seeingFromImage(path, c.saturationLevel);
    ASSERT_TRUE(fwhm.has_value());
    EXPECT_NEAR(*fwhm, measuredFwhm(c.spec.fwhm), 0.02 * measuredFwhm(c.spec.fwhm));
  }
}

TEST(SeeingFromImage, GivesNothingWithTooFewUsableStars) {
  FieldSpec nine;
  nine.starsAcross = nine.starsDown = 3;
  FieldSpec empty;
  empty.brightest = 0;
  // Every star clipped: none is usable, though each stands out.
  FieldSpec allClipped;
  allClipped.brightest = 400000;
  allClipped.clip = 1200;
  FieldSpec faint;  // peaks within 25 noise sigmas of the sky
  faint.brightest = 600;
  struct Case {
    const char* name;
    FieldSpec spec;
  };
  testing::ScratchFolder folder;
  for (const Case& c : {Case{"nine stars", nine}, Case{"no star", empty}, Case{"all clipped", allClipped},
                        Case{"faint stars", faint}}) {
    SCOPED_TRACE(c.name);
    writeField(folder.file("field.fit"), c.spec, -32);
    EXPECT_EQ(seeingFromImage(folder.file("field.fit"), 1200), std::nullopt);
  }
  EXPECT_EQ(seeingFromImage(folder.file("missing.fit"), 65535), std::nullopt);
  testing::writeFile(folder.file("text.fit"), "not a FITS file");
  EXPECT_EQ(seeingFromImage(folder.file("text.fit"), 65535), std::nullopt);
}

TEST(SeeingFromBands, LeavesOutStarsWithBlankPixelsAndBandsOfTheWrongSize) {
  FieldSpec spec;
  ImageBand band{};
  band.width = spec.width;
  band.rows = spec.height;
  for (double v : fieldValues(spec)) band.values.push_back(static_cast<float>(v));
  const std::optional<double> whole = seeingFromBands({band}, 65535);
  ASSERT_TRUE(whole.has_value());
  // A blank column through the first column of stars, each star given a
  // blank pixel beside its peak: such stars are not measured, the others are.
  ImageBand blanked = band;
  const long column = static_cast<long>(spec.width / spec.starsAcross / 2);
  for (long y = 0; y < band.rows; ++y)
    blanked.values[static_cast<size_t>(y * band.width + column + 1)] = std::numeric_limits<float>::quiet_NaN();
  const std::optional<double> withBlanks = seeingFromBands({blanked}, 65535);
  ASSERT_TRUE(withBlanks.has_value());
  EXPECT_NEAR(*withBlanks, *whole, 0.02 * *whole);
  // A band whose values do not fill it is passed over, not read beyond.
  ImageBand shortBand = band;
  shortBand.values.resize(100);
  EXPECT_EQ(seeingFromBands({shortBand}, 65535), std::nullopt);
  EXPECT_EQ(seeingFromBands({}, 65535), std::nullopt);
}

}  // namespace
}  // namespace vellumar
