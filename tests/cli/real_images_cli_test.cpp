// Real images in, end to end through vellumar-cli against the local
// catalogue server: colour images, header-only plate solutions, every plate
// solution form and projection, other frames, every pixel format and image
// form, each on a generated field with known factors.
#include <fitsio.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>

#include "cli/cli_harness.h"
#include "support/fits_writer.h"
#include "support/scratch_folder.h"
#include "synthetic_sky/plate_solution.h"
#include "synthetic_sky/synthetic_sky.h"

namespace vellumar {
namespace {

using synthetic::FieldOptions;
using synthetic::PixelFormat;
using synthetic::PlateSolution;
using testing::CliResult;
using testing::ScratchFolder;

// How the files of a field are chosen.
enum class Choice {
  fourFiles,          // --red --green --blue --wcs
  cubeInRed,          // --red with the colour image alone: it fills the WCS field too
  cubeAsTheOnlyRgb,   // --rgb with the colour image alone
  sizedSolution,      // the mono files and the header-only solution with IMAGEW/IMAGEH
  unsizedSolutionFirst,  // the header-only solution without a size, then the images
};

// A generated field, the catalogue server that answers for it and the two folders they need, kept
// alive together for one test. The images and the program's own files stay in separate folders, so
// a run finds its settings in one and gets its input as full paths into the other.
struct Scene {
  // The field comes first because the server is given its answer to hand out. The mirror settings
  // are written last, since the address exists only once the server has been constructed, and they
  // must be in the program folder before calibrate() starts the program there.
  explicit Scene(const FieldOptions& options)
      : field(synthetic::generateField(options, images.path())),
        server(field.answer, program.file("requests.log")) {
    testing::writeMirrorSettings(program.path(), server.mirrorAddress());
  }
  // Builds only the file arguments. Their order is part of what is tested: unsizedSolutionFirst
  // puts --wcs ahead of the images, while the other forms with separate files put it after them.
  std::vector<std::string> files(Choice choice) const {
    const std::vector<std::string> mono = {"--red", field.red.string(), "--green", field.green.string(), "--blue",
                                           field.blue.string()};
    std::vector<std::string> args;
    switch (choice) {
      case Choice::fourFiles:
        args = mono;
        args.insert(args.end(), {"--wcs", field.wcs.string()});
        break;
      case Choice::cubeInRed: args = {"--red", field.cube.string()}; break;
      case Choice::cubeAsTheOnlyRgb: args = {"--rgb", field.cube.string()}; break;
      case Choice::sizedSolution:
        args = mono;
        args.insert(args.end(), {"--wcs", field.solution.string()});
        break;
      case Choice::unsizedSolutionFirst:
        args = {"--wcs", field.solution.string()};
        args.insert(args.end(), mono.begin(), mono.end());
        break;
    }
    return args;
  }
  // Puts the arguments in the order folder, extra settings, files, action. The files must precede
  // --calibrate, because the command line is worked through from left to right, and whatever the
  // caller passes in before is in force by the time the files are chosen.
  CliResult calibrate(Choice choice, const std::vector<std::string>& before = {}) const {
    std::vector<std::string> args = {"--folder", program.path().string()};
    args.insert(args.end(), before.begin(), before.end());
    for (const std::string& a : files(choice)) args.push_back(a);
    args.insert(args.end(), {"--calibrate", "--json"});
    return testing::runCli(args);
  }

  // Members are initialised in the order declared here, whatever the constructor's list says. The
  // field needs the images folder, and the server needs both the field's answer and a log path in
  // the program folder, so moving one of these lines can hand out an object that is not yet
  // constructed. Destruction runs backwards and ends the server before the folders.
  ScratchFolder images;
  ScratchFolder program;
  synthetic::SyntheticField field;
  testing::CatalogueServerProcess server;
};

// Checks a finished calibration against the factors the field was drawn with. The ASSERT leaves
// this helper only, not the test that called it, so a caller continues after a failed run and must
// cope with output that holds no result.
void expectTrueFactors(const CliResult& run, const synthetic::SyntheticField& field, const std::string& name) {
  ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
  const double green = testing::jsonNumber(run.output, "greenFactor");
  const double blue = testing::jsonNumber(run.output, "blueFactor");
  const double stars = testing::jsonNumber(run.output, "starsUsedCount");
  std::cout << "[ factors  ] " << name << ": green " << green << " (" << field.expectedGreenFactor << "), blue "
            << blue << " (" << field.expectedBlueFactor << "), " << stars << " stars\n";
  // The tolerance is relative, 2 % of the expected factor: for an expected 1.25 it accepts 1.225
  // to 1.275.
  EXPECT_NEAR(green, field.expectedGreenFactor, 0.02 * field.expectedGreenFactor);
  EXPECT_NEAR(blue, field.expectedBlueFactor, 0.02 * field.expectedBlueFactor);
  // A lower limit on the stars keeps a result from passing when a handful of them happens to give
  // the right factors.
  EXPECT_GE(stars, 30);
}

struct RealCase {
  const char* name;
  std::function<void(FieldOptions&)> options;
  Choice choice = Choice::fourFiles;
  std::vector<std::string> before = {};
  const char* method = "classic";
  std::vector<std::string> messages = {};  // shown before the calibration's result
  // Changes the generated files before they are chosen.
  std::function<void(const synthetic::SyntheticField&)> alter = {};
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in its reports
// instead of a dump of the struct's bytes.
void PrintTo(const RealCase& c, std::ostream* out) { *out << c.name; }

class RealImages : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealImages, CalibrateToTheTrueFactors) {
  const RealCase& c = GetParam();
  FieldOptions options;
  if (c.options) c.options(options);
  Scene scene(options);
  if (c.alter) c.alter(scene.field);
  std::vector<std::string> before = {"--method", c.method};
  if (std::string(c.method) != "classic")
    before.insert(before.end(), {"--set", "edMinMag=16.0", "--set", "edMaxMag=19.0", "--set", "minStar=50"});
  before.insert(before.end(), c.before.begin(), c.before.end());
  const CliResult run = scene.calibrate(c.choice, before);
  expectTrueFactors(run, scene.field, c.name);
  std::vector<std::string> expected;
  for (std::string m : c.messages) {
    if (m.find("%s") != std::string::npos) m.replace(m.find("%s"), 2, scene.field.solution.string());
    expected.push_back(m);
  }
  EXPECT_EQ(testing::jsonMessages(run.output), expected);
  EXPECT_EQ(scene.server.requests().size(), 1u);
}

// One part of a FITS file's header changed by cfitsio: the keywords of
// `remove` deleted, then `records` (whole cards) written at its end.
void editHeader(const std::filesystem::path& path, int hdu, const std::vector<std::string>& remove,
                const std::vector<std::string>& records) {
  fitsfile* f = nullptr;
  int status = 0;
  fits_open_diskfile(&f, path.c_str(), READWRITE, &status);
  fits_movabs_hdu(f, hdu, nullptr, &status);
  for (const std::string& keyword : remove)
    for (int missing = 0; missing == 0;) fits_delete_key(f, keyword.c_str(), &missing);
  for (const std::string& record : records) fits_write_record(f, record.c_str(), &status);
  fits_close_file(f, &status);
  if (status) ADD_FAILURE() << "cfitsio cannot change " << path << ": status " << status;
}

// The plate solution of the image in the first extension moved into the
// empty primary header, as HST writes a "_wcs.fits".
void moveSolutionToPrimary(const std::filesystem::path& path) {
  fitsfile* f = nullptr;
  int status = 0;
  fits_open_diskfile(&f, path.c_str(), READWRITE, &status);
  fits_movabs_hdu(f, 2, nullptr, &status);
  std::vector<std::string> cards;
  for (const char* keyword : {"WCSAXES", "CTYPE1", "CTYPE2", "CRVAL1", "CRVAL2", "CRPIX1", "CRPIX2", "CDELT1",
                              "CDELT2", "CROTA1", "CROTA2", "CD1_1", "CD1_2", "CD2_1", "CD2_2", "RADESYS", "EQUINOX"}) {
    char card[FLEN_CARD];
    int missing = 0;
    fits_read_card(f, keyword, card, &missing);
    if (missing) continue;
    cards.push_back(card);
    fits_delete_key(f, keyword, &status);
  }
  fits_movabs_hdu(f, 1, nullptr, &status);
  for (const std::string& card : cards) fits_write_record(f, card.c_str(), &status);
  fits_close_file(f, &status);
  if (status || cards.size() < 8) ADD_FAILURE() << "cannot move the plate solution of " << path;
}

// HST's distortion lookup tables beside a SIP solution (the tables
// themselves would be extensions of their own).
const std::vector<std::string> hstLookupTables = {
    "CPDIS1  = 'Lookup  '",  "DP1     = 'EXTVER: 1'", "DP1     = 'NAXES: 2'", "DP1     = 'AXIS.1: 1'",
    "DP1     = 'AXIS.2: 2'", "CPERR1  = 0.05",        "CPDIS2  = 'Lookup  '", "DP2     = 'EXTVER: 2'",
    "DP2     = 'NAXES: 2'",  "DP2     = 'AXIS.1: 1'", "DP2     = 'AXIS.2: 2'", "D2IMEXT = 'jref$d2i.fits'",
    "D2IMDIS2= 'Lookup  '",  "D2IM2   = 'EXTVER: 1'", "D2IM2   = 'NAXES: 1'", "D2IM2   = 'AXIS.1: 2'"};
const char* const hstLookupNote =
    "The plate solution's distortion (CPDIS1 'LOOKUP', CPDIS2 'LOOKUP', D2IMDIS2 'LOOKUP') is not applied; Vellumar "
    "uses the rest of the solution.";

FieldOptions& sip(FieldOptions& o) {
  o.plateSolution = PlateSolution::CdMatrix;
  o.sipCornerShift = 30;
  return o;
}

// Returns the options it was given, so that a row can set one more member in the same expression,
// as in pixInsight(o).colourCube = true.
FieldOptions& pixInsight(FieldOptions& o) {
  o.format = PixelFormat::Float32;
  o.pixInsight = true;
  o.plateSolution = PlateSolution::CdMatrix;
  return o;
}

// Sets both members each time: a call without the last argument switches normalised off, even if
// it was on before.
FieldOptions& format(FieldOptions& o, PixelFormat f, bool normalised = false) {
  o.format = f;
  o.normalised = normalised;
  return o;
}

// Stars below 255 in 8-bit data.
FieldOptions& eightBit(FieldOptions& o) {
  format(o, PixelFormat::Unsigned8).gain = 0.0093;
  return o;
}

// A stack's blank border and a masked strip through the middle.
FieldOptions& blanks(FieldOptions& o) {
  o.blankBorder = 30;
  o.blankStrip = 20;
  return o;
}

// The values the SExtractor family's defaults button sets.
const std::vector<std::string> sextractorDefaults = {"--set", "edMinMag=14", "--set", "edMaxMag=18", "--set",
                                                     "minStar=2000"};

INSTANTIATE_TEST_SUITE_P(
    Fields, RealImages,
    ::testing::Values(
        // One-file colour images.
        RealCase{"ColourImageInTheRedField", [](FieldOptions& o) { o.colourCube = true; }, Choice::cubeInRed},
        RealCase{"ColourImageAsTheOnlyRgbFile", [](FieldOptions& o) { o.colourCube = true; },
                 Choice::cubeAsTheOnlyRgb},
        RealCase{"ColourImageOfNormalisedFloats",
                 [](FieldOptions& o) {
                   o.colourCube = true;
                   format(o, PixelFormat::Float32, true);
                 },
                 Choice::cubeInRed},
        RealCase{"ColourImageWithSExtractor", [](FieldOptions& o) { o.colourCube = true; }, Choice::cubeInRed, {},
                 "sextractor"},
        // PixInsight writes colour images with a CD matrix and 0..1 floats.
        RealCase{"PixInsightColourImage", [](FieldOptions& o) { pixInsight(o).colourCube = true; }, Choice::cubeInRed},
        RealCase{"PixInsightColourImageWithSExtractor", [](FieldOptions& o) { pixInsight(o).colourCube = true; },
                 Choice::cubeInRed, {}, "sextractor"},
        // SExtractor's saturation level in the scaled copies' units.
        RealCase{"PixInsightFilesWithSExtractor", [](FieldOptions& o) { pixInsight(o); }, Choice::fourFiles, {},
                 "relaxed"},
        // Header-only plate solutions.
        RealCase{"HeaderOnlySolutionWithItsSize",
                 [](FieldOptions& o) { o.headerOnly = synthetic::HeaderOnlySolution::WithSize; },
                 Choice::sizedSolution},
        RealCase{"HeaderOnlySolutionChosenBeforeTheRedImage",
                 [](FieldOptions& o) { o.headerOnly = synthetic::HeaderOnlySolution::WithoutSize; },
                 Choice::unsizedSolutionFirst,
                 {},
                 "classic",
                 {"The plate solution in \"%s\" holds no image size (IMAGEW, IMAGEH). It takes the size of the red "
                  "image: once that is chosen, the position and the search radius follow."}},
        RealCase{"HeaderOnlySolutionWithSExtractor",
                 [](FieldOptions& o) { o.headerOnly = synthetic::HeaderOnlySolution::WithSize; },
                 Choice::sizedSolution, {}, "relaxed"},
        // Plate solution forms, projections and frames.
        RealCase{"PcMatrix",
                 [](FieldOptions& o) {
                   o.plateSolution = PlateSolution::PcMatrix;
                   o.rotation = 20;
                 }},
        RealCase{"CdeltWithoutCrota", [](FieldOptions& o) { o.plateSolution = PlateSolution::CdeltOnly; }},
        RealCase{"SipDistortion",
                 [](FieldOptions& o) {
                   o.plateSolution = PlateSolution::CdMatrix;
                   o.sipCornerShift = 30;
                 }},
        RealCase{"SinProjection", [](FieldOptions& o) { o.projection = "SIN"; }},
        RealCase{"ZeaProjection", [](FieldOptions& o) { o.projection = "ZEA"; }},
        RealCase{"GalacticAxes", [](FieldOptions& o) { o.frame = synthetic::SkyFrame::Galactic; }},
        RealCase{"B1950Frame", [](FieldOptions& o) { o.frame = synthetic::SkyFrame::B1950; }},
        RealCase{"ReferencePixelOffTheImage",
                 [](FieldOptions& o) {
                   o.crpix1 = -800;
                   o.crpix2 = 2500;
                 }},
        // Distortions passed over: HST's lookup tables (they corrupted
        // wcslib's memory), a stray distortion record, IRAF's TNX with a CD
        // matrix, which is read by its linear part.
        RealCase{"SipWithHstDistortionLookupTables", [](FieldOptions& o) { sip(o); }, Choice::fourFiles, {}, "classic",
                 {hstLookupNote},
                 [](const synthetic::SyntheticField& f) { editHeader(f.wcs, 1, {}, hstLookupTables); }},
        RealCase{"ColourImageWithHstDistortionLookupTables", [](FieldOptions& o) { sip(o).colourCube = true; },
                 Choice::cubeInRed, {}, "classic", {hstLookupNote},
                 [](const synthetic::SyntheticField& f) { editHeader(f.cube, 1, {}, hstLookupTables); }},
        RealCase{"SipWithAStrayDistortionRecord", [](FieldOptions& o) { sip(o); }, Choice::fourFiles, {}, "classic",
                 {"The plate solution's distortion (DP1 without its CPDIS1) is not applied; Vellumar uses the rest of "
                  "the solution."},
                 [](const synthetic::SyntheticField& f) { editHeader(f.wcs, 1, {}, {"DP1     = 'NAXES: 2'"}); }},
        RealCase{"IrafTnxWithACdMatrix", [](FieldOptions& o) { o.plateSolution = PlateSolution::CdMatrix; },
                 Choice::fourFiles, {}, "classic",
                 {"The plate solution's IRAF distortion TNX (CTYPE1 'RA---TNX') is not applied; Vellumar reads its "
                  "linear part: the CD matrix in the gnomonic (TAN) projection."},
                 [](const synthetic::SyntheticField& f) {
                   editHeader(f.wcs, 1, {"CTYPE1", "CTYPE2"},
                              {"CTYPE1  = 'RA---TNX'", "CTYPE2  = 'DEC--TNX'",
                               "WAT1_001= 'wtype=tnx axtype=ra lngcor = \"3. 2. 2. 2. 0. 1. 0. 1. 0. 0.'",
                               "WAT2_001= 'wtype=tnx axtype=dec latcor = \"3. 2. 2. 2. 0. 1. 0. 1. 0. 0.'"});
                 }},
        RealCase{"PlateSolutionInThePrimaryHeaderPixelsInAnExtension",
                 [](FieldOptions& o) { o.layout = synthetic::ImageLayout::Extension; }, Choice::fourFiles, {},
                 "classic", {}, [](const synthetic::SyntheticField& f) { moveSolutionToPrimary(f.wcs); }},
        // Pixel formats and image forms. 8-bit data are measured on the
        // 16-bit scale: the default minimum flux keeps its meaning.
        RealCase{"EightBit", [](FieldOptions& o) { eightBit(o); }},
        // SExtractor with its family's defaults. A sky gradient spreads the
        // sky's fraction of an ADU over the field: on a flat 8-bit sky of
        // sub-ADU noise SExtractor's own background (a median of whole
        // numbers) is off by that fraction.
        RealCase{"EightBitWithSExtractor", [](FieldOptions& o) { eightBit(o).skyGradient = 2000; },
                 Choice::fourFiles, sextractorDefaults, "sextractor"},
        RealCase{"SixteenBitScaled", [](FieldOptions& o) { format(o, PixelFormat::Scaled16); }},
        RealCase{"UnsignedThirtyTwoBit", [](FieldOptions& o) { format(o, PixelFormat::Unsigned32); }},
        RealCase{"SixtyFourBitIntegers", [](FieldOptions& o) { format(o, PixelFormat::Integer64); }},
        RealCase{"SixtyFourBitFloats", [](FieldOptions& o) { format(o, PixelFormat::Float64); }},
        RealCase{"NormalisedThirtyTwoBitFloats", [](FieldOptions& o) { format(o, PixelFormat::Float32, true); }},
        RealCase{"NormalisedSixtyFourBitFloats", [](FieldOptions& o) { format(o, PixelFormat::Float64, true); }},
        RealCase{"NormalisedFloatsWithSExtractor", [](FieldOptions& o) { format(o, PixelFormat::Float32, true); },
                 Choice::fourFiles, {}, "sextractor"},
        RealCase{"ImagesInTheFirstExtension", [](FieldOptions& o) { o.layout = synthetic::ImageLayout::Extension; }},
        RealCase{"TileCompressedImages", [](FieldOptions& o) { o.layout = synthetic::ImageLayout::Compressed; }},
        RealCase{"TileCompressedWithSExtractor",
                 [](FieldOptions& o) { o.layout = synthetic::ImageLayout::Compressed; }, Choice::fourFiles, {},
                 "sextractor"},
        // Blank (NaN) pixels: a stack's border and a masked strip. The dead
        // zone inside the border puts grid cells and stars on blanks.
        RealCase{"FloatsWithBlankBorderAndStrip", [](FieldOptions& o) { blanks(format(o, PixelFormat::Float32)); },
                 Choice::fourFiles, {"--set", "deadZone=10"}},
        RealCase{"FloatsWithBlanksAndSExtractor", [](FieldOptions& o) { blanks(format(o, PixelFormat::Float32)); },
                 Choice::fourFiles, {}, "sextractor"},
        RealCase{"FloatsWithBlanksAndSExtractorRelaxed",
                 [](FieldOptions& o) { blanks(format(o, PixelFormat::Float32)); }, Choice::fourFiles, {}, "relaxed"},
        // SExtractor measures copies of these: the blanks go as NaN.
        RealCase{"NormalisedFloatsWithBlanksAndSExtractor",
                 [](FieldOptions& o) { blanks(format(o, PixelFormat::Float32, true)); }, Choice::fourFiles, {},
                 "sextractor"},
        RealCase{"NormalisedFloatsWithBlanks", [](FieldOptions& o) { blanks(format(o, PixelFormat::Float32, true)); },
                 Choice::fourFiles, {"--set", "deadZone=10"}},
        RealCase{"SixtyFourBitFloatsWithBlanks", [](FieldOptions& o) { blanks(format(o, PixelFormat::Float64)); }},
        RealCase{"TileCompressedFloatsWithBlanks",
                 [](FieldOptions& o) {
                   blanks(format(o, PixelFormat::Float32)).layout = synthetic::ImageLayout::Compressed;
                 }},
        // Normalised data with 0.1 % of their pixels just outside 0..1.
        RealCase{"NormalisedFloatsSlightlyOutsideZeroToOne",
                 [](FieldOptions& o) { format(o, PixelFormat::Float32, true).outsideUnit = 0.001; }},
        RealCase{"NormalisedSixtyFourBitFloatsSlightlyOutsideZeroToOne",
                 [](FieldOptions& o) { format(o, PixelFormat::Float64, true).outsideUnit = 0.001; }},
        RealCase{"NormalisedFloatsSlightlyOutsideZeroToOneWithSExtractor",
                 [](FieldOptions& o) { format(o, PixelFormat::Float32, true).outsideUnit = 0.001; },
                 Choice::fourFiles, {}, "sextractor"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- where the stars are measured under a SIP distortion ---

struct TableStar {
  // Position and B magnitude as the program's result table gives them; the origin of x and y
  // depends on the method that measured them.
  double x, y, bMag;
};

// Picks the stars the calibration used out of the result table. Cells are reached by fixed column
// numbers, so a change in the table's columns must be followed here; a cell that is not a number
// makes std::stod throw and fails the test.
std::vector<TableStar> usedStars(const std::string& json) {
  std::vector<TableStar> stars;
  const auto table = testing::jsonTable(json);
  // Row 0 is the heading. An empty table never enters the loop and gives an empty list.
  for (size_t r = 1; r < table.size(); ++r) {
    if (table[r][0] != "Yes") continue;
    stars.push_back({std::stod(table[r][6]), std::stod(table[r][7]), std::stod(table[r][4])});
  }
  return stars;
}

// Compares the positions the program reports with those where the stars were drawn. Right factors
// alone would not prove this, so each used star is traced back to its drawn one, and its distance
// is set against the error that ignoring the distortion would cause.
TEST(SipDistortion, MovesTheCornersAndTheStarsAreMeasuredWhereTheyAreDrawn) {
  FieldOptions options;
  options.plateSolution = PlateSolution::CdMatrix;
  options.sipCornerShift = 30;
  options.rotation = 8;
  Scene scene(options);

  // Where a reading without the distortion would put the stars.
  synthetic::PlateSolutionModel plain = synthetic::makePlateSolution(options);
  // All else stays as in the generated field, so the gap between this model and the drawn
  // positions is the distortion alone. It has to be cleared before the projection is built from
  // it.
  plain.sipK = 0;
  synthetic::Projection tanOnly(plain);

  for (const char* method : {"classic", "sextractor"}) {
    SCOPED_TRACE(method);
    // Decides below which pair of drawn coordinates the table is compared with, as well as whether
    // the SExtractor limits are needed.
    const bool classic = std::string(method) == "classic";
    std::vector<std::string> before = {"--method", method};
    if (!classic)
      before.insert(before.end(), {"--set", "edMinMag=16.0", "--set", "edMaxMag=19.0", "--set", "minStar=50"});
    const CliResult run = scene.calibrate(Choice::fourFiles, before);
    expectTrueFactors(run, scene.field, std::string("SipPositions-") + method);
    double worst = 0, largestShift = 0;
    size_t matched = 0;
    for (const TableStar& t : usedStars(run.output)) {
      // The drawn star of that B magnitude nearest the table's position:
      // array positions from 0 for the Classic method, FITS positions for
      // SExtractor.
      const synthetic::SyntheticStar* best = nullptr;
      // Larger than any distance inside the image, whose diagonal is 2000 pixels, so the first
      // star of fitting magnitude is taken.
      double bestDistance = 1e9;
      for (const auto& s : scene.field.stars) {
        // Wide enough for a magnitude rounded to two decimals, which is off by up to 0.005: a
        // drawn 17.234 still meets a 17.23 in the table. Without this filter a faint neighbour
        // could pass for the measured star and hide a wrong position.
        if (std::fabs(s.bMag - t.bMag) > 0.006) continue;
        const double d = classic ? std::hypot(s.rgbX - t.x, s.rgbY - t.y) : std::hypot(s.wcsX - t.x, s.wcsY - t.y);
        // The comma joins both assignments into the one statement under the if, so the distance
        // and its star change together.
        if (d < bestDistance) bestDistance = d, best = &s;
      }
      // Ends the test before best is dereferenced below, when no drawn star has the magnitude of
      // the table's row.
      ASSERT_NE(best, nullptr);
      ++matched;
      worst = std::max(worst, bestDistance);
      // Projects the star's true sky position without the distortion. The result is compared with
      // wcsX and wcsY for both methods, since both sides are then positions from a plate solution
      // and not from a table.
      const synthetic::PixelPosition p = tanOnly.toPixel({best->ra, best->dec});
      largestShift = std::max(largestShift, std::hypot(p.x - best->wcsX, p.y - best->wcsY));
    }
    std::cout << "[ sip      ] " << method << ": " << matched << " stars, farthest from its drawn centre "
              << worst << " px; without the distortion up to " << largestShift << " px off\n";
    // Without this count an empty star list would leave worst at 0 and let the next check pass on
    // nothing.
    EXPECT_GE(matched, 30u);
    // Far below the 15 pixels demanded next, so a program that ignored the distortion could not
    // meet both limits.
    EXPECT_LE(worst, 1.5);
    EXPECT_GE(largestShift, 15.0);  // the distortion matters where the stars are
  }
}

// --- the query centred on the image's middle ---

TEST(QueryCentre, IsTheSkyPositionOfTheImagesMiddle) {
  // The reference pixel far off the image, and a few pixels off the middle
  // of the 1600 x 1200 image (800.5, 600.5): 5 pixels are 6 arc seconds,
  // which the query must not lose to the reference point.
  struct Case {
    const char* name;
    double crpix1, crpix2;
    double offTheReference;  // degrees between the middle and CRVAL, at least
  };
  for (const Case& c : {Case{"offTheImage", -800, 2500, 0.1}, Case{"aFewPixelsOff", 805.5, 597.5, 0.0015}}) {
    SCOPED_TRACE(c.name);
    FieldOptions options;
    options.crpix1 = c.crpix1;
    options.crpix2 = c.crpix2;
    Scene scene(options);
    const CliResult run = scene.calibrate(Choice::fourFiles);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const std::string position = *testing::jsonStateValue(run.output, "vizierPosition");
    double ra = 0, dec = 0;
    ASSERT_EQ(std::sscanf(position.c_str(), "&-c=%lf%lf", &ra, &dec), 2) << position;
    std::cout << "[ centre   ] " << c.name << ": query " << position << ", middle " << scene.field.middleRa << " "
              << scene.field.middleDec << ", reference " << options.centreRa << " " << options.centreDec << "\n";
    // The centre is kept as a 32-bit float: some 0.05 arc seconds.
    EXPECT_NEAR(ra, scene.field.middleRa, 2e-5);
    EXPECT_NEAR(dec, scene.field.middleDec, 2e-5);
    EXPECT_GT(std::hypot((ra - options.centreRa) * std::cos(dec * M_PI / 180), dec - options.centreDec),
              c.offTheReference);
  }
}

// --- bad input keeps its clear message ---

TEST(RealImagesRefused, ColourImagesOfTwoOrFourPlanesAndMismatchedSizes) {
  // The plane counts on either side of the valid 3. Each pass has a folder of its own and needs
  // neither field nor server, as the file is refused on its header.
  for (int planes : {2, 4}) {
    SCOPED_TRACE(planes);
    ScratchFolder folder;
    testing::FitsImage cube;
    cube.width = 20;
    cube.height = 10;
    cube.planes = planes;
    // 20 x 10 pixels for each plane: 400 values for two planes, 800 for four.
    cube.stored.assign(static_cast<size_t>(200 * planes), 0.0);
    const auto path = folder.file("cube.fit");
    testing::writeFits(path, cube);
    const CliResult run =
        testing::runCli({"--folder", folder.path().string(), "--red", path.string(), "--calibrate", "--json"});
    const std::vector<std::string> messages = testing::jsonMessages(run.output);
    // Must stop the test on a mismatch, because messages[0] is read next.
    ASSERT_EQ(messages.size(), 1u) << run.output;
    EXPECT_EQ(messages[0], "The file \"" + path.string() + "\" holds " + std::to_string(planes) +
                               " image planes (NAXIS3 = " + std::to_string(planes) +
                               "); a colour image has 3: red, green and blue.");
    // The refused path must not stay behind in the control.
    EXPECT_EQ(testing::jsonControlText(run.output, "Edit1"), "");
  }

  // A colour image of 1600 x 1200 with the plate solution of a smaller image.
  FieldOptions options;
  options.colourCube = true;
  Scene scene(options);
  FieldOptions smaller;
  smaller.width = 800;
  smaller.height = 600;
  // Both fields are written to the same images folder; a base name of its own keeps this one from
  // overwriting the files of the first.
  smaller.baseName = "small";
  const auto other = synthetic::generateField(smaller, scene.images.path());
  const CliResult run = testing::runCli({"--folder", scene.program.path().string(), "--wcs", other.wcs.string(),
                                         "--red", scene.field.cube.string(), "--calibrate", "--json"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(testing::jsonMessages(run.output),
            std::vector<std::string>{"The plate solution is for an image of 800 x 600 pixels, but the red, green "
                                     "and blue images are 1600 x 1200."});
  // The mismatch has to be noticed before the catalogue is asked, so the server must not have seen
  // a request.
  EXPECT_TRUE(scene.server.requests().empty());
}

// Floating-point data near 0 to 1 that are not normalised data: the
// message names the cause, for every method, before any star is measured.
TEST(RealImagesRefused, FloatsNearZeroToOneThatAreNotNormalisedSayWhy) {
  FieldOptions options;
  format(options, PixelFormat::Float32, true).outsideUnit = 0.002;
  Scene scene(options);
  for (const char* method : {"classic", "sextractor"}) {
    SCOPED_TRACE(method);
    const CliResult run = scene.calibrate(Choice::fourFiles, {"--method", method, "--set", "edMinMag=16.0", "--set",
                                                               "edMaxMag=19.0", "--set", "minStar=50"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(testing::jsonMessages(run.output),
              std::vector<std::string>{"The red data lie near 0 to 1 but are not normalised data: 0.2 % of their "
                                       "pixels lie outside 0 to 1, where at most 0.1 % may. As whole numbers they "
                                       "cannot be measured: scale them to 0 to 1, or to ADU."});
    EXPECT_EQ(testing::jsonControlText(run.output, "gFact"), "");
  }
}

// An axis count below 0 (wcslib's scanner wraps -2147483649 to 2147483647
// axes) is refused before wcslib sees it, in an image's header and in a
// header-only solution's.
TEST(RealImagesRefused, NegativeAxisCountsOfThePlateSolution) {
  FieldOptions options;
  sip(options);
  options.headerOnly = synthetic::HeaderOnlySolution::WithSize;
  Scene scene(options);
  editHeader(scene.field.wcs, 1, {}, {"WCSAXES =          -2147483649"});
  std::string solution = testing::readFile(scene.field.solution);
  const size_t naxis = solution.find("NAXIS   =");
  ASSERT_NE(naxis, std::string::npos);
  solution.replace(naxis, 80, testing::card("NAXIS", "-2147483649"));
  testing::writeFile(scene.field.solution, solution);
  for (const auto& [file, keyword] : {std::pair{scene.field.wcs, "WCSAXES"}, std::pair{scene.field.solution, "NAXIS"}}) {
    SCOPED_TRACE(keyword);
    const CliResult run = testing::runCli({"--folder", scene.program.path().string(), "--red",
                                           scene.field.red.string(), "--green", scene.field.green.string(), "--blue",
                                           scene.field.blue.string(), "--wcs", file.string(), "--calibrate", "--json"});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(testing::jsonMessages(run.output),
              (std::vector<std::string>{"The plate solution's " + std::string(keyword) +
                                            " (-2147483649) is no count of axes.",
                                        "Function loadWCS_KeyWords failed for the WCS File.\nDid you plate solve "
                                        "the image?"}));
    EXPECT_TRUE(scene.server.requests().empty());
  }
}

}  // namespace
}  // namespace vellumar
