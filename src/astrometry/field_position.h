// The field position of the plate-solved image: its reference point, size,
// default dead zone and the suggested catalogue search radius, as the
// position-and-radius part of the catalogue query (vizierPosition) and the
// labels raLabel, decLabel and searLabel.
#pragma once

#include <string>

#include "core/calibration_state.h"
#include "core/ui.h"

namespace vellumar {

// Reads NAXIS1, NAXIS2, CRVAL1 and CRVAL2 (degrees) from the slot's kept
// header and writes, into both imageInfo[redIndex] and imageInfo[wcsIndex],
// naxis1, naxis2, centerRA and centerDec; sets deadZoneWidth to a tenth of the
// height (nearest integer, ties to even) and shows it in deadZone; starts
// vizierPosition with "&-c=" RA, signed Dec (6 decimals, "." always); shows
// the centre in raLabel (hh:mm:ss) and decLabel ([-]dd:mm:ss) with the
// locale's decimal separator in the seconds, and puts "raLabel decLabel" on
// the clipboard.
// A missing (or not positive) NAXIS1 or NAXIS2 shows "Could not find the
// center of the image" and gives false with nothing changed; any other error
// (a centre that cannot be written, such as an infinite CRVAL) shows "Could
// not find the center of the image." and "Is the image plate solved to
// include WCS data?" and gives false, keeping what was already set.
bool getCenterOfImage(CalibrationState& state, Ui& ui, int slot);

// Appends "&-c.rm=" and the suggested search radius in arc minutes (3
// decimals) to vizierPosition, and shows its integer part as "NN.0 ArcMin" in
// searLabel. The radius is the distance from the corner to the middle of the
// red record's image: through CDELT1 when haveCDELT, else through the CD
// matrix (getXY_RaDec on the slot); at most 75 arc minutes.
// Needs getCenterOfImage and loadWCS_KeyWords to have run on the same image.
// On failure shows "Could not compute the suggested search radius." and "Is
// the image plate solved to include WCS data?" and gives false;
// vizierPosition then lacks its radius.
bool getSearchRadius(CalibrationState& state, Ui& ui, int slot);

// The decimal separator of the user's locale (the C library's numeric
// locale, which the window sets from the user's settings); "." when it has
// none.
std::string localeDecimalSeparator();

// The right ascension (degrees) as hh:mm:ss, as raLabel shows it, the
// seconds in general format with the given separator: 123.4575 gives
// "08:13:49.8". Raises OperationError for a value that is not finite or too
// large to write.
std::string raLabelText(float centerRA, const std::string& decimalSeparator);

// The declination (degrees) as [-]dd:mm:ss, as decLabel shows it: -5.25
// gives "-05:15:00". Raises as raLabelText.
std::string decLabelText(float centerDec, const std::string& decimalSeparator);

}  // namespace vellumar
