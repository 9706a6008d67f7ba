#include "astrometry/field_position.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <numbers>

#include "astrometry/plate_solution.h"
#include "astrometry/wcs_transforms.h"
#include "core/checked_arithmetic.h"
#include "core/constants.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "fits/fits_header.h"

namespace vellumar {

namespace {

constexpr double maximumSearchRadius = 75.0;  // arc minutes

const char* const plateSolvedQuestion = "Is the image plate solved to include WCS data?";

// The shortest decimal form of the value with at most `digits` significant
// digits, trailing zeros and a needless separator removed, in fixed notation
// (5.678 with 2 digits is "5.7", 5.0 is "5", 9.96 is "10"). The digits are
// rounded half away from zero on the value's shortest decimal form, as a
// reader of the digits would round.
std::string generalFormat(double value, int digits, const std::string& separator) {
  checked::finite(value);
  if (value == 0.0) return "0";
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
  const std::string text(buffer, result.ptr);
  const size_t e = text.find('e');
  int exponent = std::stoi(text.substr(e + 1));
  std::string mantissa = text.substr(0, 1) + (e > 2 ? text.substr(2, e - 2) : std::string());

  if (static_cast<int>(mantissa.size()) > digits) {
    const bool roundUp = mantissa[digits] >= '5';
    mantissa.resize(digits);
    if (roundUp) {
      int k = digits - 1;
      while (k >= 0 && mantissa[k] == '9') mantissa[k--] = '0';
      if (k >= 0) {
        ++mantissa[k];
      } else {
        mantissa.insert(mantissa.begin(), '1');
        mantissa.pop_back();
        ++exponent;
      }
    }
  }
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();

  std::string out;
  if (exponent >= 0) {
    const size_t integerDigits = static_cast<size_t>(exponent) + 1;
    if (mantissa.size() <= integerDigits) {
      out = mantissa + std::string(integerDigits - mantissa.size(), '0');
    } else {
      out = mantissa.substr(0, integerDigits) + separator + mantissa.substr(integerDigits);
    }
  } else {
    out = "0" + separator + std::string(static_cast<size_t>(-exponent - 1), '0') + mantissa;
  }
  if (value < 0) out.insert(out.begin(), '-');
  return out;
}

// A whole number of hours, degrees or minutes, with a leading "0" below 10.
std::string twoDigits(int32_t value) {
  std::string text = std::to_string(value);
  if (value >= 0 && value < 10) text.insert(text.begin(), '0');
  return text;
}

// Seconds: "0" and two significant digits below 10, else three.
std::string secondsText(double seconds, const std::string& separator) {
  if (seconds < 10.0) {
    std::string text = "0";
    text += generalFormat(seconds, 2, separator);
    return text;
  }
  return generalFormat(seconds, 3, separator);
}

// Whole units, minutes and seconds of a value in hours or degrees:
// "[-]UU:MM:" and the seconds. The split is made on the value in seconds
// rounded to a microsecond, so that the noise of the division by 360 does not
// show (200 degrees is 13:20:00, not 13:19:60 or 13:20:00.0000000000021).
std::string sexagesimalText(double value, const std::string& separator) {
  checked::finite(value);
  const double totalSeconds = std::nearbyint(std::fabs(value) * 3600.0 * 1e6) / 1e6;
  const int32_t wholeUnits = checked::truncToInt32(totalSeconds / 3600.0);
  const double remainder = totalSeconds - 3600.0 * wholeUnits;
  const int32_t wholeMinutes = checked::truncToInt32(remainder / 60.0);
  const double seconds = std::max(0.0, remainder - 60.0 * wholeMinutes);
  std::string text =
      twoDigits(wholeUnits) + ":" + twoDigits(wholeMinutes) + ":" + secondsText(seconds, separator);
  if (value < 0) text.insert(text.begin(), '-');
  return text;
}

// A coordinate for the catalogue query: 6 decimals, "." always.
std::string queryCoordinate(double degrees) {
  return std::string(trimBlanks(formatFixed(checked::finite(degrees), 0, 6)));
}

void showCenterFailure(Ui& ui) {
  ui.showMessage(std::string("Could not find the center of the image.\n") + plateSolvedQuestion);
}

constexpr double radiansPerDegree = std::numbers::pi / 180.0;

// Angle between two sky positions, degrees (haversine).
double angularDistance(double ra1, double dec1, double ra2, double dec2) {
  const double a = std::sin((dec2 - dec1) * radiansPerDegree / 2);
  const double b = std::sin((ra2 - ra1) * radiansPerDegree / 2);
  const double h = a * a + std::cos(dec1 * radiansPerDegree) * std::cos(dec2 * radiansPerDegree) * b * b;
  return 2.0 * std::asin(std::min(1.0, std::sqrt(h))) / radiansPerDegree;
}

// The sky position of the image's middle pixel, ((W + 1) / 2, (H + 1) / 2)
// in FITS pixels. Through wcslib's solution when one was read. For the two
// documented forms, CRVAL itself when the reference pixel lies within a
// pixel of the middle (so the query stays exactly what it always was),
// else the same header read by wcslib (an IRAF distortion by its linear
// part; CRVAL when wcslib cannot read it).
void middleOfImage(const ChosenImages& images, const PlateModel& plate, Ui& ui, int slot, int32_t width,
                   int32_t height, float& ra, float& dec) {
  const double middleX = (width + 1.0) / 2.0;
  const double middleY = (height + 1.0) / 2.0;
  std::shared_ptr<PlateSolution> solution = plate.plateSolution;
  if (!solution) {
    ra = getFitsDouble(images, ui, slot, "CRVAL1");
    dec = getFitsDouble(images, ui, slot, "CRVAL2");
    if (std::fabs(plate.crpix[1] - middleX) <= 1.0 && std::fabs(plate.crpix[2] - middleY) <= 1.0) return;
    // An IRAF distortion serves by its linear part, as the transforms read it.
    std::string refusal;
    if (images.fitsHeaders[slot])
      solution = PlateSolution::read(irafLinearPart(*images.fitsHeaders[slot]), refusal);
    if (!solution) return;
  }
  double middleRa = 0;
  double middleDec = 0;
  if (!solution->toSky(middleX, middleY, middleRa, middleDec))
    throw OperationError("The middle of the image has no sky position");
  ra = static_cast<float>(middleRa);
  dec = static_cast<float>(middleDec);
}

}  // namespace

std::string localeDecimalSeparator() {
  const std::lconv* conventions = std::localeconv();
  if (conventions == nullptr || conventions->decimal_point == nullptr ||
      conventions->decimal_point[0] == '\0') {
    return ".";
  }
  return conventions->decimal_point;
}

std::string raLabelText(float centerRA, const std::string& decimalSeparator) {
  return sexagesimalText(static_cast<double>(centerRA) / 360.0 * 24.0, decimalSeparator);
}

std::string decLabelText(float centerDec, const std::string& decimalSeparator) {
  return sexagesimalText(centerDec, decimalSeparator);
}

bool plateImageSize(PlateModel& plate, const ChosenImages& images, Ui& ui, int slot, int32_t& width,
                    int32_t& height) {
  plate.plateSizeFromRed = false;
  width = getFitsInteger(images, ui, slot, "NAXIS1");
  height = getFitsInteger(images, ui, slot, "NAXIS2");
  const ImageLayout& layout = images.imageLayouts[slot];
  const bool headerOnly = layout.known && layout.hdu == 0;
  if (!headerOnly || (width > 0 && height > 0)) return width > 0 && height > 0;
  width = getFitsInteger(images, ui, slot, "IMAGEW");
  height = getFitsInteger(images, ui, slot, "IMAGEH");
  if (width > 0 && height > 0) return true;
  plate.plateSizeFromRed = true;
  const ImageLayout& red = images.imageLayouts[redIndex];
  width = red.width;
  height = red.height;
  return !images.imageInfo[redIndex].fileName.empty() && width > 0 && height > 0;
}

bool getCenterOfImage(ChosenImages& images, PlateModel& plate, Ui& ui, int slot) {
  try {
    int32_t width = 0;
    int32_t height = 0;
    if (!plateImageSize(plate, images, ui, slot, width, height)) {
      ui.showMessage("Could not find the center of the image");
      return false;
    }

    plate.deadZoneWidth = checked::roundToInt32(height * 0.1);
    ui.setText(Control::deadZone, std::to_string(plate.deadZoneWidth));

    float centerRA = 0;
    float centerDec = 0;
    middleOfImage(images, plate, ui, slot, width, height, centerRA, centerDec);
    for (int record : {wcsIndex, redIndex}) {
      TimageData& info = images.imageInfo[record];
      info.naxis1 = width;
      info.naxis2 = height;
      info.centerRA = centerRA;
      info.centerDec = centerDec;
    }

    // The declination always carries its sign, also when it rounds to zero.
    std::string declination = queryCoordinate(centerDec);
    if (declination.front() != '-') declination.insert(declination.begin(), '+');
    std::string position = "&-c=" + queryCoordinate(centerRA) + declination;
    const std::string separator = localeDecimalSeparator();
    const std::string raText = raLabelText(centerRA, separator);
    const std::string decText = decLabelText(centerDec, separator);

    plate.vizierPosition = std::move(position);
    ui.setText(Control::raLabel, raText);
    ui.setText(Control::decLabel, decText);
    ui.setClipboardText(raText + " " + decText);
    return true;
  } catch (const std::exception&) {
    showCenterFailure(ui);
    return false;
  }
}

bool getSearchRadius(PlateModel& plate, const ChosenImages& images, Ui& ui, int slot) {
  try {
    const double width = images.imageInfo[redIndex].naxis1;
    const double height = images.imageInfo[redIndex].naxis2;
    double radius = 0;
    if (plate.plateSolution) {
      // The farthest corner from the centre, on the sky.
      const double centerRA = images.imageInfo[redIndex].centerRA;
      const double centerDec = images.imageInfo[redIndex].centerDec;
      bool anyCorner = false;
      for (double x : {0.5, width + 0.5})
        for (double y : {0.5, height + 0.5}) {
          double ra = 0;
          double dec = 0;
          if (!plate.plateSolution->toSky(x, y, ra, dec)) continue;
          anyCorner = true;
          radius = std::max(radius, angularDistance(centerRA, centerDec, ra, dec) * 60.0);
        }
      if (!anyCorner) throw OperationError("no corner of the image has a sky position");
    } else if (plate.haveCDELT) {
      const double scale = plate.cdelt[1];
      radius = std::sqrt(std::pow(width / 2 * scale, 2) + std::pow(height / 2 * scale, 2)) * 60.0;
    } else {
      float cornerRA = 0;
      float cornerDec = 0;
      float middleRA = 0;
      float middleDec = 0;
      if (!getXY_RaDec(images, ui, slot, 1.0f, 1.0f, cornerRA, cornerDec) ||
          !getXY_RaDec(images, ui, slot, static_cast<float>(width / 2), static_cast<float>(height / 2),
                       middleRA, middleDec)) {
        throw OperationError("the plate solution gives no sky position");
      }
      // The shorter way round in right ascension, for a field across 0/360.
      double deltaRA = static_cast<double>(middleRA) - cornerRA;
      if (deltaRA > 180.0) deltaRA -= 360.0;
      if (deltaRA < -180.0) deltaRA += 360.0;
      const double deltaDec = static_cast<double>(middleDec) - cornerDec;
      radius = std::sqrt(deltaRA * deltaRA + deltaDec * deltaDec) * 60.0;
    }
    checked::finite(radius);
    if (radius > maximumSearchRadius) radius = maximumSearchRadius;

    // The label shows the whole arc minutes of the radius the query asks
    // for: 19.99996 is asked for as 20.000, and shown as 20.0.
    const std::string queried(trimBlanks(formatFixed(radius, 0, 3)));
    plate.vizierPosition += "&-c.rm=" + queried;
    ui.setText(Control::searLabel, queried.substr(0, queried.find('.')) + ".0 ArcMin");
    return true;
  } catch (const std::exception&) {
    ui.showMessage(std::string("Could not compute the suggested search radius.\n") + plateSolvedQuestion);
    return false;
  }
}

}  // namespace vellumar
