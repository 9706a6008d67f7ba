/*
 * Builds the text of a catalogue answer for the parser tests. nomadRow formats one star,
 * nomadAnswerLines puts the fixed header before the rows and an empty line after them, and
 * nomadAnswer joins those lines with the wanted line end. The header length and the order of the
 * columns have to agree with what parse_NOMAD reads and with nomadHeaderLines.
 */
#include "nomad_answer.h"

#include <cstdio>

namespace vellumar::testing {

namespace {

// Adding or removing a line here means changing nomadHeaderLines too, since the tests work out
// their row counts from it.
std::vector<std::string> headerLines() {
  // Neighbouring literals without a comma between them form one line. The last three entries,
  // names, units and dashes, lie at index 52 to 54, where parse_NOMAD already looks for stars;
  // they drop out because their fields are not numbers.
  std::vector<std::string> lines = {
      "#",
      "#   VizieR Astronomical Server vizier.loopback.test",
      "#    Date: 2026-12-22T02:00:00 [V7.33.3]",
      "#   In case of problem, please report to:\tquestion@loopback.test",
      "#",
      "#",
      "#Coosys\tJ2000:\teq_FK5 J2000",
      "#INFO\tvotable-version=1.99+ (14-Oct-2013)\t",
      "#INFO\t-ref=VIZ6770a1b2c3d4\t",
      "#INFO\t-out.max=100000\t",
      "#INFO\tqueryParameters=14\t",
      "#-oc.form=dec",
      "#-out.max=100000",
      "#-out.add=_RAJ,_DEJ",
      "#-c=123.456787+12.345678&-c.rm=23.456",
      "#-meta.ucd=2",
      "#-meta.foot=1",
      "#",
      "#RESOURCE=yCat_1297",
      "#Name: I/297",
      "#Title: NOMAD Catalog Version 1 (Zacharias+ 2005)",
      "#Coosys\tJ2000_2000.000:\teq_FK5 J2000",
      "#Table\tI_297_out:",
      "#Name: I/297/out",
      "#Title: NOMAD Catalog (1.1 billion stars)",
      "#---Details of Columns:",
      "#Column\t_RAJ2000\t(F10.6)\tRight ascension (FK5, Equinox=J2000.0) (computed by "
      "VizieR)\t[ucd=pos.eq.ra]",
      "#Column\t_DEJ2000\t(F10.6)\tDeclination (FK5, Equinox=J2000.0) (computed by VizieR)\t[ucd=pos.eq.dec]",
      "#Column\tNOMAD1\t(a12)\tNOMAD-1.0 designation\t[ucd=meta.id;meta.main]",
      "#Column\tYM\t(A1)\t[YM] Flag \"Y\" or \"M\" (1)\t[ucd=meta.code]",
      "#Column\tRAJ2000\t(F11.7)\tRight ascension at Epoch=J2000, Equinox=J2000\t[ucd=pos.eq.ra;meta.main]",
      "#Column\tDEJ2000\t(F11.7)\tDeclination at Epoch=J2000, Equinox=J2000\t[ucd=pos.eq.dec;meta.main]",
      "#Column\tr\t(a1)\t[ABCGHMNOSUY] Astrometric source flag (2)\t[ucd=meta.ref]",
      "#Column\tpmRA\t(I6)\tProper motion in RA*cos(DE)\t[ucd=pos.pm;pos.eq.ra]",
      "#Column\te_pmRA\t(I4)\tMean error on pmRA\t[ucd=stat.error]",
      "#Column\tpmDE\t(I6)\tProper motion in Dec\t[ucd=pos.pm;pos.eq.dec]",
      "#Column\te_pmDE\t(I4)\tMean error on pmDE\t[ucd=stat.error]",
      "#Column\tBmag\t(F6.3)\t? Photographic blue magnitude\t[ucd=phot.mag;em.opt.B]",
      "#Column\tr_Bmag\t(a1)\t[ABCGHMNOSUY] Source of B magnitude (2)\t[ucd=meta.ref]",
      "#Column\tVmag\t(F6.3)\t? V magnitude\t[ucd=phot.mag;em.opt.V]",
      "#Column\tr_Vmag\t(a1)\t[ABCGHMNOSUY] Source of V magnitude (2)\t[ucd=meta.ref]",
      "#Column\tRmag\t(F6.3)\t? Photographic red magnitude\t[ucd=phot.mag;em.opt.R]",
      "#Column\tr_Rmag\t(a1)\t[ABCGHMNOSUY] Source of R magnitude (2)\t[ucd=meta.ref]",
      "#Column\tJmag\t(F6.3)\t? J magnitude (from 2MASS)\t[ucd=phot.mag;em.IR.J]",
      "#Column\tHmag\t(F6.3)\t? H magnitude (from 2MASS)\t[ucd=phot.mag;em.IR.H]",
      "#Column\tKmag\t(F6.3)\t? K magnitude (from 2MASS)\t[ucd=phot.mag;em.IR.K]",
      "#Column\tR\t(a1)\t[R] Recommended astrometric object\t[ucd=meta.code]",
      "#",
      "#INFO\tTruncated=0\t",
      "#INFO\tmatches=unknown\t",
      "",
      "",
      "_RAJ2000\t_DEJ2000\tNOMAD1\tYM\tRAJ2000\tDEJ2000\tr\tpmRA\te_pmRA\tpmDE\te_pmDE\tBmag\tr_Bmag\tVmag"
      "\tr_Vmag\tRmag\tr_Rmag\tJmag\tHmag\tKmag\tR",
      "deg\tdeg\t \t \tdeg\tdeg\t \tmas/yr\tmas/yr\tmas/yr\tmas/yr\tmag\t \tmag\t \tmag\t \tmag\tmag\tmag\t ",
      "----------\t----------\t------------\t-\t-----------\t-----------\t-\t------\t----\t------\t----"
      "\t------\t-\t------\t-\t------\t-\t------\t------\t------\t-",
  };
  return lines;
}

std::string magnitude(std::optional<double> value) {
  // Six blanks match the width of a formatted value such as "17.650", so a missing magnitude
  // remains a field of blanks and the later columns keep their places.
  if (!value) return "      ";
  char text[32];
  std::snprintf(text, sizeof text, "%6.3f", *value);
  return text;
}

}  // namespace

std::string nomadRow(double ra, double dec, std::optional<double> b, std::optional<double> v,
                     std::optional<double> r) {
  char position[96];
  // Zero-padded to ten characters: 83.25 and 12.5 give "083.250000" and "+12.500000".
  std::snprintf(position, sizeof position, "%010.6f\t%+010.6f", ra, dec);
  char catalogue[160];
  // Fills columns 2 to 10, so that B lands in column 11. The designation is made from the right
  // ascension: 83.25 * 1000 = 83250 gives "1023-0083250", and the modulo keeps the number within
  // six digits.
  std::snprintf(catalogue, sizeof catalogue,
                "1023-0%06d\t \t%011.7f\t%+011.7f\tM\t   -12\t   5\t    -4\t   5",
                static_cast<int>(ra * 1000) % 1000000, ra, dec);
  // Each source flag is blank when its magnitude is missing. The four fixed columns at the end
  // bring the row to 21.
  return std::string(position) + "\t" + catalogue + "\t" + magnitude(b) + "\t" + (b ? "B" : " ") + "\t" +
         magnitude(v) + "\t" + (v ? "T" : " ") + "\t" + magnitude(r) + "\t" + (r ? "B" : " ") +
         "\t14.512\t      \t13.988\t ";
}

std::vector<std::string> nomadAnswerLines(const std::vector<std::string>& rows) {
  std::vector<std::string> lines = headerLines();
  lines.insert(lines.end(), rows.begin(), rows.end());
  // Stands in for the last line of the answer, which parse_NOMAD skips; without it the last star
  // would be lost.
  lines.emplace_back();
  return lines;
}

std::string nomadAnswer(const std::vector<std::string>& rows, const std::string& lineEnd) {
  std::string text;
  // The empty last line gets its line end too, so the text finishes with two of them in a row.
  for (const std::string& line : nomadAnswerLines(rows)) text += line + lineEnd;
  return text;
}

}  // namespace vellumar::testing
