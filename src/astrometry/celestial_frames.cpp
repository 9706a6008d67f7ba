/*
 * Builds the 3 x 3 rotation that takes a direction in a plate solution's celestial frame to J2000
 * equatorial axes, and applies it in either direction to angles in degrees. rotationToJ2000 picks
 * the frame from the axis type, the RADESYS text and the equinox, and chains the helper matrices.
 * The caller passes its result to toJ2000 or fromJ2000. Matrices act on column vectors, so a
 * product is read from right to left. Nothing here changes shared state.
 */
#include "astrometry/celestial_frames.h"

#include <cmath>
#include <numbers>

namespace vellumar {

namespace {

constexpr double degree = std::numbers::pi / 180.0;
constexpr double arcsecond = degree / 3600.0;

using Matrix = double[3][3];

FrameRotation identity() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }

// The result applies b first, then a. The sums accumulate in r, which must therefore start zeroed.
FrameRotation product(const FrameRotation& a, const FrameRotation& b) {
  FrameRotation r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
  return r;
}

// For a pure rotation the transpose is the inverse, which is how the code reverses a frame change
// without solving anything.
FrameRotation transposed(const FrameRotation& a) {
  FrameRotation r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[j][i];
  return r;
}

// IAU 1976 precession (Lieske 1979) from Julian epoch `from` to `to`:
// equator(to) = P * equator(from).
FrameRotation precession(double from, double to) {
  // T is the starting epoch and t the interval, both in Julian centuries: from 1950 to 2000, T =
  // -0.5 and t = 0.5, giving zeta of about 1152.84 arcseconds. Equal epochs give t = 0, zero
  // angles and the identity.
  const double T = (from - 2000.0) / 100.0;
  const double t = (to - from) / 100.0;
  const double zeta = ((2306.2181 + 1.39656 * T - 0.000139 * T * T) * t + (0.30188 - 0.000344 * T) * t * t +
                       0.017998 * t * t * t) *
                      arcsecond;
  const double z = ((2306.2181 + 1.39656 * T - 0.000139 * T * T) * t + (1.09468 + 0.000066 * T) * t * t +
                    0.018203 * t * t * t) *
                   arcsecond;
  const double theta = ((2004.3109 - 0.85330 * T - 0.000217 * T * T) * t - (0.42665 + 0.000217 * T) * t * t -
                        0.041833 * t * t * t) *
                       arcsecond;
  const double cz = std::cos(zeta), sz = std::sin(zeta), cZ = std::cos(z), sZ = std::sin(z);
  const double ct = std::cos(theta), st = std::sin(theta);
  return {{{cz * ct * cZ - sz * sZ, -sz * ct * cZ - cz * sZ, -st * cZ},
           {cz * ct * sZ + sz * cZ, -sz * ct * sZ + cz * cZ, -st * sZ},
           {cz * st, -sz * st, ct}}};
}

// Mean obliquity of the ecliptic at a Julian epoch (IAU 1976).
double obliquity(double epoch) {
  const double T = (epoch - 2000.0) / 100.0;
  return (84381.448 - 46.8150 * T - 0.00059 * T * T + 0.001813 * T * T * T) * arcsecond;
}

// equator = E * ecliptic, of one equinox.
FrameRotation eclipticToEquator(double epoch) {
  const double e = obliquity(epoch);
  return {{{1, 0, 0}, {0, std::cos(e), -std::sin(e)}, {0, std::sin(e), std::cos(e)}}};
}

// FK5 J2000 = B * FK4 B1950 (Standish 1982, without the E-terms).
const FrameRotation fk4ToFk5 = {{{0.9999256782, -0.0111820611, -0.0048579477},
                                 {0.0111820610, 0.9999374784, -0.0000271765},
                                 {0.0048579479, -0.0000271474, 0.9999881997}}};

// Galactic = G * FK5 J2000 (the IAU galactic pole and node in FK5).
const FrameRotation fk5ToGalactic = {{{-0.0548755604, -0.8734370902, -0.4838350155},
                                      {0.4941094279, -0.4448296300, 0.7469822445},
                                      {-0.8676661490, -0.1980763734, 0.4559837762}}};

void unit(double lon, double lat, double v[3]) {
  v[0] = std::cos(lat * degree) * std::cos(lon * degree);
  v[1] = std::cos(lat * degree) * std::sin(lon * degree);
  v[2] = std::sin(lat * degree);
}

// Galactic = S * supergalactic: the supergalactic pole at galactic (47.37,
// +6.32), its zero of longitude at (137.37, 0) (de Vaucouleurs 1976).
FrameRotation supergalacticToGalactic() {
  // The columns are the supergalactic axes in galactic coordinates, with y = z cross x to keep
  // them right-handed. This is a rotation only while x and z are perpendicular, as they are here
  // with longitudes 90 degrees apart and x at latitude 0.
  double x[3], z[3];
  unit(137.37, 0.0, x);
  unit(47.37, 6.32, z);
  const double y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
  return {{{x[0], y[0], z[0]}, {x[1], y[1], z[1]}, {x[2], y[2], z[2]}}};
}

// The Julian epoch of a Besselian one.
double julianOfBesselian(double besselian) {
  // Goes through the Julian date: B1950 is JD 2433282.4235, which comes out as Julian epoch
  // 1949.99979.
  const double jd = 2433282.4235 + (besselian - 1950.0) * 365.2421988;
  return 2000.0 + (jd - 2451545.0) / 365.25;
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

// On refusal returns nullopt with the reason in `refusal`; on success `refusal` is left untouched.
// An equinox that is zero, negative or NaN fails the `> 0` tests and takes the frame's default.
std::optional<FrameRotation> rotationToJ2000(const std::string& longitudeType, const std::string& radesysText,
                                             double equinox, std::string& refusal) {
  const std::string type = trimmed(longitudeType);
  const std::string radesys = trimmed(radesysText);
  if (type == "RA") {
    // The equinox plays no part here; ICRS and FK5 J2000 are treated as the same axes.
    if (radesys == "ICRS" || radesys.empty()) return identity();
    if (radesys == "FK5") {
      const double from = equinox > 0 ? equinox : 2000.0;
      if (from == 2000.0) return identity();
      return precession(from, 2000.0);
    }
    if (radesys == "FK4" || radesys == "FK4-NO-E") {
      const double from = julianOfBesselian(equinox > 0 ? equinox : 1950.0);
      // Precessed within FK4 to B1950 (IAU 1976 for Newcomb's, a difference
      // far below a pixel), then turned into FK5 J2000.
      return product(fk4ToFk5, precession(from, julianOfBesselian(1950.0)));
    }
    if (radesys == "GAPPT") {
      refusal = "The plate solution is in geocentric apparent coordinates (RADESYS 'GAPPT'), which Vellumar cannot turn "
                "into J2000 coordinates.";
    } else {
      refusal = "The plate solution's equatorial frame (RADESYS '" + radesys + "') is not one Vellumar knows.";
    }
    return std::nullopt;
  }
  // fk5ToGalactic leads away from J2000, so its transpose is needed.
  if (type == "GLON") return transposed(fk5ToGalactic);
  if (type == "SLON") return product(transposed(fk5ToGalactic), supergalacticToGalactic());
  if (type == "ELON") {
    const double epoch = equinox > 0 ? equinox : 2000.0;
    // Ecliptic to the equator of the same epoch first, then precession of that equator to J2000.
    return product(precession(epoch, 2000.0), eclipticToEquator(epoch));
  }
  if (type == "HLON") {
    refusal = "The plate solution is in helioecliptic coordinates (HLON, HLAT), which Vellumar cannot turn into "
              "J2000 coordinates.";
  } else {
    refusal = "The plate solution's celestial axes (" + type +
              ") are in a frame Vellumar does not know and cannot turn into J2000 coordinates.";
  }
  return std::nullopt;
}

void toJ2000(const FrameRotation& r, double lon, double lat, double& ra, double& dec) {
  double v[3];
  unit(lon, lat, v);
  double w[3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) w[i] += r.m[i][j] * v[j];
  // atan2 gives -180 to 180, so negatives move up a turn: -90 becomes 270. Taking dec from atan2
  // with hypot avoids asin, which would fail if rounding pushed w[2] past 1.
  ra = std::atan2(w[1], w[0]) / degree;
  if (ra < 0) ra += 360.0;
  dec = std::atan2(w[2], std::hypot(w[0], w[1])) / degree;
}

// Takes the same to-J2000 rotation as toJ2000 and inverts it here, so callers must not transpose
// it themselves.
void fromJ2000(const FrameRotation& r, double ra, double dec, double& lon, double& lat) {
  toJ2000(transposed(r), ra, dec, lon, lat);
}

}  // namespace vellumar
