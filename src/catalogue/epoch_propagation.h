// Star positions carried from a catalogue's epoch to the epoch of an image
// with the stars' proper motions, and the epoch of an image from its header.
// Epochs are Julian years (J2000.0 = JD 2451545.0, 365.25 days a year).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumar {

// The epoch images without a date are taken at.
inline constexpr double j2000Epoch = 2000.0;

// A position on the sky, degrees.
struct SkyPoint {
  double ra = 0;
  double dec = 0;
};

// propagatePosition: `position` (ICRS, degrees) at `fromEpoch` carried to
// `toEpoch` with the proper motion pmra (mas/yr, the motion in right
// ascension times cos dec, as Gaia gives it) and pmdec (mas/yr): the star
// moves on a straight line in space at constant velocity across the line of
// sight (no parallax, no radial velocity), so that it keeps its direction of
// motion on the sky to first order and never runs off the sphere, the poles
// included. The right ascension comes back in [0, 360).
// Fails: never; a position that is not finite stays as it is.
SkyPoint propagatePosition(SkyPoint position, double pmra, double pmdec, double fromEpoch, double toEpoch);

// julianEpochOfDate: the Julian epoch of a FITS date text, "YYYY-MM-DD"
// optionally followed by "Thh:mm:ss" with an optional fraction of seconds
// (UTC, as DATE-OBS holds it; a "Z" at the end is allowed), or the older
// "DD/MM/YY" (19YY). Nothing for any other text or a date that does not
// exist (month 13, 30 February, hour 24).
std::optional<double> julianEpochOfDate(std::string_view date);

// observationEpoch: the epoch of an image from its header cards: DATE-OBS
// (julianEpochOfDate), else MJD-OBS (a modified Julian date); nothing when
// the header holds neither in a readable form.
std::optional<double> observationEpoch(const std::vector<std::string>& cards);

}  // namespace vellumar
