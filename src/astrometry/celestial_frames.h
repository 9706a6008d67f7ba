// Rotations from the celestial frames plate solutions are written in to
// J2000 equatorial coordinates (FK5 J2000; ICRS is taken as the same frame,
// which it matches to some 20 milli-arc-seconds). Rotations only: the
// E-terms of aberration of FK4 (at most 0.34 arc seconds) are left out.
#pragma once

#include <optional>
#include <string>

namespace vellumar {

// A rotation matrix: j2000 = m * frame, for unit vectors
// (cos lat cos lon, cos lat sin lon, sin lat).
struct FrameRotation {
  double m[3][3];
};

// The rotation of a frame, named as wcslib names it after reading a header:
// the longitude axis type ("RA", "GLON", "ELON", "SLON", ...), RADESYS for
// equatorial axes ("ICRS", "FK5", "FK4", "FK4-NO-E", "GAPPT") and the
// equinox in years (Julian for FK5 and ecliptic axes, Besselian for FK4;
// 0 when the header gives none: 2000 for FK5 and ecliptic, 1950 for FK4).
// Equatorial FK5 of another equinox and ecliptic axes are precessed to
// J2000 (IAU 1976). Nothing, with `refusal` set to a sentence naming the
// frame, for a frame that cannot be turned into J2000 coordinates
// (geocentric apparent, helioecliptic, an unknown axis type).
std::optional<FrameRotation> rotationToJ2000(const std::string& longitudeType, const std::string& radesys,
                                             double equinox, std::string& refusal);

// The position (degrees) in J2000 of a position given in the frame, and back.
void toJ2000(const FrameRotation& r, double lon, double lat, double& ra, double& dec);
void fromJ2000(const FrameRotation& r, double ra, double dec, double& lon, double& lat);

}  // namespace vellumar
