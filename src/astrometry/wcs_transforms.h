// The plate solution of the WCS image and the transforms between sky and
// pixel positions, all on the gnomonic (TAN) projection.
//
// Angles are degrees at every interface. Pixel positions are FITS positions
// (the first pixel is 1) unless a comment says otherwise. The slot names the
// image whose kept header holds the plate solution: wcsIndex normally,
// redIndex when the red image carries it.
#pragma once

#include <cstdint>

#include "core/calibration_state.h"
#include "core/ui.h"

namespace vellumar {

// The degrees-per-radian factor the parameter set is kept with.
inline constexpr float degreesPerRadian = 57.29578f;

// Reads the plate solution from the slot's kept header into the parameter set
// of the state: cd (radians per pixel), cdelt (degrees per pixel), crpix
// (FITS pixels), crval (radians), crota (degrees), and sets the flags haveCD
// (CD1_1..CD2_2, CRPIX, CRVAL present) and haveCDELT (CDELT, CROTA, CRPIX,
// CRVAL present). A keyword is missing when it is absent, not a number, not
// finite, or above 19000.
// True when at least one flag is true. An unexpected error shows its text
// followed by a line break and "in function loadWCS_KeyWords", and gives
// false.
bool loadWCS_KeyWords(CalibrationState& state, Ui& ui, int slot);

// Sky to pixel through CDELT1/CDELT2 and the mean of CROTA1 and CROTA2, from
// the parameter set loaded by loadWCS_KeyWords. The slot's CTYPE1/CTYPE2 pick
// the projection: both containing "TAN" gives the gnomonic projection, else a
// plain offset in degrees; CTYPE1 containing "DEC" swaps the reference values
// of the two axes. The right ascension is first brought within 180 degrees of
// the reference.
// ra, dec: degrees. x, y: the nearest pixel (ties to even), FITS positions
// (first pixel 1) when a SExtractor method is in force
// (sextractorMethodInForce), array positions (first pixel 0) otherwise.
// False when the arithmetic fails (a zero CDELT or projection divisor, a
// result that is not finite or outside the 32-bit range): the error's text is
// shown with "... in function CalcXYFromWCS." and x, y are left unchanged.
bool CalcXYFromWCS(const CalibrationState& state, Ui& ui, int slot, float ra, float dec, int32_t& x,
                   int32_t& y);

// Sky to pixel through the CD matrix, CRVAL and CRPIX read from the slot's
// kept header at each call (degrees; no presence test, no CROTA, no wrap of
// the right ascension, always the gnomonic projection).
// ra, dec: degrees. x, y: the nearest pixel (ties to even), FITS positions
// (first pixel 1) whatever the measuring method.
// False when the arithmetic fails (a singular CD matrix, a zero projection
// divisor, a result that is not finite or outside the 32-bit range): the
// error's text is shown with "... in function getRaDECxy." and x, y are left
// unchanged.
bool getRaDECxy(const CalibrationState& state, Ui& ui, int slot, float ra, float dec, int32_t& x, int32_t& y);

// Pixel to sky through the CD matrix, CRVAL and CRPIX read from the slot's
// kept header at each call.
// x, y: FITS positions (first pixel 1), fractions allowed. ra, dec: degrees,
// ra in [0, 360).
// False when the arithmetic fails (a result that is not finite): the error's
// text is shown with "... in function getXY_RaDec." and ra, dec are left
// unchanged.
bool getXY_RaDec(const CalibrationState& state, Ui& ui, int slot, float x, float y, float& ra, float& dec);

}  // namespace vellumar
