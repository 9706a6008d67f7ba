// The plate solution of the WCS image and the transforms between sky and
// pixel positions: the documented transforms of the gnomonic (TAN)
// projection with a CD matrix or CDELT and CROTA, and the transform through
// wcslib (plate_solution.h) for every other form.
//
// Angles are degrees at every interface. Pixel positions are FITS positions
// (the first pixel is 1) unless said otherwise; rows are as stored, never
// flipped here. The slot names the image whose kept header holds the plate
// solution: wcsIndex normally, redIndex when the red image carries it. A
// transform that fails shows the error's text with its suffix, leaves its
// outputs unchanged and gives false.
#pragma once

#include <cstdint>

#include "core/state/chosen_images.h"
#include "core/state/menu_settings.h"
#include "core/state/plate_model.h"
#include "core/ui.h"

namespace vellumar {

// The degrees-per-radian factor the parameter set is kept with.
inline constexpr float degreesPerRadian = 57.29578f;

// loadWCS_KeyWords: reads the plate solution into the parameter set, and
// beyond the two documented forms through wcslib.
//   Reads:  images: CD1_1..CD2_2, CDELT1/2, CRPIX1/2, CRVAL1/2, CROTA1/2 of
//           the slot's kept header; for any other form the whole header
//           (PlateSolution::read, isClassicTanForm).
//   Writes: plate: cd (radians per pixel), cdelt (degrees per pixel), crpix (FITS
//           pixels), crval (radians), crota (degrees); haveCD := the CD
//           matrix, CRPIX and CRVAL are present; haveCDELT := CDELT, CROTA,
//           CRPIX and CRVAL are present. A keyword is missing when absent,
//           not a number, not finite, or above 19000. plateSolution := empty
//           for a documented form (a flag true and isClassicTanForm), whose
//           own transforms then serve; else wcslib's reading of the header
//           (PC, CDELT alone, SIP, TPV, other projections and frames).
//           An IRAF distortion (TNX, ZPX) with a CD matrix is read by its
//           linear part, the documented transforms of the CD matrix
//           (haveCDELT := false, plateSolution empty), and a message says
//           that the distortion is not applied; so does one for the
//           distortion functions wcslib's reading passes over (lookup
//           tables: PlateSolution::passedOver).
//   Returns: true when a documented form or wcslib's solution serves.
//   Fails:  a solution wcslib cannot use shows why (no celestial axes, no
//           scale, ...) when the header holds plate-solution keywords, and
//           nothing when it holds none; false. An unexpected error: its
//           text, a line break and "in function loadWCS_KeyWords", false.
bool loadWCS_KeyWords(PlateModel& plate, const ChosenImages& images, Ui& ui, int slot);

// skyToPixel: sky to pixel through wcslib's solution (plate.plateSolution).
//   Reads:  plate.plateSolution; settings.calibrationMethod
//           (sextractorMethodInForce).
//   Given:  ra, dec in degrees, J2000.
//   Writes: x, y := the nearest pixel (ties to even): FITS positions (from
//           1) when a SExtractor method is in force, array positions (from
//           0) otherwise; placed := false, x and y unchanged, for a position
//           without a pixel in the projection (beyond a SIN projection's
//           limb): such a star is not on the image.
//   Fails:  no solution read, a result outside the 32-bit range: suffix
//           "... in function skyToPixel.".
bool skyToPixel(const MenuSettings& settings, const PlateModel& plate, Ui& ui, float ra, float dec,
                int32_t& x, int32_t& y, bool& placed);

// The header values the two classic transforms read, looked up once for a
// pass over many stars; the forms of CalcXYFromWCS and getRaDECxy that take
// a slot look them up at each call.
//   readCdeltProjection reads CTYPE1 and CTYPE2 of the slot's header (images):
//   declinationFirst := CTYPE1 contains "DEC"; tan1, tan2 := CTYPE1, CTYPE2
//   contain "TAN" (compared as written). readCdSolution reads CD1_1..CD2_2,
//   CRVAL1/2 and CRPIX1/2 as getFitsDouble does (fits/fits_header.h), in
//   degrees and FITS pixels, with getFitsDouble's messages.
struct CdeltProjection {
  bool declinationFirst = false;
  bool tan1 = false;
  bool tan2 = false;
};
CdeltProjection readCdeltProjection(const ChosenImages& images, Ui& ui, int slot);
struct CdSolution {
  double crval1, crval2, crpix1, crpix2, cd11, cd12, cd21, cd22;
};
CdSolution readCdSolution(const ChosenImages& images, Ui& ui, int slot);

// CalcXYFromWCS: sky to pixel through CDELT and CROTA.
//   Reads:  plate: the parameter set of loadWCS_KeyWords; images: CTYPE1,
//           CTYPE2 of the slot's header, or `projection` (the projection:
//           TAN when both contain "TAN"); settings.calibrationMethod
//           (sextractorMethodInForce).
//   Given:  ra, dec in degrees.
//   Writes: x, y := the nearest pixel (ties to even): FITS positions (from
//           1) when a SExtractor method is in force, array positions (from
//           0) otherwise.
//   Fails:  a zero CDELT or projection divisor, a result not finite or
//           outside the 32-bit range: suffix "... in function
//           CalcXYFromWCS.".
bool CalcXYFromWCS(const MenuSettings& settings, const ChosenImages& images, const PlateModel& plate, Ui& ui,
                   int slot, float ra, float dec, int32_t& x, int32_t& y);
bool CalcXYFromWCS(const MenuSettings& settings, const PlateModel& plate, Ui& ui,
                   const CdeltProjection& projection, float ra, float dec, int32_t& x, int32_t& y);

// getRaDECxy: sky to pixel through the CD matrix.
//   Reads:  images: CD1_1..CD2_2, CRVAL1/2, CRPIX1/2 of the slot's header at
//           each call, or only `solution` (no presence test, no CROTA, no
//           wrap of the right ascension; always the gnomonic projection).
//   Given:  ra, dec in degrees.
//   Writes: x, y := the nearest pixel (ties to even), FITS positions (from
//           1) whatever the measuring method.
//   Fails:  a singular CD matrix, a zero projection divisor, a result not
//           finite or outside the 32-bit range: suffix "... in function
//           getRaDECxy.".
bool getRaDECxy(const ChosenImages& images, Ui& ui, int slot, float ra, float dec, int32_t& x, int32_t& y);
bool getRaDECxy(Ui& ui, const CdSolution& solution, float ra, float dec, int32_t& x, int32_t& y);

// getXY_RaDec: pixel to sky through the CD matrix.
//   Reads:  images: CD1_1..CD2_2, CRVAL1/2, CRPIX1/2 of the slot's header at
//           each call.
//   Given:  x, y in FITS positions (from 1), fractions allowed.
//   Writes: ra in [0, 360) and dec, degrees.
//   Fails:  a result that is not finite: suffix "... in function
//           getXY_RaDec.".
bool getXY_RaDec(const ChosenImages& images, Ui& ui, int slot, float x, float y, float& ra, float& dec);

}  // namespace vellumar
