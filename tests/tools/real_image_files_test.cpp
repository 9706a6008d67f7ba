// The generator's real-image files: the further pixel formats, colour
// images, images in an extension or tile-compressed, header-only plate
// solutions, and plate solutions of every form, projection and frame, read
// back by cfitsio and by astropy (an independent reader with its own SIP
// code and frame conversions).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>

#include "field_fixture.h"
#include "fits_reading.h"
#include "support/process_run.h"
#include "support/scratch_folder.h"

namespace vellumar::testing {
namespace {

using synthetic::FieldOptions;
using synthetic::PixelFormat;
using synthetic::PlateSolution;

struct FormatCase {
  const char* name;
  PixelFormat format;
  bool normalised;
  double gain;
  int bitpix;
  std::optional<double> bzero, bscale;
  double physicalPerAdu;
  std::optional<double> ceiling;  // the largest physical value a saturated star reaches; none: unclipped
};
void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

class FurtherFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FurtherFormats, StoreTheSkyWithTheFormatsScaling) {
  const FormatCase& c = GetParam();
  ScratchFolder scratch;
  FieldOptions o = smallField();
  o.format = c.format;
  o.normalised = c.normalised;
  o.gain = c.gain;
  o.referenceRedFlux = 4.0e7;  // every star saturates the integer formats
  const auto field = synthetic::generateField(o, scratch.path());
  const ReadImage red = readImage(field.red);
  EXPECT_EQ(red.bitpix, c.bitpix);
  EXPECT_EQ(red.number("BZERO"), c.bzero);
  EXPECT_EQ(red.number("BSCALE"), c.bscale);
  std::vector<double> values = red.physical;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  EXPECT_NEAR(values[values.size() / 2] / c.physicalPerAdu, o.skyRed, 3.0 / std::min(1.0, c.gain));
  const double top = *std::max_element(red.physical.begin(), red.physical.end());
  if (c.ceiling) {
    EXPECT_EQ(top, *c.ceiling);
  } else {
    EXPECT_GT(top, 100000.0) << "no clipping expected";
  }
}

INSTANTIATE_TEST_SUITE_P(
    EachFormat, FurtherFormats,
    ::testing::Values(
        FormatCase{"EightBit", PixelFormat::Unsigned8, false, 0.01, 8, std::nullopt, std::nullopt, 0.01, 255},
        FormatCase{"SixteenBitScaled", PixelFormat::Scaled16, false, 1.0, 16, 100.0, 1.5, 1.0, 32767 * 1.5 + 100},
        FormatCase{"UnsignedThirtyTwo", PixelFormat::Unsigned32, false, 1.0, 32, 2147483648.0, 1.0, 1.0,
                   std::nullopt},
        FormatCase{"NormalisedFloat32", PixelFormat::Float32, true, 1.0, -32, std::nullopt, std::nullopt,
                   1 / 65535.0, 1.0},
        FormatCase{"NormalisedFloat64", PixelFormat::Float64, true, 1.0, -64, std::nullopt, std::nullopt,
                   1 / 65535.0, 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Blank (NaN) borders and strips in all four images, and normalised values
// just outside 0..1 in the share asked for, each image its own.
TEST(ImageDefects, BlankBorderAndStripAndValuesJustOutsideZeroToOne) {
  ScratchFolder scratch;
  FieldOptions o = smallField();
  o.format = PixelFormat::Float32;
  o.normalised = true;
  o.blankBorder = 6;
  o.blankStrip = 10;
  o.outsideUnit = 0.002;
  o.colourCube = true;
  const auto field = synthetic::generateField(o, scratch.path());
  const int stripFirst = (o.width - o.blankStrip) / 2;
  std::vector<std::vector<double>> planes;
  for (const auto& path : {field.red, field.green, field.blue, field.wcs}) {
    SCOPED_TRACE(path.filename().string());
    const ReadImage image = readImage(path);
    size_t below = 0, above = 0, blanks = 0, wrongBlanks = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const double v = image.at(x, y);
        const bool blankPlace = x < 6 || y < 6 || x >= o.width - 6 || y >= o.height - 6 ||
                                (x >= stripFirst && x < stripFirst + o.blankStrip);
        blanks += std::isnan(v);
        wrongBlanks += std::isnan(v) != blankPlace;
        below += v < 0 && v >= -0.001;
        above += v > 1 && v <= 1.001;
      }
    EXPECT_EQ(wrongBlanks, 0u);
    EXPECT_EQ(blanks, size_t{240 * 200 - 228 * 188 + 10 * 188});
    // 0.2 % of 48000 pixels: 96, half of them on each side.
    EXPECT_EQ(below, 48u);
    EXPECT_EQ(above, 48u);
    planes.push_back(image.physical);
  }
  EXPECT_NE(planes[0], planes[1]);
  // The colour image's first plane is the red image.
  const ReadImage cube = readImage(field.cube);
  ASSERT_EQ(cube.physical.size(), planes[0].size());
  for (size_t i = 0; i < planes[0].size(); ++i)
    ASSERT_TRUE(cube.physical[i] == planes[0][i] || (std::isnan(cube.physical[i]) && std::isnan(planes[0][i])))
        << i;
}

// The files of a field as astropy opens them: "file hdu shape naxis imagew".
std::string astropyStructure(const std::vector<std::filesystem::path>& files) {
  std::vector<std::string> arguments = {"/usr/bin/python3", "-c", R"(import sys
from astropy.io import fits
for path in sys.argv[1:]:
    with fits.open(path) as f:
        f.verify('exception')
        for i, hdu in enumerate(f):
            shape = 'x'.join(str(n) for n in hdu.data.shape) if hdu.data is not None else 'none'
            print(path.split('/')[-1], i, type(hdu).__name__, shape, hdu.header.get('IMAGEW', '-'))
)"};
  for (const auto& f : files) arguments.push_back(f.string());
  const RunResult run = runProgram(arguments);
  EXPECT_EQ(run.status, 0) << run.output;
  return run.output;
}

TEST(RealImageFiles, ColourImagesExtensionsCompressionAndHeaderOnlySolutions) {
  ScratchFolder scratch;
  FieldOptions o = smallField();
  o.colourCube = true;
  o.headerOnly = synthetic::HeaderOnlySolution::WithSize;
  const auto primary = synthetic::generateField(o, scratch.path() / "primary");
  o.layout = synthetic::ImageLayout::Extension;
  o.headerOnly = synthetic::HeaderOnlySolution::WithoutSize;
  const auto extension = synthetic::generateField(o, scratch.path() / "extension");
  o.layout = synthetic::ImageLayout::Compressed;
  const auto compressed = synthetic::generateField(o, scratch.path() / "compressed");
  EXPECT_EQ(compressed.red.filename(), "field_red.fits.fz");

  EXPECT_EQ(astropyStructure({primary.cube, primary.solution, extension.cube, extension.red, extension.solution,
                              compressed.cube, compressed.red}),
            "field_rgb.fit 0 PrimaryHDU 3x200x240 -\n"
            "field_solution.wcs 0 PrimaryHDU none 240\n"
            "field_rgb.fit 0 PrimaryHDU none -\n"
            "field_rgb.fit 1 ImageHDU 3x200x240 -\n"
            "field_red.fit 0 PrimaryHDU none -\n"
            "field_red.fit 1 ImageHDU 200x240 -\n"
            "field_solution.wcs 0 PrimaryHDU none -\n"
            "field_rgb.fits.fz 0 PrimaryHDU none -\n"
            "field_rgb.fits.fz 1 CompImageHDU 3x200x240 -\n"
            "field_red.fits.fz 0 PrimaryHDU none -\n"
            "field_red.fits.fz 1 CompImageHDU 200x240 -\n");

  // The planes of the colour image are the colour images, pixel for pixel,
  // and the compressed copies lose nothing.
  const std::string compare = R"(import sys, numpy
from astropy.io import fits
def data(path):
    with fits.open(path) as f:
        return [h.data for h in f if h.data is not None][0].astype(float)
cube = data(sys.argv[1])
for plane, path in enumerate(sys.argv[2:5]):
    assert numpy.array_equal(cube[plane], data(path)), path
assert numpy.array_equal(data(sys.argv[5]), data(sys.argv[2]))
print('same')
)";
  const RunResult same = runProgram({"/usr/bin/python3", "-c", compare, compressed.cube.string(),
                                     primary.red.string(), primary.green.string(), primary.blue.string(),
                                     compressed.red.string()});
  EXPECT_EQ(same.output, "same\n");
}

// --- plate solutions of every form, checked by astropy ---

struct PlateCase {
  const char* name;
  std::function<void(FieldOptions&)> options;
  std::vector<const char*> keywords;  // present in the plate-solved image's header
  double tolerance;                   // pixels
};
void PrintTo(const PlateCase& c, std::ostream* out) { *out << c.name; }

class PlateForms : public ::testing::TestWithParam<PlateCase> {};

TEST_P(PlateForms, PutTheStarsWhereAstropyFindsThem) {
  const PlateCase& c = GetParam();
  ScratchFolder scratch;
  FieldOptions o = smallField();
  o.rotation = 0;
  c.options(o);
  const auto field = synthetic::generateField(o, scratch.path());
  const ReadImage wcs = readImage(field.wcs);
  for (const char* k : c.keywords) EXPECT_TRUE(wcs.keyword(k)) << k;

  std::ofstream stars(scratch.file("stars.txt"));
  for (const auto& s : field.stars) stars << std::setprecision(17) << s.ra << " " << s.dec << " " << s.wcsX << " " << s.wcsY << "\n";
  stars.close();
  // FK5 J2000 catalogue positions into the header's frame, then pixels
  // (all_world2pix: SIP inverted by astropy's own iteration).
  const RunResult run = runProgram({"/usr/bin/python3", "-c", R"(import sys, warnings
warnings.simplefilter('ignore')
import numpy
from astropy.io import fits
from astropy.wcs import WCS
from astropy.coordinates import SkyCoord
import astropy.units as u
w = WCS(fits.getheader(sys.argv[1]))
ra, dec, x, y = numpy.loadtxt(sys.argv[2], unpack=True)
sky = SkyCoord(ra * u.deg, dec * u.deg, frame='fk5', equinox='J2000')
px, py = w.world_to_pixel(sky)
print(numpy.max(numpy.hypot(px + 1 - x, py + 1 - y)))
)", field.wcs.string(), scratch.file("stars.txt").string()});
  ASSERT_EQ(run.status, 0) << run.output;
  const double worst = std::stod(run.output);
  std::cout << "[ astropy  ] " << c.name << ": stars at most " << worst << " px from astropy's positions\n";
  EXPECT_LE(worst, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, PlateForms,
    ::testing::Values(
        PlateCase{"PcMatrix",
                  [](FieldOptions& o) {
                    o.plateSolution = PlateSolution::PcMatrix;
                    o.rotation = 20;
                  },
                  {"PC1_1", "PC1_2", "PC2_1", "PC2_2", "CDELT1"},
                  1e-6},
        PlateCase{"CdeltOnly", [](FieldOptions& o) { o.plateSolution = PlateSolution::CdeltOnly; }, {"CDELT1"},
                  1e-6},
        PlateCase{"Sip",
                  [](FieldOptions& o) {
                    o.plateSolution = PlateSolution::CdMatrix;
                    o.sipCornerShift = 30;
                  },
                  {"A_ORDER", "A_3_0", "B_0_3"},
                  1e-3},
        PlateCase{"Sin", [](FieldOptions& o) { o.projection = "SIN"; }, {"CTYPE1"}, 1e-6},
        PlateCase{"Zea", [](FieldOptions& o) { o.projection = "ZEA"; }, {"CTYPE1"}, 1e-6},
        PlateCase{"Galactic", [](FieldOptions& o) { o.frame = synthetic::SkyFrame::Galactic; }, {"CTYPE1"}, 0.01},
        // astropy's FK4 carries the E-terms of aberration (some 0.3 arc
        // seconds) that the generator's rotation leaves out.
        PlateCase{"B1950", [](FieldOptions& o) { o.frame = synthetic::SkyFrame::B1950; }, {"RADESYS", "EQUINOX"},
                  0.5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlateForms, SipMovesTheFarthestCornerByTheAskedShift) {
  ScratchFolder scratch;
  FieldOptions o = smallField();
  o.plateSolution = PlateSolution::CdMatrix;
  o.sipCornerShift = 30;
  const auto field = synthetic::generateField(o, scratch.path());
  // The first pixel's sky position with the distortion, placed again by the
  // same header without it (astropy's wcs_world2pix leaves SIP out).
  const RunResult run = runProgram({"/usr/bin/python3", "-c", R"(import sys
import numpy
from astropy.io import fits
from astropy.wcs import WCS
w = WCS(fits.getheader(sys.argv[1]))
ra, dec = w.all_pix2world([[0.0, 0.0]], 0)[0]
x, y = w.wcs_world2pix([[ra, dec]], 0)[0]
print(numpy.hypot(x, y))
)", field.wcs.string()});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NEAR(std::stod(run.output), 30.0, 0.5);
}

}  // namespace
}  // namespace vellumar::testing
