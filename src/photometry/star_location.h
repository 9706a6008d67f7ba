// Placing the catalogue stars on the image: projection through the plate
// solution, the dead-zone test, refinement to the brightest red pixel, the
// ordering by V magnitude and the cap of maxLocatedStars stars.
//
// Positions are columns and rows of the red image's pixel arrays as the
// transform gives them: array positions from 0 for the CDELT transform of
// the Classic method, FITS positions from 1 otherwise. Rows are as stored,
// or mirrored when "Flip The RGB Data Vertically" is ticked.
#pragma once

#include <cstdint>

#include "core/state/catalogue_stars.h"
#include "core/state/chosen_images.h"
#include "core/state/loaded_pixels.h"
#include "core/state/menu_settings.h"
#include "core/state/plate_model.h"
#include "core/state/run_flags.h"
#include "core/ui.h"

namespace vellumar {

// The most stars a location pass keeps (the brightest by V magnitude).
inline constexpr size_t maxLocatedStars = 5000;

// A pixel position, column and row.
struct PixelPosition {
  int32_t x = 0;
  int32_t y = 0;
};

// The column and row pinPointStar gives when it failed.
inline constexpr int32_t pinPointFailed = -100;

// pinPointStar: the brightest red pixel of the 11 x 11 window centred on
// (x, y), columns and rows as the pixel arrays take them (from 0).
//   Reads:   imageData[redIndex] (through getPixelValues outside the array).
//   Returns: the first strictly brightest pixel, columns outer and rows
//            inner, so equal maxima go to the smallest column and then the
//            smallest row; (x, y) itself when no pixel is above 0 (a
//            window of blank pixels, say), where the star's measurement
//            then tells what it holds.
//   Fails:   (pinPointFailed, pinPointFailed) after a failed pixel read
//            (getPixelValues has reported it and set pixelReadError), or
//            after "... in function pinPointStar." following a raised
//            error's text.
PixelPosition pinPointStar(RunFlags& run, const ChosenImages& images, const LoadedPixels& pixels, Ui& ui,
                           int32_t x, int32_t y);

// sort_SDSS_IfOnImage: moves every catalogStars record with onImage before
// all others (not stable). Lets window messages run once at the end.
// Fails: "... in function sort_SDSS_IfOnImage." after the error's text,
// false.
bool sort_SDSS_IfOnImage(CatalogueStars& catalogue, Ui& ui);

// sort_SDSS_By_gMag: orders catalogStars by ascending vMag (not stable).
// Lets window messages run once at the end. Fails: "... in function
// sort_SDSS_By_gMag." after the error's text, false.
bool sort_SDSS_By_gMag(CatalogueStars& catalogue, Ui& ui);

// getCCDsoftXYstarLocations: places every catalogue star on the image.
//   Reads:  catalogStars (ra, dec in degrees); the plate solution of the red
//           image when Edit5 reads "Using Red File", else of the WCS image
//           (skyToPixel when wcslib read it, plate.plateSolution; else
//           CalcXYFromWCS when haveCDELT, else getRaDECxy; a star without a
//           pixel in the projection is not on the image);
//           flipForPixInsight and imageInfo[wcsIndex].naxis2 (the mirror);
//           imageInfo[redIndex].naxis1/naxis2 and deadZoneWidth (a star is
//           on the image when it lies more than deadZoneWidth pixels inside
//           every edge); calibrationMethod (sextractorMethodInForce);
//           imageData[redIndex] for the Classic method.
//   Writes: catalogStars: every star's onImage; an on-image star's x, y :=
//           its pinPointStar position (Classic) or its projection
//           (SExtractor methods), the others keeping theirs; then only the
//           on-image stars are kept, by ascending vMag, at most
//           maxLocatedStars of them; projectedStars := every on-image
//           star's projection before refinement, in array positions from 0
//           (rows mirrored when flipped), with its vMag.
//   Fails:  false when no star is on the image (the no-useful-stars message;
//           marks and positions written, nothing removed); when a pixel read
//           or a projection fails (they have reported it, a failed read
//           setting pixelReadError; the pass stops at once, unsorted); or
//           after "... in function getCCDsoftXYstarLocations." following a
//           raised error's text.
// Lets window messages run at a bounded rate.
bool getCCDsoftXYstarLocations(RunFlags& run, CatalogueStars& catalogue, const MenuSettings& settings,
                               const ChosenImages& images, const LoadedPixels& pixels,
                               const PlateModel& plate, Ui& ui);

}  // namespace vellumar
