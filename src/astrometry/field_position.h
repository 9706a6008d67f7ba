// The field position of the plate-solved image: its centre, size, default
// dead zone and the suggested catalogue search radius, as the position and
// radius of the catalogue query (vizierPosition) and the labels raLabel,
// decLabel and searLabel. Angles are degrees unless said otherwise.
#pragma once

#include <string>

#include "core/state/chosen_images.h"
#include "core/state/plate_model.h"
#include "core/ui.h"

namespace vellumar {

// plateImageSize: the size of the image the plate solution is for.
//   Reads:  images: NAXIS1, NAXIS2 (pixels) of the slot's kept header; for
//           a plate solution without pixels (a header-only ".wcs" file:
//           imageLayouts[slot] known with hdu 0) whose NAXISn are 0, IMAGEW
//           and IMAGEH, else the red image's imageLayouts size when a red
//           image is chosen.
//   Writes: width, height; plate.plateSizeFromRed := the size is (or waits
//           to be) the red image's.
//   Fails:  false when no size is found (absent or not positive).
bool plateImageSize(PlateModel& plate, const ChosenImages& images, Ui& ui, int slot, int32_t& width,
                    int32_t& height);

// getCenterOfImage: the image's size and the sky position of its middle.
//   Reads:  the size (plateImageSize); the centre is the sky position of the
//           middle pixel ((W + 1) / 2, (H + 1) / 2, degrees): through
//           wcslib's solution when plate.plateSolution holds one; for the two
//           documented forms CRVAL1, CRVAL2 of the slot's kept header when
//           plate.crpix lies within a pixel of the middle, else the middle
//           through wcslib's reading of the same header (of an IRAF
//           distortion's linear part; CRVAL when it cannot read it).
//   Writes: images: naxis1, naxis2, centerRA, centerDec of both
//           imageInfo[redIndex] and imageInfo[wcsIndex]; plate:
//           plateSizeFromRed (plateImageSize), deadZoneWidth := a tenth of
//           the height (nearest integer, ties to even), also into deadZone;
//           vizierPosition := "&-c=" RA and signed Dec (6 decimals, "."
//           always); raLabel hh:mm:ss and decLabel [-]dd:mm:ss (raLabelText,
//           decLabelText, the locale's decimal separator); the clipboard
//           := "raLabel decLabel".
//   Fails:  no size: "Could not find the center of the image", false,
//           nothing changed. Any other error (a centre that cannot be
//           written, such as an infinite CRVAL, or a middle pixel without a
//           sky position): the one message "Could not find the center of the
//           image.\nIs the image plate solved to include WCS data?", false,
//           what was already written kept.
bool getCenterOfImage(ChosenImages& images, PlateModel& plate, Ui& ui, int slot);

// getSearchRadius: the catalogue search radius, the distance from the
// image's corner to its middle in arc minutes, at most 75.
//   Reads:  images: imageInfo[redIndex].naxis1/naxis2 and
//           centerRA/centerDec; through wcslib's solution
//           (plate.plateSolution) the largest angle between the centre and
//           the four outer corners; else plate.cdelt[1] when haveCDELT, else
//           the CD solution of the slot's header (getXY_RaDec). Needs
//           getCenterOfImage and loadWCS_KeyWords to have run on the image.
//   Writes: plate.vizierPosition += "&-c.rm=" and the radius (3 decimals);
//           searLabel := the integer part of that 3-decimal radius as
//           "NN.0 ArcMin" (19.99996 is queried as 20.000 and shown as
//           "20.0 ArcMin").
//   Fails:  "Could not compute the suggested search radius.\nIs the image
//           plate solved to include WCS data?" (one message), false;
//           vizierPosition then lacks its radius.
bool getSearchRadius(PlateModel& plate, const ChosenImages& images, Ui& ui, int slot);

// localeDecimalSeparator: the decimal separator of the C library's numeric
// locale (which the window sets from the user's settings); "." when it has
// none.
std::string localeDecimalSeparator();

// raLabelText: a right ascension (degrees) as raLabel shows it, hh:mm:ss
// with the seconds to 2 significant digits below 10 (leading "0"), else 3,
// and the given separator: 123.4575 gives "08:13:49.8".
//   Fails: raises OperationError for a value that is not finite or too
//          large to write.
std::string raLabelText(float centerRA, const std::string& decimalSeparator);

// decLabelText: a declination (degrees) as decLabel shows it, [-]dd:mm:ss,
// the seconds as in raLabelText: -5.25 gives "-05:15:00". Fails as
// raLabelText.
std::string decLabelText(float centerDec, const std::string& decimalSeparator);

}  // namespace vellumar
