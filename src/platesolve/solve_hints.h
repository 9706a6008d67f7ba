// What narrows a plate solve: where the field is and how large a pixel is on
// the sky, read from an image's FITS header or typed by the user. Without
// hints astrometry.net searches the whole sky at every scale (a blind solve).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumar {

// The radius, degrees, searched around a position that gives no radius of
// its own: wide enough for a pointing that is off by a few degrees.
inline constexpr double defaultSearchRadius = 5.0;

// Where to look: the field's centre (J2000 right ascension and declination,
// degrees, ra in 0..360, dec in -90..90) and the radius around it, degrees.
struct PositionHint {
  double ra = 0;
  double dec = 0;
  double radius = defaultSearchRadius;
  std::string source;  // what gave it: "RA/DEC", "OBJCTRA/OBJCTDEC", "CRVAL1/CRVAL2", "typed"
};

// How large a pixel is: the lowest and highest arc seconds a pixel to try.
struct ScaleHint {
  double low = 0;
  double high = 0;
  std::string source;  // "FOCALLEN/XPIXSZ", "PIXSCALE", "SECPIX", "SCALE", "CDELT", "typed"
};

struct SolveHints {
  std::optional<PositionHint> position;
  std::optional<ScaleHint> scale;
};

// readSolveHints: the hints an image's header gives (80-character cards, as
// kept by the header reader).
//   Position, the first of: RA and DEC (numbers: degrees; texts:
//   sexagesimal, RA in hours "05 35 17.3" or "05:35:17.3", DEC in degrees
//   "-05 23 28"); OBJCTRA and OBJCTDEC (sexagesimal texts, or numbers in
//   degrees); CRVAL1 and CRVAL2 of an equatorial solution (CTYPE1 "RA--...",
//   CTYPE2 "DEC-..."), an old or unusable one. Radius defaultSearchRadius.
//   Scale, the first of: FOCALLEN (mm) with XPIXSZ (micrometres) and
//   XBINNING (1 when absent): 206.265 × XPIXSZ × XBINNING / FOCALLEN arc
//   seconds, tried from the value with XPIXSZ taken as already binned (some
//   programs write it so) to 10 % above the binned one; PIXSCALE, SECPIX or
//   SCALE (arc seconds a pixel), ±10 %; the CD matrix or CDELT1/CDELT2 of an
//   old solution, ±10 %.
//   A value that is no number, out of its range (a position off the sky, a
//   scale not above 0 or above 3600) or half of a pair leaves that hint out.
// Never fails.
SolveHints readSolveHints(const std::vector<std::string>& cards);

// parseSexagesimal: "12 34 56.7", "12:34:56.7", "-05 23 28", "+05:23",
// "12h34m56.7s", "-5d23m28s", or one decimal number: the value in the
// text's own unit (hours or degrees), the sign applying to the whole.
// Nothing when the text is none of these (minutes or seconds of 60 or more,
// more than three parts). Never fails.
std::optional<double> parseSexagesimal(std::string_view text);

// parsePositionText: a position typed by the user as "RA,DEC": decimal
// degrees ("83.82,-5.39"), or sexagesimal with RA in hours ("5:35:17,
// -5:23:28", "05 35 17.3,-05 23 28"): a part holding ":", blanks or h/m/s
// letters is sexagesimal. An optional third part is the radius in degrees
// (above 0, at most 180). Nothing when it is not such a text or lies off the
// sky. source "typed". Never fails.
std::optional<PositionHint> parsePositionText(std::string_view text);

// parseScaleText: a pixel scale typed by the user in arc seconds a pixel
// ("1.52"), tried ±10 %; nothing when it is not a number above 0 and at most
// 3600. source "typed". Never fails.
std::optional<ScaleHint> parseScaleText(std::string_view text);

// hintsText: the hints in words for the solve's panel, "position RA 83.8200°,
// Dec -5.3900° within 5° (OBJCTRA/OBJCTDEC); 1.37 to 1.67″ a pixel
// (FOCALLEN/XPIXSZ)", or "no hints: a blind solve". Never fails.
std::string hintsText(const SolveHints& hints);

}  // namespace vellumar
