// The Gaia DR3 query: the ADQL text that asks a TAP service for the stars of
// the search circle with their synthetic Johnson-Kron-Cousins photometry,
// and the synchronous TAP request that carries it. Pure functions: the text
// is made of fixed words and numbers this program formats, so nothing typed
// or read from a file can change what the query asks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vellumar {

// What the query asks for: the search circle (ICRS, degrees; the radius in
// arc minutes, as the NOMAD query gives it) and the V magnitude window.
struct GaiaQuery {
  double centreRa = 0;
  double centreDec = 0;
  double radiusArcmin = 0;
  float minMag = 0;
  float maxMag = 0;
};

// The most rows asked for, as the NOMAD query's -out.max.
inline constexpr int gaiaMaxRows = 100000;

// gaiaQueryOfField: the circle of the NOMAD query's position part
// (vizierPosition, "&-c=RA+DEC&-c.rm=RADIUS" or "...-DEC...") with the V
// window minMag..maxMag. Nothing when the text is not of that form, a
// number is not finite, the centre is off the sphere (RA outside 0..360,
// Dec outside -90..90) or the radius is not above 0.
std::optional<GaiaQuery> gaiaQueryOfField(std::string_view vizierPosition, float minMag, float maxMag);

// gaiaAdqlQuery: the ADQL text of the query, one line:
//   SELECT TOP 100000 g.source_id, g.ra, g.dec, g.pmra, g.pmdec,
//   g.ref_epoch, p.b_jkc_mag, p.v_jkc_mag, p.r_jkc_mag
//   FROM gaiadr3.gaia_source AS g
//   JOIN gaiadr3.synthetic_photometry_gspc AS p ON p.source_id = g.source_id
//   WHERE 1 = CONTAINS(POINT('ICRS', g.ra, g.dec),
//                      CIRCLE('ICRS', RA, DEC, RADIUS_DEGREES))
//   AND p.v_jkc_mag >= LOW AND p.v_jkc_mag <= HIGH ORDER BY p.v_jkc_mag
// RA and DEC with 6 decimals, the radius in degrees with 8, the V limits
// with 3: LOW the window's lower end rounded down to a thousandth, less one
// thousandth, HIGH its upper end rounded up, plus one (the parser applies
// the exact window; the margin keeps a star at an end of the window in the
// answer whatever the service's rounding). Brightest first, so that a
// service that cuts the answer short keeps the stars a calibration takes
// first. Numbers have "." whatever the locale.
// Fails: raises OperationError for a query whose numbers are not finite.
std::string gaiaAdqlQuery(const GaiaQuery& query);

// percentEncode: `text` for a URL's query part: the unreserved characters
// (letters, digits, "-", ".", "_", "~") as they are, every other byte as
// "%" and two upper-case hex digits. Never fails.
std::string percentEncode(std::string_view text);

// gaiaQueryUrl: the synchronous TAP request of the query to the service at
// `serviceBase` (its base address; trailing "/" dropped): BASE + "/sync?
// REQUEST=doQuery&LANG=ADQL&FORMAT=csv&QUERY=" + the percent-encoded ADQL
// text. Empty for an empty base. Fails as gaiaAdqlQuery.
std::string gaiaQueryUrl(std::string_view serviceBase, const GaiaQuery& query);

}  // namespace vellumar
