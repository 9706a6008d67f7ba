// Placing the catalogue stars on the image: projection through the plate
// solution, the dead-zone test, refinement to the brightest red pixel, the
// ordering by V magnitude and the cap of 5000 stars.
//
// Positions are columns and rows of the red image's pixel arrays as the
// transform gives them (array positions from 0 for the CDELT transform of
// the Classic method, FITS positions from 1 otherwise).
#pragma once

#include <cstdint>

#include "core/calibration_state.h"
#include "core/ui.h"

namespace vellumar {

// The most stars a location pass keeps (the brightest by V magnitude).
inline constexpr size_t maxLocatedStars = 5000;

// A pixel position, column and row.
struct PixelPosition {
  int32_t x = 0;
  int32_t y = 0;
};

// The column pinPointStar gives when a pixel read failed.
inline constexpr int32_t pinPointFailed = -100;

// The brightest red pixel of the 11 x 11 window centred on (x, y), scanning
// columns x - 5 .. x + 5 (outer) and rows y - 5 .. y + 5 (inner) and keeping
// the first strictly greater value, so equal maxima go to the smallest column
// and then the smallest row. (0, 0) when no pixel of the window is above 0.
// (-100, -100) when a read failed (getPixelValues has reported it), or after
// "... in function pinPointStar." following the text of a raised error.
PixelPosition pinPointStar(CalibrationState& state, Ui& ui, int32_t x, int32_t y);

// Moves every on-image record of catalogStars before all others, with the
// gapped exchange sort below (not stable); lets window messages run once at
// the end. False after "... in function sort_SDSS_IfOnImage." on an error.
bool sort_SDSS_IfOnImage(CalibrationState& state, Ui& ui);

// Orders catalogStars by ascending vMag with the same sort (not stable);
// lets window messages run once at the end. False after
// "... in function sort_SDSS_By_gMag." on an error.
bool sort_SDSS_By_gMag(CalibrationState& state, Ui& ui);

// Projects every catalogue star through the plate solution (of the red image
// when Edit5 reads "Using Red File", else of the WCS image; CalcXYFromWCS
// when haveCDELT, else getRaDECxy). With "Flip The RGB Data Vertically"
// ticked (flipForPixInsight) the projected row is mirrored first, against
// the WCS image's height Hw: Hw - 1 - y for array positions, Hw + 1 - y for
// FITS positions. A star is on the image when deadZoneWidth < x < W -
// deadZoneWidth and deadZoneWidth < y < H - deadZoneWidth (the red image's W,
// H). On-image stars get onImage true and, for the Classic method, the
// position from pinPointStar; for the SExtractor methods the projection
// itself. The others get onImage false and keep their position. Then keeps
// only the on-image stars, ordered by ascending vMag, at most
// maxLocatedStars of them; lets window messages run at a bounded rate.
// False: no star on the image (the no-useful-stars message; positions and
// marks written, array otherwise unchanged); a pixel read or a projection
// failed (reported by them; the pass stops at once, unsorted); or
// "... in function getCCDsoftXYstarLocations." after a raised error's text.
bool getCCDsoftXYstarLocations(CalibrationState& state, Ui& ui);

}  // namespace vellumar
