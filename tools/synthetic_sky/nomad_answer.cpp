// The NOMAD answer of a VizieR mirror (asu-tsv with -meta.ucd=2 and
// -meta.foot=1) for a synthetic field.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "synthetic_sky.h"

namespace vellumar::synthetic {

namespace {

// The pattern must consume exactly one double. The result is cut at 63 characters, well beyond the
// widths used in a data row.
std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// The NOMAD-1.0 designation: zone of 0.1 degree in declination from the
// south pole, then a running number.
std::string designation(double dec, int number) {
  char text[32];
  // Floor keeps zones counting upward from 0 at declination -90: declination 41.27 gives (41.27 +
  // 90) * 10 = 1312.7, so zone 1312, and star 7 becomes "1312-0000007". That is 12 characters, the
  // width the A12 column announces.
  const int zone = static_cast<int>(std::floor((dec + 90.0) * 10.0));
  std::snprintf(text, sizeof text, "%04d-%07d", zone, number);
  return text;
}

// The columns of the answer: the two computed by "-out.add=_RAJ,_DEJ" in
// front of the NOMAD ones. A data row has one field per column; VizieR pads
// every value to its column width, so no field is ever empty.
struct Column {
  const char* name;
  const char* unit;
  // A letter followed by the field width, and for numbers the decimals. nomadAnswer reads the
  // width back out of it, so the letter must stay a single character.
  const char* format;
  const char* description;
  const char* ucd;
};

// The order here is a contract with dataRow, which lists its values by position. A column added,
// removed or moved here needs the same change there. The list is built on the first call and then
// shared by reference.
const std::vector<Column>& columns() {
  static const std::vector<Column> list = {
      {"_RAJ", "deg", "F11.7",
       "Right ascension (FK5, Equinox=J2000.0) (computed by VizieR, not part of the original data)",
       "pos.eq.ra"},
      {"_DEJ", "deg", "F11.7",
       "Declination (FK5, Equinox=J2000.0) (computed by VizieR, not part of the original data)",
       "pos.eq.dec"},
      {"NOMAD1", "", "A12", "NOMAD-1.0 designation (zzzz-nnnnnnn)", "meta.id;meta.main"},
      {"YM", "", "A1", "Tycho-2 or Hipparcos origin of the astrometry", "meta.code"},
      {"RAJ2000", "deg", "F11.7", "Right ascension at Epoch=J2000, Equinox=J2000", "pos.eq.ra;meta.main"},
      {"DEJ2000", "deg", "F11.7", "Declination at Epoch=J2000, Equinox=J2000", "pos.eq.dec;meta.main"},
      {"r", "", "A1", "Origin of the astrometry", "meta.ref;pos.frame"},
      {"pmRA", "mas/yr", "F8.1", "Proper motion in RA*cos(DE)", "pos.pm;pos.eq.ra"},
      {"e_pmRA", "mas/yr", "F5.1", "Mean error on pmRA", "stat.error;pos.pm;pos.eq.ra"},
      {"pmDE", "mas/yr", "F8.1", "Proper motion in DE", "pos.pm;pos.eq.dec"},
      {"e_pmDE", "mas/yr", "F5.1", "Mean error on pmDE", "stat.error;pos.pm;pos.eq.dec"},
      {"Bmag", "mag", "F6.3", "B magnitude", "phot.mag;em.opt.B"},
      {"r", "", "A1", "Origin of the B magnitude", "meta.ref;phot"},
      {"Vmag", "mag", "F6.3", "V magnitude", "phot.mag;em.opt.V"},
      {"r", "", "A1", "Origin of the V magnitude", "meta.ref;phot"},
      {"Rmag", "mag", "F6.3", "R magnitude", "phot.mag;em.opt.R"},
      {"r", "", "A1", "Origin of the R magnitude", "meta.ref;phot"},
      {"Jmag", "mag", "F6.3", "J magnitude (from 2MASS)", "phot.mag;em.IR.J"},
      {"Hmag", "mag", "F6.3", "H magnitude (from 2MASS)", "phot.mag;em.IR.H"},
      {"Kmag", "mag", "F6.3", "Ks magnitude (from 2MASS)", "phot.mag;em.IR.K"},
      {"R", "", "A8", "Recommended astrometric standard flags", "meta.code"},
  };
  return list;
}

// Tabs go between fields only, so n fields give n - 1 tabs and an empty field would still hold its
// place.
std::string join(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) line += '\t';
    line += fields[i];
  }
  return line;
}

std::string dataRow(const SyntheticStar& star, int number) {
  // Near-infrared magnitudes of a star of about solar colour, for realism only.
  const double j = star.rMag - 1.0, h = star.rMag - 1.3, k = star.rMag - 1.4;
  // One value per entry of columns(), in the same order and padded to the width given there. The
  // position appears twice, as the computed and as the catalogue pair; both are equal because the
  // proper motions are zero. Flags without a value are blanks of full width: one for YM, eight for
  // the last column.
  return join({
      format("%11.7f", star.ra),
      format("%+11.7f", star.dec),
      designation(star.dec, number),
      " ",
      format("%11.7f", star.ra),
      format("%+11.7f", star.dec),
      "Y",
      format("%8.1f", 0.0),
      format("%5.1f", 5.0),
      format("%8.1f", 0.0),
      format("%5.1f", 5.0),
      format("%6.3f", star.bMag),
      "Y",
      format("%6.3f", star.vMag),
      "T",
      format("%6.3f", star.rMag),
      "Y",
      format("%6.3f", j),
      format("%6.3f", h),
      format("%6.3f", k),
      "        ",
  });
}

}  // namespace

// Assembles the lines above the table in two lists, head and tail, so that padding can be inserted
// between them once both lengths are known. The data rows and the closing line follow.
std::string nomadAnswer(const std::vector<SyntheticStar>& stars, double centreRa, double centreDec,
                        double radiusArcmin) {
  char position[128];
  // The forced sign of the declination is also the separator between the two coordinates: 83.5,
  // -5.25 and 20 give "-c=83.500000-5.250000&-c.rm=20.000".
  std::snprintf(position, sizeof position, "-c=%.6f%+.6f&-c.rm=%.3f", centreRa, centreDec, radiusArcmin);

  std::vector<std::string> head = {
      "#",
      "#   VizieR Astronomical Server (synthetic field of vellumar-synthetic-sky)",
      "#    Date: 2000-01-01T00:00:00 [V1.99+ (14-Oct-2013)]",
      "#   In case of problem, please report to:\tcds-question@unistra.fr",
      "#",
      "#",
      "#Coosys\tJ2000:\teq_FK5 J2000",
      "#INFO\tvotable-version=1.99+ (14-Oct-2013)\t",
      "#INFO\t-ref=VIZ0000000000000",
      "#INFO\t-out.max=100000",
      std::string("#INFO\tqueryParameters=-source=+NOMAD&-out.add=_RAJ,_DEJ&") + position,
      "#INFO\tBmag=10..20&Vmag=10..20&Rmag=10..20",
      "#",
      "#RESOURCE=yCat_1297",
      "#Name: I/297",
      "#Title: NOMAD Catalog Version 1 (Zacharias+ 2005)",
      "#Coosys\tJ2000:\teq_FK5 J2000",
      "#Table\tI_297_out:",
      "#Name: I/297/out",
      "#Title: The NOMAD-1.0 Catalogue (1117612732 objects)",
  };
  // Everything that must stand directly above the data: the column descriptions, an empty line,
  // then names, units and dashes.
  std::vector<std::string> tail;
  for (const Column& c : columns())
    tail.push_back(std::string("#Column\t") + c.name + "\t(" + c.format + ")\t" + c.description +
                   "\t[ucd=" + c.ucd + "]");
  // This line has no "#", yet it counts towards the fixed header length like the others.
  tail.push_back("");
  std::vector<std::string> names, units, dashes;
  for (const Column& c : columns()) {
    names.push_back(c.name);
    // A column without a unit gets one blank, so the units line has no empty field either.
    units.push_back(*c.unit ? c.unit : " ");
    // Skips the type letter; atoi then stops at the decimal point.
    const int width = std::atoi(c.format + 1);  // "F11.7" -> 11, "A12" -> 12
    dashes.push_back(std::string(static_cast<std::size_t>(width), '-'));
  }
  tail.push_back(join(names));
  tail.push_back(join(units));
  tail.push_back(join(dashes));
  // Blank comment lines between the query information and the table
  // description make up the fixed header length.
  while (head.size() + tail.size() < static_cast<std::size_t>(nomadHeaderLines)) head.push_back("#");

  std::string text;
  for (const std::string& line : head) text += line + '\n';
  for (const std::string& line : tail) text += line + '\n';
  // Numbers run through the whole field starting at 1, not per zone, so each designation is unique
  // within one answer.
  int number = 0;
  for (const SyntheticStar& star : stars) text += dataRow(star, ++number) + '\n';
  // Written for an empty star list too, as "0 rows", so an answer without stars still has its full
  // header and closing line.
  text += "#END#\t" + std::to_string(stars.size()) + " rows\n";
  return text;
}

}  // namespace vellumar::synthetic
