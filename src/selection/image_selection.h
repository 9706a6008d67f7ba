// Choosing the four image files: the red, green and blue images (fields
// Edit1, Edit2, Edit3) and the plate-solved image (Edit5). Each choice reads
// the file's header at once and records its pixel format; the plate-solved
// image also gives the plate solution, the field position and the search
// radius, and only its acceptance enables "Calibrate Image" (Button3).
//
// A rejected file is reported by a message (and, where said, by an emptied
// field), never by the result: the load operations return false only when an
// unexpected error was raised, which they report with their own suffix.
#pragma once

#include <string>

#include "core/calibration_state.h"
#include "core/ui.h"

namespace vellumar {

// The file-dialog filter of all four fields.
inline constexpr const char* fitsImageFilter = "FITS Image (*.FIT *.FITS *.fit *.fits)";

// True in the red-file mode: the Classic method is chosen and Edit5 reads
// exactly "Using Red File"; the red image then carries the plate solution.
bool usingRedFile(const CalibrationState& state, const Ui& ui);

// Double-click on Edit1: asks for one or more files ("Select Red or R,G & B
// FITS Image(s)"). One file becomes the red image whatever its filter; several
// are sorted into the colour slots by their FILTER keyword (files naming no
// colour are skipped, the later of two files of one colour stays chosen).
// Ends with the normal cursor and the file fields showing their ends.
void Edit1DblClick(CalibrationState& state, Ui& ui);

// Chooses the red image: Edit1 and imageInfo[redIndex].fileName take the
// path, the header is read, fileType and fileTypes[redIndex] get its pixel
// format; in the red-file mode also its plate solution, centre and radius.
// A rejected file empties Edit1 and the file name. Leaves the hourglass
// cursor on (the handler resets it).
bool loadRedImage(CalibrationState& state, Ui& ui, const std::string& path);

// As loadRedImage for the green and blue slots (fileTypes[greenIndex],
// fileTypes[blueIndex]), without the cursor and without the plate solution.
bool loadGreenImage(CalibrationState& state, Ui& ui, const std::string& path);
bool loadBlueImage(CalibrationState& state, Ui& ui, const std::string& path);

// Double-click on Edit2 / Edit3: asks for one file ("Select Green FITS
// Image", "Select Blue FITS Image") and reads its header and format; a
// rejected file stays in the field.
void Edit2DblClick(CalibrationState& state, Ui& ui);
void Edit3DblClick(CalibrationState& state, Ui& ui);

// Chooses the plate-solved image: clears the position labels and the dead
// zone, disables Button7 and nomadBtn; Edit5 and imageInfo[wcsIndex].fileName
// take the path; reads the header, wcsFileType, the plate solution
// (loadWCS_KeyWords), the centre and the radius. Accepted: enables Button3.
// Rejected: empties Edit5 and the file name and disables Button3.
bool loadWcsImage(CalibrationState& state, Ui& ui, const std::string& path);

// Double-click on Edit5: clears flipForPixInsight and forcePixInsight, asks
// for one file ("Select FITS file with WCS data"), loads it, and for
// PixInsight data asks whether to flip the data vertically (yes ticks
// flipForPixInsight). Ends with the normal cursor and the file fields showing
// their ends.
void Edit5DblClick(CalibrationState& state, Ui& ui);

// Edit5's text changed: an empty field disables Button3.
void Edit5Change(Ui& ui);

// Puts the caret of each file field (Edit1, Edit2, Edit3, Edit5) after its
// last character, so that the end of a long path shows.
void showFileNameEnds(Ui& ui);

// The message for a pixel format the program cannot use.
void showUnsupportedFormatMessage(Ui& ui);

}  // namespace vellumar
