#include "command_line.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <system_error>

#include "star_catalogue.h"

namespace vellumar::synthetic {

namespace {

std::invalid_argument usage(const std::string& text) { return std::invalid_argument(text); }

double number(const std::string& option, const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end)
    throw usage("The value of " + option + " is not a number: \"" + text + "\".");
  return value;
}

long long integer(const std::string& option, const std::string& text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end)
    throw usage("The value of " + option + " is not a whole number: \"" + text + "\".");
  return value;
}

int count(const std::string& option, const std::string& text) {
  const long long value = integer(option, text);
  if (value < 0 || value > 1000000)
    throw usage("The value of " + option + " must lie between 0 and 1000000: \"" + text + "\".");
  return static_cast<int>(value);
}

}  // namespace

std::string usageText() {
  return R"(Usage: vellumar-synthetic-sky --out FOLDER [options]

Writes FOLDER/<name>_red.fit, _green.fit, _blue.fit, _wcs.fit (the plate-solved
image) and _nomad.tsv (the NOMAD answer for the local catalogue server). A star
of solar colour has green flux = red flux / GREEN and blue flux = red flux /
BLUE, so the calibration finds gFact = GREEN x 0.93 and bFact = BLUE x 0.88.

  --out FOLDER            folder for the files (created when missing)
  --benchmark             start from the benchmark field (6000 x 4000,
                          5000 stars); later options change it
  --name BASE             base of the file names (default field)
  --width N, --height N   image size in pixels (default 1600 x 1200)
  --format F              u16 (BZERO 32768), u16-32767, s16, i32, f32,
                          pixinsight (32-bit float in 0..1), u8, s16-scaled
                          (BSCALE 1.5, BZERO 100), u32 (BZERO 2^31), i64, f64,
                          f32-normalised or f64-normalised (0..1 for
                          0..65535 ADU); default u16
  --gain G                physical value per ADU of the integer formats
                          (default 1)
  --blank-border PX       floating-point formats: blank (NaN) pixels in a
                          border PX wide on every side of the four images
  --blank-strip PX        floating-point formats: a blank strip of PX columns
                          about the middle column
  --outside-unit F        normalised formats: the share F of each image's
                          pixels just outside 0..1 (half of them the star
                          cores above 1, half anywhere below 0)
  --plate cd|cdelt|pc|cdelt-only
                          CD matrix, CDELT with CROTA, CDELT with PC, or
                          CDELT alone (no rotation); default cdelt
  --projection P          projection code of CTYPE (default TAN; SIN, ZEA, ...)
  --sip PX                SIP distortion moving the corners out by PX pixels
  --frame F               j2000 (default), b1950 (FK4) or galactic
  --layout L              primary (default), extension (image in the first
                          extension) or compressed (tile-compressed .fits.fz)
  --cube                  also write <name>_rgb.fit, the three colour planes
                          in one image (NAXIS3 = 3)
  --solution-only sized|unsized
                          also write <name>_solution.wcs, the plate solution
                          without pixels (NAXIS 0), with or without
                          IMAGEW/IMAGEH
  --ra DEG, --dec DEG     field centre, CRVAL1 and CRVAL2 (default 150, 30)
  --crpix1 X, --crpix2 Y  reference pixel (default the image middle)
  --scale ARCSEC          pixel scale (default 1.2)
  --rotation DEG          CROTA2 (default 0)
  --east-right            right ascension grows to the right (CDELT1 > 0)
  --mirror                store the red, green and blue rows mirrored
  --unsolved-colours      no plate solution in the red, green and blue images
  --no-solution           no plate solution in any image (a field to be
                          plate-solved); the true one goes to <name>_truth.wcs
  --star-table            also write <name>_stars.fits, the catalogue stars
                          (RA, DEC, MAG) for build-astrometry-index
  --header-hints          write OBJCTRA, OBJCTDEC, FOCALLEN, XPIXSZ and
                          XBINNING, a capture program's hints for a solver
  --stars-from-index FILE the stars of an astrometry.net index file (such as
                          Debian's index-tycho2-10) around --ra, --dec in
                          place of the invented ones: real stars' positions
  --sky R,G,B | --sky S   sky levels in ADU (default 1000,900,800)
  --gradient ADU          sky rise from the left to the right edge (default 0)
  --noise ADU             Gaussian noise per pixel (default 5)
  --fwhm PX               FWHM of the Gaussian stars (default 3)
  --green F, --blue F     true factors red/green, red/blue (default 1.25, 1.60)
  --green-nomad F, --blue-nomad F   NOMAD constants (default 0.93, 0.88)
  --scatter F             relative spread of solar stars' ratios (default 0.01)
  --outliers N            solar-coloured stars whose ratios lie off the truth
                          (default 0), by --outlier-offset F (default 0.25)
  --clip ADU              clip every pixel at ADU, as a camera's full well
                          does (default 0: only the format's range)
  --ref-mag M, --ref-flux ADU       a star of R = M has red flux ADU
                          (default 19, 16000)
  --solar N, --border N, --off-image N, --off-colour N, --off-magnitude N,
  --crowded N             catalogue stars of each kind
                          (default 120, 12, 12, 40, 30, 10)
  --gaia                  also write <name>_gaia.csv, the Gaia DR3 answer of a
                          TAP service (CSV, positions at epoch 2016.0)
  --catalogue-errors      give the NOMAD answer photographic errors (B and R
                          0.25 mag, V 0.1, 1 sigma) and the Gaia answer Gaia's
                          (0.01 to 0.02 mag), from the same true stars
  --date-obs DATE         DATE-OBS of the images, YYYY-MM-DD[Thh:mm:ss]
                          (default none: J2000)
  --proper-motion MAS     proper motions up to MAS mas/yr (default 0)
  --seed N                random seed (default 1)
  --help                  this text
)";
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  FieldOptions& o = line.options;
  bool haveFolder = false;
  std::filesystem::path indexStars;

  using Handler = std::function<void(const std::string& option, const std::string& value)>;
  const std::map<std::string, Handler> valued = {
      {"--out",
       [&](auto&, auto& v) {
         line.folder = v;
         haveFolder = !v.empty();
       }},
      {"--name", [&](auto&, auto& v) { o.baseName = v; }},
      {"--width",
       [&](auto& n, auto& v) { o.width = static_cast<int>(std::clamp(integer(n, v), -1ll, 1000000ll)); }},
      {"--height",
       [&](auto& n, auto& v) { o.height = static_cast<int>(std::clamp(integer(n, v), -1ll, 1000000ll)); }},
      {"--format",
       [&](auto& n, auto& v) {
         o.pixInsight = false;
         o.normalised = false;
         o.unsignedZero = 32768;
         if (v == "u16")
           o.format = PixelFormat::Unsigned16;
         else if (v == "u16-32767")
           o.format = PixelFormat::Unsigned16, o.unsignedZero = 32767;
         else if (v == "s16")
           o.format = PixelFormat::Signed16;
         else if (v == "i32")
           o.format = PixelFormat::Integer32;
         else if (v == "f32")
           o.format = PixelFormat::Float32;
         else if (v == "pixinsight")
           o.format = PixelFormat::Float32, o.pixInsight = true;
         else if (v == "u8")
           o.format = PixelFormat::Unsigned8;
         else if (v == "s16-scaled")
           o.format = PixelFormat::Scaled16;
         else if (v == "u32")
           o.format = PixelFormat::Unsigned32;
         else if (v == "i64")
           o.format = PixelFormat::Integer64;
         else if (v == "f64")
           o.format = PixelFormat::Float64;
         else if (v == "f32-normalised")
           o.format = PixelFormat::Float32, o.normalised = true;
         else if (v == "f64-normalised")
           o.format = PixelFormat::Float64, o.normalised = true;
         else
           throw usage("Unknown " + n + " \"" + v +
                       "\": use u16, u16-32767, s16, i32, f32, pixinsight, u8, s16-scaled, u32, i64, f64, "
                       "f32-normalised or f64-normalised.");
       }},
      {"--gain", [&](auto& n, auto& v) { o.gain = number(n, v); }},
      {"--blank-border", [&](auto& n, auto& v) { o.blankBorder = count(n, v); }},
      {"--blank-strip", [&](auto& n, auto& v) { o.blankStrip = count(n, v); }},
      {"--outside-unit", [&](auto& n, auto& v) { o.outsideUnit = number(n, v); }},
      {"--projection", [&](auto&, auto& v) { o.projection = v; }},
      {"--sip", [&](auto& n, auto& v) { o.sipCornerShift = number(n, v); }},
      {"--frame",
       [&](auto& n, auto& v) {
         if (v == "j2000")
           o.frame = SkyFrame::J2000;
         else if (v == "b1950")
           o.frame = SkyFrame::B1950;
         else if (v == "galactic")
           o.frame = SkyFrame::Galactic;
         else
           throw usage("Unknown " + n + " \"" + v + "\": use j2000, b1950 or galactic.");
       }},
      {"--layout",
       [&](auto& n, auto& v) {
         if (v == "primary")
           o.layout = ImageLayout::Primary;
         else if (v == "extension")
           o.layout = ImageLayout::Extension;
         else if (v == "compressed")
           o.layout = ImageLayout::Compressed;
         else
           throw usage("Unknown " + n + " \"" + v + "\": use primary, extension or compressed.");
       }},
      {"--solution-only",
       [&](auto& n, auto& v) {
         if (v == "sized")
           o.headerOnly = HeaderOnlySolution::WithSize;
         else if (v == "unsized")
           o.headerOnly = HeaderOnlySolution::WithoutSize;
         else
           throw usage("Unknown " + n + " \"" + v + "\": use sized or unsized.");
       }},
      {"--plate",
       [&](auto& n, auto& v) {
         if (v == "cd")
           o.plateSolution = PlateSolution::CdMatrix;
         else if (v == "cdelt")
           o.plateSolution = PlateSolution::CdeltCrota;
         else if (v == "pc")
           o.plateSolution = PlateSolution::PcMatrix;
         else if (v == "cdelt-only")
           o.plateSolution = PlateSolution::CdeltOnly;
         else
           throw usage("Unknown " + n + " \"" + v + "\": use cd, cdelt, pc or cdelt-only.");
       }},
      {"--ra", [&](auto& n, auto& v) { o.centreRa = number(n, v); }},
      {"--dec", [&](auto& n, auto& v) { o.centreDec = number(n, v); }},
      {"--crpix1", [&](auto& n, auto& v) { o.crpix1 = number(n, v); }},
      {"--crpix2", [&](auto& n, auto& v) { o.crpix2 = number(n, v); }},
      {"--scale", [&](auto& n, auto& v) { o.pixelScale = number(n, v); }},
      {"--rotation", [&](auto& n, auto& v) { o.rotation = number(n, v); }},
      {"--sky",
       [&](auto& n, auto& v) {
         std::vector<double> levels;
         std::size_t start = 0;
         while (true) {
           const std::size_t comma = v.find(',', start);
           levels.push_back(number(n, v.substr(start, comma - start)));
           if (comma == std::string::npos) break;
           start = comma + 1;
         }
         if (levels.size() == 1) levels = {levels[0], levels[0], levels[0]};
         if (levels.size() != 3)
           throw usage("The value of " + n + " must be one level or three: \"" + v + "\".");
         o.skyRed = levels[0], o.skyGreen = levels[1], o.skyBlue = levels[2];
       }},
      {"--gradient", [&](auto& n, auto& v) { o.skyGradient = number(n, v); }},
      {"--noise", [&](auto& n, auto& v) { o.noise = number(n, v); }},
      {"--fwhm", [&](auto& n, auto& v) { o.fwhm = number(n, v); }},
      {"--green", [&](auto& n, auto& v) { o.trueGreen = number(n, v); }},
      {"--blue", [&](auto& n, auto& v) { o.trueBlue = number(n, v); }},
      {"--green-nomad", [&](auto& n, auto& v) { o.greenNomad = number(n, v); }},
      {"--blue-nomad", [&](auto& n, auto& v) { o.blueNomad = number(n, v); }},
      {"--scatter", [&](auto& n, auto& v) { o.ratioScatter = number(n, v); }},
      {"--ref-mag", [&](auto& n, auto& v) { o.referenceMag = number(n, v); }},
      {"--ref-flux", [&](auto& n, auto& v) { o.referenceRedFlux = number(n, v); }},
      {"--solar", [&](auto& n, auto& v) { o.counts.solar = count(n, v); }},
      {"--border", [&](auto& n, auto& v) { o.counts.border = count(n, v); }},
      {"--off-image", [&](auto& n, auto& v) { o.counts.offImage = count(n, v); }},
      {"--off-colour", [&](auto& n, auto& v) { o.counts.offColour = count(n, v); }},
      {"--off-magnitude", [&](auto& n, auto& v) { o.counts.offMagnitude = count(n, v); }},
      {"--crowded", [&](auto& n, auto& v) { o.counts.crowded = count(n, v); }},
      {"--outliers", [&](auto& n, auto& v) { o.counts.outlier = count(n, v); }},
      {"--outlier-offset", [&](auto& n, auto& v) { o.outlierOffset = number(n, v); }},
      {"--clip", [&](auto& n, auto& v) { o.clipLevel = number(n, v); }},
      {"--date-obs", [&](auto&, auto& v) { o.observationDate = v; }},
      {"--proper-motion", [&](auto& n, auto& v) { o.properMotion = number(n, v); }},
      {"--stars-from-index", [&](auto&, auto& v) { indexStars = v; }},
      {"--seed",
       [&](auto& n, auto& v) {
         std::uint64_t value = 0;
         const char* end = v.data() + v.size();
         auto [ptr, ec] = std::from_chars(v.data(), end, value);
         if (v.empty() || ec != std::errc() || ptr != end)
           throw usage("The value of " + n + " is not a whole number of 0 or more: \"" + v + "\".");
         o.seed = value;
       }},
  };
  const std::map<std::string, std::function<void()>> flags = {
      {"--benchmark", [&] { o = benchmarkField(); }},
      {"--east-right", [&] { o.eastLeft = false; }},
      {"--mirror", [&] { o.mirrorRgb = true; }},
      {"--unsolved-colours", [&] { o.plateSolveColours = false; }},
      {"--cube", [&] { o.colourCube = true; }},
      {"--gaia", [&] { o.gaiaAnswer = true; }},
      {"--catalogue-errors", [&] { o.catalogueErrors = true; }},
      {"--no-solution", [&] { o.withoutSolution = true; }},
      {"--star-table", [&] { o.starTable = true; }},
      {"--header-hints", [&] { o.headerHints = true; }},
      {"--help", [&] { line.help = true; }},
  };

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    if (auto flag = flags.find(option); flag != flags.end()) {
      flag->second();
      continue;
    }
    auto handler = valued.find(option);
    if (handler == valued.end()) throw usage("Unknown option \"" + option + "\".");
    if (i + 1 >= arguments.size()) throw usage("The option " + option + " needs a value.");
    handler->second(option, arguments[++i]);
  }
  if (!line.help && !haveFolder) throw usage("The option --out FOLDER is required.");
  if (!line.help && !indexStars.empty()) {
    // The stars of the image's circle and a little beyond its corners.
    const double halfDiagonal = std::hypot(o.width, o.height) / 2.0 * o.pixelScale / 3600.0;
    o.listedStars = readIndexStars(indexStars, o.centreRa, o.centreDec, halfDiagonal * 1.2);
  }
  return line;
}

std::string summaryText(const SyntheticField& field) {
  char text[256];
  std::string out;
  out += "red " + field.red.string() + "\n";
  out += "green " + field.green.string() + "\n";
  out += "blue " + field.blue.string() + "\n";
  out += "wcs " + field.wcs.string() + "\n";
  if (!field.cube.empty()) out += "cube " + field.cube.string() + "\n";
  if (!field.solution.empty()) out += "solution " + field.solution.string() + "\n";
  if (!field.truth.empty()) out += "truth " + field.truth.string() + "\n";
  if (!field.starTable.empty()) out += "stars " + field.starTable.string() + "\n";
  out += "answer " + field.answer.string() + "\n";
  if (!field.gaiaAnswer.empty()) out += "gaia-answer " + field.gaiaAnswer.string() + "\n";
  std::snprintf(text, sizeof text,
                "true-green %.4f\ntrue-blue %.4f\nexpected-gFact %.4f\nexpected-bFact %.4f\n"
                "search-radius-arcmin %.3f\ndead-zone %d\n",
                field.trueGreen, field.trueBlue, field.expectedGreenFactor, field.expectedBlueFactor,
                field.searchRadiusArcmin, field.defaultDeadZone);
  out += text;
  std::map<std::string, int> kinds;
  for (StarKind k : {StarKind::Solar, StarKind::Crowded, StarKind::Border, StarKind::OffImage,
                     StarKind::OffColour, StarKind::OffMagnitude, StarKind::Outlier})
    kinds[kindName(k)] = 0;
  for (const SyntheticStar& s : field.stars) ++kinds[kindName(s.kind)];
  for (const auto& [name, n] : kinds) out += "stars-" + name + " " + std::to_string(n) + "\n";
  return out;
}

}  // namespace vellumar::synthetic
