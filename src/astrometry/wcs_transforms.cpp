#include "astrometry/wcs_transforms.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "astrometry/plate_solution.h"
#include "core/calibration_state.h"
#include "core/checked_arithmetic.h"
#include "core/constants.h"
#include "core/errors.h"
#include "fits/fits_header.h"
#include "fits/header_cards.h"

namespace vellumar {

namespace {

// The factor as the parameter set was divided by it, so that sky positions
// and reference values share one conversion.
constexpr double keptDegreesPerRadian = degreesPerRadian;
constexpr double exactRadiansPerDegree = std::numbers::pi / 180.0;

bool isMissing(float value) { return !std::isfinite(value) || value > missingKeywordLimit; }

// Standard coordinates of the gnomonic projection of (alpha, delta) about the
// reference (alpha0, delta0), all in radians; xi and eta in radians.
void gnomonic(double alpha, double delta, double alpha0, double delta0, double& xi, double& eta) {
  const double cosDelta = std::cos(delta);
  const double sinDelta = std::sin(delta);
  const double cosDelta0 = std::cos(delta0);
  const double sinDelta0 = std::sin(delta0);
  const double cosDeltaAlpha = std::cos(alpha - alpha0);
  const double divisor = checked::finite(sinDelta * sinDelta0 + cosDelta * cosDelta0 * cosDeltaAlpha);
  xi = checked::divide(cosDelta * std::sin(alpha - alpha0), divisor);
  eta = checked::divide(sinDelta * cosDelta0 - cosDelta * sinDelta0 * cosDeltaAlpha, divisor);
}

// The nearest pixel of a position, ties to even, written only when both
// coordinates fit the 32-bit range.
void roundPosition(double column, double row, int32_t& x, int32_t& y) {
  const int32_t roundedColumn = checked::roundToInt32(column);
  const int32_t roundedRow = checked::roundToInt32(row);
  x = roundedColumn;
  y = roundedRow;
}

// FITS positions for a SExtractor method, array positions (one less) for
// the Classic method, rounded.
void methodPosition(const MenuSettings& settings, double column, double row, int32_t& x, int32_t& y) {
  if (!sextractorMethodInForce(settings)) {
    column -= 1.0;
    row -= 1.0;
  }
  roundPosition(column, row, x, y);
}

}  // namespace

CdSolution readCdSolution(const ChosenImages& images, Ui& ui, int slot) {
  CdSolution s{};
  s.crval1 = getFitsDouble(images, ui, slot, "CRVAL1");
  s.crval2 = getFitsDouble(images, ui, slot, "CRVAL2");
  s.cd11 = getFitsDouble(images, ui, slot, "CD1_1");
  s.cd12 = getFitsDouble(images, ui, slot, "CD1_2");
  s.cd21 = getFitsDouble(images, ui, slot, "CD2_1");
  s.cd22 = getFitsDouble(images, ui, slot, "CD2_2");
  s.crpix1 = getFitsDouble(images, ui, slot, "CRPIX1");
  s.crpix2 = getFitsDouble(images, ui, slot, "CRPIX2");
  return s;
}

CdeltProjection readCdeltProjection(const ChosenImages& images, Ui& ui, int slot) {
  CdeltProjection p;
  p.declinationFirst = !getFitsString(images, ui, slot, "CTYPE1", "DEC").empty();
  p.tan1 = !getFitsString(images, ui, slot, "CTYPE1", "TAN").empty();
  p.tan2 = !getFitsString(images, ui, slot, "CTYPE2", "TAN").empty();
  return p;
}

bool loadWCS_KeyWords(PlateModel& plate, const ChosenImages& images, Ui& ui, int slot) {
  try {
    plate.haveCD = true;
    plate.haveCDELT = true;

    const char* cdNames[2][2] = {{"CD1_1", "CD1_2"}, {"CD2_1", "CD2_2"}};
    for (int i = 1; i <= 2; ++i) {
      for (int j = 1; j <= 2; ++j) {
        const float value = getFitsDouble(images, ui, slot, cdNames[i - 1][j - 1]);
        if (isMissing(value)) plate.haveCD = false;
        plate.cd[i][j] = value / degreesPerRadian;
      }
    }

    for (int i = 1; i <= 2; ++i) {
      plate.cdelt[i] = getFitsDouble(images, ui, slot, i == 1 ? "CDELT1" : "CDELT2");
      if (isMissing(plate.cdelt[i])) plate.haveCDELT = false;
    }

    for (int i = 1; i <= 2; ++i) {
      plate.crpix[i] = getFitsDouble(images, ui, slot, i == 1 ? "CRPIX1" : "CRPIX2");
      if (isMissing(plate.crpix[i])) plate.haveCD = plate.haveCDELT = false;
    }

    for (int i = 1; i <= 2; ++i) {
      const float value = getFitsDouble(images, ui, slot, i == 1 ? "CRVAL1" : "CRVAL2");
      if (isMissing(value)) plate.haveCD = plate.haveCDELT = false;
      plate.crval[i] = value / degreesPerRadian;
    }

    for (int i = 1; i <= 2; ++i) {
      plate.crota[i] = getFitsDouble(images, ui, slot, i == 1 ? "CROTA1" : "CROTA2");
      if (isMissing(plate.crota[i])) plate.haveCDELT = false;
    }

    // The two documented forms keep their own transforms; every other form
    // is read by wcslib.
    plate.plateSolution.reset();
    static const std::vector<std::string> noCards;
    const std::vector<std::string>& cards = images.fitsHeaders[slot] ? *images.fitsHeaders[slot] : noCards;
    if ((plate.haveCD || plate.haveCDELT) && isClassicTanForm(cards)) return true;
    // An IRAF distortion (TNX, ZPX) with a CD matrix: its linear part,
    // through the documented transforms of the CD matrix (the gnomonic
    // projection), as they always read it; not through CDELT and CROTA,
    // whose projection test finds no TAN in its axis types.
    if (const std::string iraf = irafDistortion(cards); plate.haveCD && !iraf.empty()) {
      plate.haveCDELT = false;
      ui.showMessage("The plate solution's IRAF distortion " + iraf +
                     " is not applied; Vellumar reads its linear part: the CD matrix in the gnomonic (TAN) "
                     "projection.");
      return true;
    }
    std::string refusal;
    plate.plateSolution = PlateSolution::read(cards, refusal);
    if (plate.plateSolution) {
      if (!plate.plateSolution->passedOver().empty()) ui.showMessage(plate.plateSolution->passedOver());
      return true;
    }
    // A header without any plate-solution keyword needs no explanation.
    if (holdsPlateSolutionKeywords(cards)) ui.showMessage(refusal);
    return false;
  } catch (const std::exception& e) {
    reportError(ui, e, "\nin function loadWCS_KeyWords");
    return false;
  }
}

bool skyToPixel(const MenuSettings& settings, const PlateModel& plate, Ui& ui, float ra, float dec,
                int32_t& x, int32_t& y, bool& placed) {
  try {
    if (!plate.plateSolution) throw OperationError("No plate solution has been read");
    double column = 0;
    double row = 0;
    placed = plate.plateSolution->toPixel(ra, dec, column, row);
    if (!placed) return true;
    methodPosition(settings, column, row, x, y);
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function skyToPixel.");
    return false;
  }
}

bool CalcXYFromWCS(const MenuSettings& settings, const ChosenImages& images, const PlateModel& plate, Ui& ui,
                   int slot, float ra, float dec, int32_t& x, int32_t& y) {
  return CalcXYFromWCS(settings, plate, ui, readCdeltProjection(images, ui, slot), ra, dec, x, y);
}

bool CalcXYFromWCS(const MenuSettings& settings, const PlateModel& plate, Ui& ui,
                   const CdeltProjection& projection, float ra, float dec, int32_t& x, int32_t& y) {
  try {
    // A plate solution whose first axis is the declination keeps its
    // reference values in the other order.
    const bool exchanged = projection.declinationFirst;
    const double alpha0 = exchanged ? plate.crval[2] : plate.crval[1];
    const double delta0 = exchanged ? plate.crval[1] : plate.crval[2];

    // Radians as 32-bit floats, the way the reference values were kept, so
    // that a star at the reference point lies exactly on it; then stay on the
    // reference's side of right ascension 0/360.
    double alpha = ra / degreesPerRadian;
    const double delta = dec / degreesPerRadian;
    const double offset = static_cast<double>(ra) - alpha0 * keptDegreesPerRadian;
    if (offset > 180.0) {
      alpha -= 360.0 / keptDegreesPerRadian;
    } else if (offset < -180.0) {
      alpha += 360.0 / keptDegreesPerRadian;
    }

    const bool tan1 = projection.tan1;
    const bool tan2 = projection.tan2;
    // The projection: gnomonic when both axes name TAN (compared as written:
    // 'ra---tan' does not); with TAN on the first axis only, plain offsets
    // from the reference in degrees; with TAN on neither, the same offsets
    // with the axes exchanged.
    double xi = 0;
    double eta = 0;
    if (tan1 && tan2) {
      gnomonic(alpha, delta, alpha0, delta0, xi, eta);
      xi *= keptDegreesPerRadian;
      eta *= keptDegreesPerRadian;
    } else if (tan1) {
      xi = (alpha - alpha0) * keptDegreesPerRadian;
      eta = (delta - delta0) * keptDegreesPerRadian;
    } else {
      xi = (delta - delta0) * keptDegreesPerRadian;
      eta = (alpha - alpha0) * keptDegreesPerRadian;
    }

    // The rotation is the mean of the two axes' angles.
    const double rho =
        checked::finite((static_cast<double>(plate.crota[1]) + plate.crota[2]) / 2.0) / keptDegreesPerRadian;
    if (rho != 0.0) {
      const double rotatedXi = xi * std::cos(rho) + eta * std::sin(rho);
      const double rotatedEta = eta * std::cos(rho) - xi * std::sin(rho);
      xi = rotatedXi;
      eta = rotatedEta;
    }

    xi = checked::divide(xi, plate.cdelt[1]);
    eta = checked::divide(eta, plate.cdelt[2]);

    double column = plate.crpix[1] + xi;
    double row = plate.crpix[2] + eta;
    methodPosition(settings, column, row, x, y);
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function CalcXYFromWCS.");
    return false;
  }
}

bool getRaDECxy(const ChosenImages& images, Ui& ui, int slot, float ra, float dec, int32_t& x, int32_t& y) {
  return getRaDECxy(ui, readCdSolution(images, ui, slot), ra, dec, x, y);
}

bool getRaDECxy(Ui& ui, const CdSolution& s, float ra, float dec, int32_t& x, int32_t& y) {
  try {
    const double det = checked::finite(s.cd11 * s.cd22 - s.cd21 * s.cd12);
    if (det == 0.0) throw OperationError(checked::divisionByZeroText);

    double xi = 0;
    double eta = 0;
    gnomonic(ra * exactRadiansPerDegree, dec * exactRadiansPerDegree, s.crval1 * exactRadiansPerDegree,
             s.crval2 * exactRadiansPerDegree, xi, eta);
    xi /= exactRadiansPerDegree;
    eta /= exactRadiansPerDegree;

    const double column = s.crpix1 + checked::divide(s.cd22 * xi - s.cd12 * eta, det);
    const double row = s.crpix2 + checked::divide(-s.cd21 * xi + s.cd11 * eta, det);
    roundPosition(column, row, x, y);
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function getRaDECxy.");
    return false;
  }
}

bool getXY_RaDec(const ChosenImages& images, Ui& ui, int slot, float x, float y, float& ra, float& dec) {
  try {
    const CdSolution s = readCdSolution(images, ui, slot);
    const double dx = static_cast<double>(x) - s.crpix1;
    const double dy = static_cast<double>(y) - s.crpix2;
    const double xi = checked::finite(dx * s.cd11 + dy * s.cd12) * exactRadiansPerDegree;
    const double eta = checked::finite(dx * s.cd21 + dy * s.cd22) * exactRadiansPerDegree;
    const double alpha0 = s.crval1 * exactRadiansPerDegree;
    const double delta0 = s.crval2 * exactRadiansPerDegree;

    const double denominator = std::cos(delta0) - eta * std::sin(delta0);
    const double alpha = checked::finite(alpha0 + std::atan2(xi, denominator));
    const double delta = checked::finite(std::atan2(std::sin(delta0) + eta * std::cos(delta0),
                                                    std::sqrt(xi * xi + denominator * denominator)));

    // Right ascension in [0, 360), also for a reference outside that range
    // and for a value that rounds up to 360 as a 32-bit float.
    double raDegrees = std::fmod(alpha / exactRadiansPerDegree, 360.0);
    if (raDegrees < 0.0) raDegrees += 360.0;
    if (raDegrees == 0.0) raDegrees = 0.0;  // no negative zero
    float raResult = static_cast<float>(raDegrees);
    if (raResult >= 360.0f) raResult = 0.0f;
    ra = raResult;
    dec = static_cast<float>(delta / exactRadiansPerDegree);
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function getXY_RaDec.");
    return false;
  }
}

}  // namespace vellumar
