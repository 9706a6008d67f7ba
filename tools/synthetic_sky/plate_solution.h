// The plate solution of a synthetic field, its FITS keywords, and the
// projection between sky and pixels done by wcslib.
#pragma once

#include "header_keyword.h"
#include "synthetic_sky.h"

struct wcsprm;

namespace vellumar::synthetic {

// A gnomonic (TAN) plate solution. Angles in degrees, pixels in the FITS
// convention (first pixel 1). `cd` is the CD matrix, cd[i][j] = CD(i+1)_(j+1);
// for the CDELT/CROTA form it equals CDELT and CROTA composed the AIPS way.
struct PlateSolutionModel {
  PlateSolution form = PlateSolution::CdeltCrota;
  double crval1 = 0, crval2 = 0;
  double crpix1 = 0, crpix2 = 0;
  double cdelt1 = 0, cdelt2 = 0;
  double crota = 0;
  double cd[2][2] = {{0, 0}, {0, 0}};
};

// The plate solution of the options' plate-solved image.
PlateSolutionModel makePlateSolution(const FieldOptions& options);

// The plate solution of the same image stored with its `height` rows
// reversed: CRPIX2 becomes height + 1 − CRPIX2, the second pixel axis
// changes sign (CDELT2 and the second column of the CD matrix).
PlateSolutionModel mirroredRows(const PlateSolutionModel& solution, int height);

// The keywords that write the plate solution in its form: CTYPE, CRVAL,
// CRPIX, then either the CD matrix or CDELT with CROTA1 = CROTA2.
HeaderKeywords plateSolutionKeywords(const PlateSolutionModel& solution);

struct SkyPosition {
  double ra = 0, dec = 0;  // degrees
};
struct PixelPosition {
  double x = 0, y = 0;  // FITS pixels, first pixel 1
};

// wcslib set up from a plate solution: the CD matrix for the CD form,
// CDELT and CROTA for the other, as a FITS reader would take them.
class Projection {
 public:
  explicit Projection(const PlateSolutionModel& solution);
  ~Projection();
  Projection(const Projection&) = delete;
  Projection& operator=(const Projection&) = delete;

  SkyPosition toSky(PixelPosition pixel);
  PixelPosition toPixel(SkyPosition sky);

 private:
  wcsprm* wcs_;
};

}  // namespace vellumar::synthetic
