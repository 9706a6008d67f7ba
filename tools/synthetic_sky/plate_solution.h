// The plate solution of a synthetic field, its FITS keywords, and the
// projection between sky and pixels done by wcslib on those very keywords.
#pragma once

#include <string>

#include "header_keyword.h"
#include "synthetic_sky.h"

struct wcsprm;

namespace vellumar::synthetic {

// A plate solution. Angles in degrees, pixels in the FITS convention (first
// pixel 1). `cd` is the CD matrix, cd[i][j] = CD(i+1)_(j+1), CDELT and CROTA
// composed the AIPS way; the CD form writes it, the PC form writes CDELT and
// the rotation part as PC. CRVAL is in the solution's frame.
struct PlateSolutionModel {
  PlateSolution form = PlateSolution::CdeltCrota;
  std::string projection = "TAN";
  SkyFrame frame = SkyFrame::J2000;
  double crval1 = 0, crval2 = 0;
  double crpix1 = 0, crpix2 = 0;
  double cdelt1 = 0, cdelt2 = 0;
  double crota = 0;
  double cd[2][2] = {{0, 0}, {0, 0}};
  // SIP: A_3_0 = A_1_2 = B_2_1 = B_0_3 = sipK (pixels^-2), 0 for none; a
  // pixel at distance r from CRPIX moves outward by sipK * r^3.
  double sipK = 0;
};

// The plate solution of the options' plate-solved image.
PlateSolutionModel makePlateSolution(const FieldOptions& options);

// The plate solution of the same image stored with its `height` rows
// reversed: CRPIX2 becomes height + 1 − CRPIX2, the second pixel axis
// changes sign (CDELT2 and the second column of the CD matrix). Not for SIP.
PlateSolutionModel mirroredRows(const PlateSolutionModel& solution, int height);

// The keywords that write the plate solution in its form: CTYPE, the frame
// (EQUINOX, RADESYS), CRVAL, CRPIX, then the CD matrix, or CDELT with CROTA1
// = CROTA2, or CDELT with PC, or CDELT alone; then the SIP terms.
HeaderKeywords plateSolutionKeywords(const PlateSolutionModel& solution);

struct SkyPosition {
  double ra = 0, dec = 0;  // degrees
};
struct PixelPosition {
  double x = 0, y = 0;  // FITS pixels, first pixel 1
};

// J2000 equatorial position of a position in the frame, and back: the IAU
// matrices (galactic pole and node of Murray 1989; FK4 B1950 to FK5 J2000
// without the E-terms, Standish 1982), independent of wcslib's frame code.
SkyPosition frameToJ2000(SkyFrame frame, SkyPosition position);
SkyPosition j2000ToFrame(SkyFrame frame, SkyPosition position);

// wcslib set up from the plate solution's keywords as cfitsio writes them
// into a header and wcslib's header parser reads them back, so that what is
// projected is what the files hold. Sky positions are J2000 equatorial.
class Projection {
 public:
  explicit Projection(const PlateSolutionModel& solution);
  ~Projection();
  Projection(const Projection&) = delete;
  Projection& operator=(const Projection&) = delete;

  SkyPosition toSky(PixelPosition pixel);
  PixelPosition toPixel(SkyPosition sky);

 private:
  SkyFrame frame_;
  wcsprm* wcs_ = nullptr;
  int count_ = 0;
};

}  // namespace vellumar::synthetic
