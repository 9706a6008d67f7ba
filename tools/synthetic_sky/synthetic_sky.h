// The synthetic-sky generator: a red, a green, a blue and a plate-solved FITS
// image of an invented star field, written with cfitsio, and the NOMAD answer
// that a VizieR mirror would give for that field, for the local catalogue
// server. The colour factors that a correct calibration must find are known.
//
// The meaning of the true factors. A star of solar colour has, in total ADU,
//     green flux = red flux / trueGreen      blue flux = red flux / trueBlue
// so the per-star factors the program measures, red flux ÷ green flux and
// red flux ÷ blue flux, come out as trueGreen and trueBlue; multiplying the
// green channel by trueGreen and the blue one by trueBlue makes the star
// white. With the NOMAD adjustment constants in force (green 0.93, blue 0.88
// by default) the shown factors are trueGreen × 0.93 and trueBlue × 0.88:
// `expectedGreenFactor` and `expectedBlueFactor` of the result.
//
// Stars are placed with wcslib from the plate solution written into the
// files; the program's own transforms are never used here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vellumar::synthetic {

// The pixel formats of the images. The first four are the program's
// original formats, numbered with its format codes.
enum class PixelFormat {
  Unsigned16 = 1,  // BITPIX 16 with BZERO 32768 (or 32767) and BSCALE 1
  Float32 = 2,     // BITPIX -32, values in ADU (or 0..1 for PixInsight and normalised data)
  Integer32 = 3,   // BITPIX 32, no BZERO or BSCALE
  Signed16 = 4,    // BITPIX 16, no BZERO or BSCALE
  Unsigned8,       // BITPIX 8, no BZERO or BSCALE
  Scaled16,        // BITPIX 16 with BSCALE 1.5 and BZERO 100 (physical = 1.5 * stored + 100)
  Unsigned32,      // BITPIX 32 with BZERO 2147483648 and BSCALE 1
  Integer64,       // BITPIX 64, no BZERO or BSCALE
  Float64,         // BITPIX -64, values in ADU (or 0..1 for normalised data)
};

// The form of the plate solution's scale and rotation.
enum class PlateSolution {
  CdMatrix,    // CD1_1 .. CD2_2 (no CDELT, no CROTA)
  CdeltCrota,  // CDELT1, CDELT2, CROTA1 = CROTA2 (no CD matrix)
  PcMatrix,    // CDELT1, CDELT2 and the rotation as PC1_1 .. PC2_2
  CdeltOnly,   // CDELT1, CDELT2 alone: no rotation (the rotation must be 0)
};

// The celestial frame the plate solution is written in. The field centre and
// the catalogue are always J2000 equatorial; the solution's CRVAL and axes
// are in this frame.
enum class SkyFrame {
  J2000,     // RA/DEC with EQUINOX 2000 (no RADESYS card)
  B1950,     // RA/DEC with RADESYS 'FK4' and EQUINOX 1950
  Galactic,  // GLON/GLAT
};

// Where the images' pixels are stored in their files.
enum class ImageLayout {
  Primary,     // the primary array
  Extension,   // the first extension, after an empty primary header
  Compressed,  // a tile-compressed image extension (files named .fits.fz)
};

// The header-only plate solution (NAXIS 0) written beside the images, as
// plate solvers write ".wcs" files.
enum class HeaderOnlySolution {
  None,
  WithSize,     // with IMAGEW and IMAGEH
  WithoutSize,  // the solution alone
};

// What each catalogue star is there to exercise.
enum class StarKind {
  Solar,         // inside the colour and magnitude windows, inside the usable area
  Border,        // as Solar, but in the dead-zone border (10 % of the height)
  OffImage,      // as Solar, but outside the image, inside the search circle
  OffColour,     // magnitudes inside the window, B − V or V − R outside it;
                 // flux ratios follow its colour, so it would spoil the result
  OffMagnitude,  // solar colour, B, V or R outside the magnitude window and
                 // outside 14..19 as well (brighter ones saturate the 16-bit
                 // formats)
  Crowded,       // as Solar, fainter, 8 to 20 pixels from a Solar star in x and y
  Outlier,       // as Solar, but its flux ratios lie outlierOffset from the
                 // truth (a variable star or a catalogue error): the kind of
                 // star outlier removal is for
};

std::string kindName(StarKind kind);

// How many catalogue stars of each kind; a count left out is 0.
struct StarCounts {
  int solar = 0;
  int border = 0;
  int offImage = 0;
  int offColour = 0;
  int offMagnitude = 0;
  int crowded = 0;  // each beside a different Solar star; at most `solar`
  int outlier = 0;
  int total() const;
};

// A star at a given sky position (a real catalogue's, say), drawn in place
// of the invented kinds.
struct ListedStar {
  double ra = 0, dec = 0;  // J2000, degrees
  double vMag = 0;         // V magnitude
};

struct FieldOptions {
  int width = 1600;   // NAXIS1, pixels
  int height = 1200;  // NAXIS2, pixels
  PixelFormat format = PixelFormat::Unsigned16;
  int unsignedZero = 32768;  // BZERO of Unsigned16: 32768 or 32767
  // Float32 only: PixInsight data, values in 0.0..1.0 (ADU / 65000, the
  // program's scale for such data) and a PROGRAM card naming PixInsight in
  // every header. The program recognises them only with a CD matrix.
  bool pixInsight = false;

  // Float32 or Float64 only: normalised data, values in 0.0..1.0 (ADU /
  // 65535, the usual output of stacking programs), with no PROGRAM card.
  bool normalised = false;
  // Physical value per ADU for the integer formats (8-bit data need a small
  // one to keep the stars below 255).
  double gain = 1.0;
  // Floating-point formats only: blank pixels (NaN) in all four images, in
  // a border this many pixels wide on every side (a stack's border) and in
  // a strip of this many columns about the middle column (a masked strip);
  // 0 for none.
  int blankBorder = 0;
  int blankStrip = 0;
  // Normalised data only: this share (0..0.5) of each image's pixels lies
  // just outside 0..1, as calibrated, sky-subtracted or stacked data hold a
  // few: half of them the brightest pixels (star cores) from 1.0001 to
  // 1.001, half pixels anywhere from -0.001 to -0.0001; the other values
  // stay within 0..1.
  double outsideUnit = 0.0;

  PlateSolution plateSolution = PlateSolution::CdeltCrota;
  // The projection code of CTYPE1/CTYPE2 ("TAN", "SIN", "ZEA", ...: any that
  // wcslib knows).
  std::string projection = "TAN";
  // SIP distortion (CTYPE ...-TAN-SIP): a cubic radial term that moves the
  // image corners outward by this many pixels; 0 for none. TAN only.
  double sipCornerShift = 0.0;
  SkyFrame frame = SkyFrame::J2000;
  double centreRa = 150.0;  // CRVAL1, degrees
  double centreDec = 30.0;  // CRVAL2, degrees
  double crpix1 = 0.0;      // CRPIX1, FITS pixels (first pixel 1); 0: image middle
  double crpix2 = 0.0;      // CRPIX2; 0: image middle
  double pixelScale = 1.2;  // arc seconds per pixel, both axes
  double rotation = 0.0;    // degrees: CROTA1 = CROTA2, the CD matrix composed the AIPS way
  bool eastLeft = true;     // right ascension grows to the left (CDELT1 < 0)
  // The red, green and blue images are stored with their rows reversed
  // against the plate-solved image: row r of a colour image holds row
  // height − 1 − r of the plate-solved one (the PixInsight case).
  bool mirrorRgb = false;
  // Write each colour image's own plate solution (mirrored with the rows)
  // into its header too. The red image can then serve as the plate-solved
  // image ("Using Red File"), and SExtractor in dual-image mode takes the
  // pixel scale for CLASS_STAR from the measurement image's header.
  bool plateSolveColours = true;
  // Also write <base>_rgb.fit: one image with NAXIS3 = 3 holding the red,
  // green and blue planes (as stored in the colour images), with the colour
  // images' plate solution.
  bool colourCube = false;
  HeaderOnlySolution headerOnly = HeaderOnlySolution::None;  // <base>_solution.wcs
  ImageLayout layout = ImageLayout::Primary;
  // Write no plate solution into any image: the field as a camera gives it,
  // to be plate-solved. The stars are placed through the solution all the
  // same, and it is written alone to <base>_truth.wcs (header only, with
  // IMAGEW and IMAGEH), for comparing a solution found with the truth.
  bool withoutSolution = false;
  // Also write <base>_stars.fits: the catalogue stars as a FITS table (RA,
  // DEC in degrees, MAG the V magnitude), brightest first: the input of
  // astrometry.net's build-astrometry-index, for an index of the field's own
  // stars.
  bool starTable = false;
  // Write into every image what capture programs note for a plate solver:
  // OBJCTRA and OBJCTDEC (sexagesimal) of the image's middle, FOCALLEN (mm),
  // XPIXSZ (micrometres, 3.76) and XBINNING (1) of the pixel scale.
  bool headerHints = false;
  // Stars at these sky positions in place of the invented kinds (the counts
  // are then not used): solar-coloured (B − V 0.65, V − R 0.40), fluxes by
  // their V magnitude; those off the image are in the answer but not drawn
  // on it. Empty: the invented kinds.
  std::vector<ListedStar> listedStars;

  double skyRed = 1000.0;  // sky level per pixel, ADU
  double skyGreen = 900.0;
  double skyBlue = 800.0;
  double skyGradient = 0.0;  // ADU added from the left edge (0) to the right edge
  // Gaussian noise per pixel, ADU (0: none). Kept low by default: a sky
  // level taken from the faint end of the pixel values (as the program's
  // local background is) lies about 1.5 sigma below the mean sky, which pulls
  // the measured factors of faint or badly centred stars towards 1.
  double noise = 5.0;
  double fwhm = 3.0;  // FWHM of the Gaussian PSF, pixels

  double trueGreen = 1.25;   // red ÷ green flux of a solar star
  double trueBlue = 1.60;    // red ÷ blue flux of a solar star
  double greenNomad = 0.93;  // NOMAD constants, for the expected shown factors
  double blueNomad = 0.88;
  // Relative spread (Gaussian, 1 sigma) of the flux ratios of the solar
  // stars about the true factors, as real solar analogues scatter.
  double ratioScatter = 0.01;
  // Relative distance of the Outlier stars' ratios from the truth: green
  // above and blue below it, or the other way round, in turn.
  double outlierOffset = 0.25;
  // The camera's clipping level in ADU: every pixel of the four images above
  // it is written as it (the flat tops of saturated stars). 0: none beyond
  // the pixel format's own range.
  double clipLevel = 0.0;

  double referenceMag = 19.0;       // R magnitude of ...
  double referenceRedFlux = 16000;  // ... a star of this total red flux, ADU

  // The windows the catalogue is built around (the program's defaults).
  double bvMin = 0.6, bvMax = 0.7;
  double vrMin = 0.2, vrMax = 0.6;
  double magMin = 16.0, magMax = 19.0;
  double solarBv = 0.65;  // colours at which the flux ratios equal the true factors
  double solarVr = 0.40;

  StarCounts counts = {
      .solar = 120, .border = 12, .offImage = 12, .offColour = 40, .offMagnitude = 30, .crowded = 10};

  // Catalogue errors: the NOMAD answer's B and R magnitudes off the truth by
  // a Gaussian error of nomadBandError (1 sigma), V by nomadVError, as
  // photographic plates give them; the Gaia answer's by a Gaussian error
  // whose sigma each star draws between gaiaErrorMin and gaiaErrorMax, as
  // Gaia DR3's synthetic photometry gives it. Off: both answers hold the
  // true magnitudes. The errors come from a random stream of their own, so
  // the stars, their places and fluxes stay those of the same seed without
  // errors.
  bool catalogueErrors = false;
  double nomadBandError = 0.25;
  double nomadVError = 0.10;
  double gaiaErrorMin = 0.01;
  double gaiaErrorMax = 0.02;
  // Also write <base>_gaia.csv, the CSV answer of a TAP service to the Gaia
  // DR3 query (positions at epoch 2016.0 with proper motions, JKC B, V, R).
  bool gaiaAnswer = false;
  // DATE-OBS of the four images ("YYYY-MM-DD" or "YYYY-MM-DDThh:mm:ss",
  // UTC); empty: no date (the program then takes J2000.0). The stars lie in
  // the images where they are at this date.
  std::string observationDate;
  // The largest proper motion, mas/yr: each star draws its motion uniformly
  // in a disc of this radius (0: none). The Gaia answer gives the stars'
  // positions at 2016.0, from which they move to their places in the images
  // at the observation date; the NOMAD answer gives the places in the images.
  double properMotion = 0.0;
  std::uint64_t seed = 1;
  std::string baseName = "field";  // <base>_red.fit, _green.fit, _blue.fit, _wcs.fit, _nomad.tsv
};

struct SyntheticStar {
  StarKind kind = StarKind::Solar;
  double ra = 0, dec = 0;               // degrees, exactly as written in the answer
  double bMag = 0, vMag = 0, rMag = 0;  // exactly as written in the answer
  // Centre in the plate-solved image, FITS pixels (first pixel 1), computed
  // by wcslib from ra, dec.
  double wcsX = 0, wcsY = 0;
  // Centre in the red, green and blue pixel arrays: column and row from 0,
  // row 0 first stored (mirrored when `mirrorRgb`).
  double rgbX = 0, rgbY = 0;
  double redFlux = 0, greenFlux = 0, blueFlux = 0;  // total ADU
  // The true magnitudes (3 decimals), which the fluxes follow; bMag, vMag
  // and rMag are them with the NOMAD answer's errors.
  double trueBMag = 0, trueVMag = 0, trueRMag = 0;
  // The Gaia answer's values, exactly as written: the magnitudes with its
  // errors, the position at epoch 2016.0 (degrees) and the proper motion
  // (mas/yr, the one in right ascension times cos dec).
  double gaiaBMag = 0, gaiaVMag = 0, gaiaRMag = 0;
  double gaiaRa = 0, gaiaDec = 0;
  double pmra = 0, pmdec = 0;
  bool onImage = false;                             // the centre lies inside the image
  // Flux ratios red ÷ green and red ÷ blue of this star.
  double greenRatio() const { return redFlux / greenFlux; }
  double blueRatio() const { return redFlux / blueFlux; }
};

struct SyntheticField {
  std::filesystem::path red, green, blue, wcs;  // the four FITS files
  std::filesystem::path cube;                   // the colour image; empty unless asked for
  std::filesystem::path solution;               // the header-only plate solution; empty unless asked for
  std::filesystem::path answer;                 // "<base>_nomad.tsv", the NOMAD answer
  std::filesystem::path gaiaAnswer;             // "<base>_gaia.csv"; empty unless asked for
  std::filesystem::path truth;                  // "<base>_truth.wcs" of a field without solution, else empty
  std::filesystem::path starTable;              // "<base>_stars.fits" when asked for, else empty
  double trueGreen = 0, trueBlue = 0;           // as in the options
  double expectedGreenFactor = 0;               // trueGreen × greenNomad
  double expectedBlueFactor = 0;                // trueBlue × blueNomad
  // Search radius the program derives from the plate solution (half the
  // diagonal, at most 75 arc minutes); the answer covers this circle.
  double searchRadiusArcmin = 0;
  // J2000 position of the image's middle pixel, degrees: the centre of the
  // catalogue query.
  double middleRa = 0, middleDec = 0;
  int defaultDeadZone = 0;           // round(0.1 × height), the program's default border
  std::vector<SyntheticStar> stars;  // in the order of the answer's data rows
};

// The benchmark field: 6000 x 4000 unsigned 16-bit pixels, 5000 catalogue
// stars (4000 solar, 100 of them with a crowded companion, 150 in the
// border, 100 off the image, 400 off-colour, 250 off-magnitude); the other
// options at their defaults.
FieldOptions benchmarkField();

// Writes the five files (and the colour image, header-only solution and Gaia
// answer when asked for) into `folder` (created when missing) and returns
// their paths, the truths and the stars. Deterministic for one seed. At most
// 100 million pixels; the four images are drawn at once, about 16 bytes a
// pixel of memory in all.
// Throws std::invalid_argument for options that cannot make a field (with a
// message naming the option) and std::runtime_error when a file cannot be
// written (with the path and cfitsio's reason).
SyntheticField generateField(const FieldOptions& options, const std::filesystem::path& folder);

// The text of a VizieR NOMAD answer (tab-separated, LF line ends) holding the
// given stars in order: 52 header lines, one data row per star, one closing
// comment line. Fields 0 and 1 of a row are the right ascension and the
// declination in degrees, 11, 13 and 15 the B, V and R magnitudes; no field
// is empty. `centreRa`, `centreDec` and `radiusArcmin` go into the header.
std::string nomadAnswer(const std::vector<SyntheticStar>& stars, double centreRa, double centreDec,
                        double radiusArcmin);

// The text of a TAP service's CSV answer to the Gaia DR3 query holding the
// given stars in order (every one, whatever its magnitudes): a header line
// "source_id,ra,dec,pmra,pmdec,ref_epoch,b_jkc_mag,v_jkc_mag,r_jkc_mag",
// one row per star with its Gaia values, LF line ends.
std::string gaiaAnswer(const std::vector<SyntheticStar>& stars);

// The Julian epoch (J2000.0 = JD 2451545.0, years of 365.25 days) of an
// observation date as FieldOptions::observationDate holds it, J2000.0 for
// an empty one. Throws std::invalid_argument for any other text.
double julianEpoch(const std::string& observationDate);

// Search radius, arc minutes, that the program derives from a plate solution
// of this size and scale: half the diagonal, at most 75. The answer covers
// this circle around the image's middle.
double searchRadiusArcmin(const FieldOptions& options);

// The program's default dead-zone border: 0.1 × height, rounded to the
// nearest pixel.
int defaultDeadZone(const FieldOptions& options);

// The stars of an astrometry.net index file (its star tree's points and its
// MAG_VT or MAG column) within `radius` degrees of (ra, dec), J2000 degrees,
// in the file's order: Debian's Tycho-2 index files hold real stars'
// positions and VT magnitudes, for fields of real stars (listedStars). Throws std::runtime_error when the file is
// no index file of a layout this reads (little-endian 32-bit star tree).
std::vector<ListedStar> readIndexStars(const std::filesystem::path& indexFile, double ra, double dec,
                                       double radius);

// Number of header lines before the first data row of `nomadAnswer`.
inline constexpr int nomadHeaderLines = 52;

}  // namespace vellumar::synthetic
