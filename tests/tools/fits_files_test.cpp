// The four FITS files: pixel formats with their BITPIX, BZERO and BSCALE,
// the filter and plate-solution keywords, sky levels and saturation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "field_fixture.h"
#include "fits_reading.h"
#include "support/process_run.h"
#include "support/scratch_folder.h"

namespace vellumar::testing {
namespace {

using synthetic::FieldOptions;
using synthetic::PixelFormat;
using synthetic::PlateSolution;

// Takes a copy because nth_element reorders it. The values must not be empty; for an even count
// the upper of the two middle values is returned, index 24000 of the 48000 pixels of a small
// field.
double median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// One row of the format table: format, unsignedZero and pixInsight go into the options, and the
// fields after them are what the files must then show. The name becomes part of the test's name,
// so it may hold only letters, digits and underscores.
struct FormatCase {
  const char* name;
  PixelFormat format;
  int unsignedZero;
  bool pixInsight;
  int bitpix;
  std::optional<double> bzero;    // nothing: no BZERO card
  std::optional<double> bscale;   // nothing: no BSCALE card
  // Dividing a physical value by this gives ADU again: with 1/65000, a sky of 1000 ADU reads as
  // about 0.01538 and divides back to 1000.
  double adcScale;                // physical value per ADU
  std::optional<double> ceiling;  // the largest physical value a saturated star reaches
};
// GoogleTest finds this overload by the argument's type and prints the name in place of the raw
// bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

class PixelFormats : public ::testing::TestWithParam<FormatCase> {};

// Generates one field per format and puts its four files through the same checks, from the header
// to the range of the pixels.
TEST_P(PixelFormats, StoreTheSkyInTheFormatsKeywordsAndRange) {
  const FormatCase& c = GetParam();
  ScratchFolder scratch;
  FieldOptions o = smallField();
  o.format = c.format;
  o.unsignedZero = c.unsignedZero;
  o.pixInsight = c.pixInsight;
  o.plateSolution = c.pixInsight ? PlateSolution::CdMatrix : PlateSolution::CdeltCrota;
  // Every star saturates the 16-bit formats.
  o.referenceRedFlux = 4.0e7;
  const auto field = synthetic::generateField(o, scratch.path());

  struct File {
    const std::filesystem::path* path;
    const char* filter;  // nullptr: no FILTER card
    double sky;
  };
  // The filter texts keep their quotes and the padding to eight characters, since they are
  // compared with the value as the reader returns it. The fourth file is expected to have the mean
  // of the three skies.
  const File files[] = {{&field.red, "'Red     '", o.skyRed},
                        {&field.green, "'Green   '", o.skyGreen},
                        {&field.blue, "'Blue    '", o.skyBlue},
                        {&field.wcs, nullptr, (o.skyRed + o.skyGreen + o.skyBlue) / 3}};
  for (const File& f : files) {
    SCOPED_TRACE(f.path->filename().string());
    const ReadImage image = readImage(*f.path);
    EXPECT_EQ(image.bitpix, c.bitpix);
    EXPECT_EQ(image.width, o.width);
    EXPECT_EQ(image.height, o.height);
    // These compare optionals, so a row holding nothing demands that the card be absent, not
    // merely that it have a harmless value.
    EXPECT_EQ(image.number("BZERO"), c.bzero);
    EXPECT_EQ(image.number("BSCALE"), c.bscale);
    if (f.filter) {
      EXPECT_EQ(image.keyword("FILTER"), std::string(f.filter));
    } else {
      EXPECT_FALSE(image.keyword("FILTER"));
    }
    const auto program = image.keyword("PROGRAM");
    EXPECT_EQ(program.has_value(), c.pixInsight);
    if (program) {
      EXPECT_NE(program->find("PixInsight"), std::string::npos);
    }

    // The sky: the median pixel, stars and noise aside.
    EXPECT_NEAR(median(image.physical) / c.adcScale, f.sky, 3.0);
    const double top = *std::max_element(image.physical.begin(), image.physical.end());
    const double bottom = *std::min_element(image.physical.begin(), image.physical.end());
    if (c.ceiling) {
      // Exact, since a clipped pixel sits on the limit itself: the largest short, 32767, plus
      // BZERO gives 65535 or 65534, and without BZERO it stays 32767.
      EXPECT_EQ(top, *c.ceiling);
    } else {
      // Above anything 16 bits can hold, so a brightest pixel beyond it shows that no such limit
      // was applied.
      EXPECT_GT(top, 100000.0) << "no clipping expected";
    }
    // The PixInsight values are fractions of one and are only required not to be negative; the
    // others may dip at most 100 ADU below the sky.
    EXPECT_GE(bottom, c.pixInsight ? 0.0 : f.sky - 100.0);
    if (c.format != PixelFormat::Float32) {
      // ASSERT leaves the test at the first fractional pixel, where EXPECT could report thousands.
      for (double v : image.physical) ASSERT_EQ(v, std::nearbyint(v)) << "integer format";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    EachFormat, PixelFormats,
    ::testing::Values(FormatCase{"Unsigned16Zero32768", PixelFormat::Unsigned16, 32768, false, 16, 32768.0,
                                 1.0, 1.0, 65535.0},
                      FormatCase{"Unsigned16Zero32767", PixelFormat::Unsigned16, 32767, false, 16, 32767.0,
                                 1.0, 1.0, 65534.0},
                      FormatCase{"Signed16WithoutScaling", PixelFormat::Signed16, 32768, false, 16,
                                 std::nullopt, std::nullopt, 1.0, 32767.0},
                      FormatCase{"Integer32Unclipped", PixelFormat::Integer32, 32768, false, 32, std::nullopt,
                                 std::nullopt, 1.0, std::nullopt},
                      FormatCase{"Float32InAdu", PixelFormat::Float32, 32768, false, -32, std::nullopt,
                                 std::nullopt, 1.0, std::nullopt},
                      FormatCase{"PixInsightFloatUpToOne", PixelFormat::Float32, 32768, true, -32,
                                 std::nullopt, std::nullopt, 1.0 / 65000.0, 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain TEST can share the suite's name because the parameterised tests are registered as
// EachFormat/PixelFormats.
TEST(PixelFormats, Unsigned16StoresSignedShortsOffsetByBzero) {
  // The stored short plus BZERO is the value: the sky of 1000 ADU is stored
  // as 1000 - 32768 (or - 32767).
  for (int zero : {32768, 32767}) {
    SCOPED_TRACE(zero);
    ScratchFolder scratch;
    FieldOptions o = smallField();
    o.unsignedZero = zero;
    o.noise = 0;
    o.counts = {};
    const auto field = synthetic::generateField(o, scratch.path());
    const ReadImage red = readImage(field.red);
    // For a zero of 32768 the stored value is -31768, for 32767 it is -31767. The noise is
    // switched off so that a single pixel can be compared exactly.
    EXPECT_EQ(red.stored[0], 1000.0 - zero);
    EXPECT_EQ(red.physical[0], 1000.0);
  }
}

// The two lists hold the keywords of the chosen form and those of the other one, so a file that
// mixes both forms fails.
struct PlateCase {
  const char* name;
  PlateSolution form;
  std::vector<const char*> present;
  std::vector<const char*> absent;
};
void PrintTo(const PlateCase& c, std::ostream* out) { *out << c.name; }

class PlateKeywords : public ::testing::TestWithParam<PlateCase> {};

TEST_P(PlateKeywords, WriteOneFormOfThePlateSolution) {
  const PlateCase& c = GetParam();
  ScratchFolder scratch;
  FieldOptions o = smallField();
  o.plateSolution = c.form;
  // These three numbers are exact binary fractions, so they come back unchanged from decimal
  // header text and can be compared with EXPECT_EQ.
  o.rotation = 12.5;
  o.centreRa = 83.5;
  o.centreDec = -5.25;
  const auto field = synthetic::generateField(o, scratch.path());
  const ReadImage wcs = readImage(field.wcs);
  EXPECT_EQ(wcs.keyword("CTYPE1"), "'RA---TAN'");
  EXPECT_EQ(wcs.keyword("CTYPE2"), "'DEC--TAN'");
  EXPECT_EQ(wcs.number("CRVAL1"), 83.5);
  EXPECT_EQ(wcs.number("CRVAL2"), -5.25);
  // FITS puts the centre of the first pixel at 1, so the middle of 240 columns is (1 + 240) / 2 =
  // 120.5 and that of 200 rows is 100.5.
  EXPECT_EQ(wcs.number("CRPIX1"), 120.5);  // the image middle
  EXPECT_EQ(wcs.number("CRPIX2"), 100.5);
  for (const char* k : c.present) EXPECT_TRUE(wcs.keyword(k)) << k;
  for (const char* k : c.absent) EXPECT_FALSE(wcs.keyword(k)) << k;
  if (c.form == PlateSolution::CdeltCrota) {
    EXPECT_EQ(wcs.number("CROTA1"), 12.5);
    EXPECT_EQ(wcs.number("CROTA2"), 12.5);
    // The scale of 1.2 arcseconds per pixel is about 0.000333 degrees, negative because right
    // ascension grows towards smaller columns. The division is not exact in binary, hence the
    // tolerance.
    EXPECT_NEAR(*wcs.number("CDELT1"), -1.2 / 3600, 1e-15);
  }
  // The colour images carry the same form of their own plate solution, or
  // none when asked so.
  for (const auto* path : {&field.red, &field.green, &field.blue}) {
    const ReadImage colour = readImage(*path);
    EXPECT_EQ(colour.number("CRVAL1"), 83.5) << path->filename();
    for (const char* k : c.present) EXPECT_TRUE(colour.keyword(k)) << path->filename() << " " << k;
    for (const char* k : c.absent) EXPECT_FALSE(colour.keyword(k)) << path->filename() << " " << k;
  }
  // Switching the solution off concerns the colour images only; the wcs file must still carry its
  // own.
  o.plateSolveColours = false;
  const auto unsolved = synthetic::generateField(o, scratch.path());
  EXPECT_FALSE(readImage(unsolved.green).keyword("CRVAL1"));
  EXPECT_TRUE(readImage(unsolved.wcs).keyword("CRVAL1"));
}

INSTANTIATE_TEST_SUITE_P(EachForm, PlateKeywords,
                         ::testing::Values(PlateCase{"CdMatrix",
                                                     PlateSolution::CdMatrix,
                                                     {"CD1_1", "CD1_2", "CD2_1", "CD2_2"},
                                                     {"CDELT1", "CDELT2", "CROTA1", "CROTA2"}},
                                           PlateCase{"CdeltCrota",
                                                     PlateSolution::CdeltCrota,
                                                     {"CDELT1", "CDELT2", "CROTA1", "CROTA2"},
                                                     {"CD1_1", "CD1_2", "CD2_1", "CD2_2"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FitsFiles, PassAstropysStandardCheckInEveryFormat) {
  // An independent reader's verdict on the files: astropy's verify raises on
  // any card or structure that breaks the FITS standard.
  ScratchFolder scratch;
  // With -c, sys.argv[0] is "-c" itself, so the paths appended below start at index 1. The array
  // shape is rows first, hence (200, 240) for an image 240 wide and 200 high.
  std::vector<std::string> arguments = {"/usr/bin/python3", "-c",
                                        "import sys\n"
                                        "from astropy.io import fits\n"
                                        "for path in sys.argv[1:]:\n"
                                        "    with fits.open(path) as f:\n"
                                        "        f.verify('exception')\n"
                                        "        assert f[0].data.shape == (200, 240), path\n"
                                        "print('verified', len(sys.argv) - 1)\n"};
  const std::pair<const char*, PixelFormat> formats[] = {{"u16", PixelFormat::Unsigned16},
                                                         {"s16", PixelFormat::Signed16},
                                                         {"i32", PixelFormat::Integer32},
                                                         {"f32", PixelFormat::Float32}};
  for (const auto& [name, format] : formats) {
    FieldOptions o = smallField();
    o.format = format;
    // The float files take the CD matrix and the integer ones CDELT and CROTA, so both plate forms
    // go through the check.
    o.plateSolution = format == PixelFormat::Float32 ? PlateSolution::CdMatrix : PlateSolution::CdeltCrota;
    // A base name for each format keeps the four sets apart in the one scratch folder.
    o.baseName = name;
    const auto field = synthetic::generateField(o, scratch.path());
    for (const auto* path : {&field.red, &field.green, &field.blue, &field.wcs})
      arguments.push_back(path->string());
  }
  const RunResult run = runProgram(arguments);
  // A failed verify or assert ends Python with a non-zero status, and its traceback is in the
  // output because runProgram also captures standard error.
  EXPECT_EQ(run.status, 0) << run.output;
  // Four formats of four files make 16; the count shows that the script received every path and
  // ran to its end.
  EXPECT_NE(run.output.find("verified 16"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace vellumar::testing
