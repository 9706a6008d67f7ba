// Choosing the four image files: the red, green and blue images (fields
// Edit1, Edit2, Edit3) and the plate-solved image (Edit5). Each choice reads
// the file's header at once and records its pixel format; the plate-solved
// image also gives the plate solution, the field position and the search
// radius, and only its acceptance enables "Calibrate Image" (Button3).
//
// A rejected file is reported by a message (and, where said, by an emptied
// field and file name), never by the result: the load operations return
// false only when an unexpected error was raised, which they report with
// their own suffix ("... in function loadRedImage.", ...).
//
// Forms beyond a mono image in the primary array: a colour image (NAXIS3 =
// 3) chosen in the red field gives all three channels, its planes 2 and 3
// going to the green and blue fields, whose texts then name the file and the
// plane (planeFieldText); chosen in the green or blue field it gives that
// field's plane only. A colour image carrying plate-solution keywords fills
// an empty WCS field as if chosen there. An image in the first extension or
// tile-compressed is read through cfitsio. A file without pixels, or with 2,
// 4 or more planes, is refused in a colour field with a message that says
// so. In the WCS field a plate solution without pixels (a ".wcs" file) is
// accepted; its size is IMAGEW and IMAGEH, or the red image's: without
// either it waits in the field, Button3 disabled, for the red image.
//
// The choices write the chosen images (ChosenImages); those that may give the
// plate solution (the red and the plate-solved image) also the plate model
// (PlateModel), and the red choices read the method in force (MenuSettings)
// for the red-file mode. Those two also ask, for an image without a usable
// plate solution, whether to solve its plate here (askToSolvePlate): a yes
// is written into the plate solving's part (PlateSolving::asked).
#pragma once

#include <string>

#include "core/state/chosen_images.h"
#include "core/state/menu_settings.h"
#include "core/state/plate_model.h"
#include "core/state/plate_solving.h"
#include "core/ui.h"

namespace vellumar {

// The file-dialog filter of all four fields: FITS images, tile-compressed
// ones (.fz) and header-only plate solutions (.wcs).
inline constexpr const char* fitsImageFilter =
    "FITS Image (*.FIT *.FITS *.FTS *.FZ *.WCS *.fit *.fits *.fts *.fz *.wcs)";

// usingRedFile: the red-file mode, in which the red image carries the plate
// solution: settings.calibrationMethod is 1 (Classic) and Edit5 reads exactly
// "Using Red File".
bool usingRedFile(const MenuSettings& settings, const Ui& ui);

// askAndChooseRedImages (a double-click on Edit1): asks for one or more files
// ("Select Red or R,G & B FITS Image(s)"). One file becomes the red image
// whatever its filter; several are sorted into the colour slots by their
// FILTER keyword (filterColor; files naming no colour are skipped, the later
// of two files of one colour stays chosen). Ends with the normal cursor and
// the file fields showing their ends.
void askAndChooseRedImages(ChosenImages& images, PlateModel& plate, PlateSolving& solving,
                           const MenuSettings& settings, Ui& ui);

// loadRedImage: chooses the red image.
//   Writes: Edit1; images: imageInfo[redIndex].fileName := path,
//           fitsHeaders[redIndex], imageLayouts[redIndex], fileType,
//           fileTypes[redIndex] := its pixel format; in the red-file mode
//           (usingRedFile: settings) also the plate solution into plate
//           (loadWCS_KeyWords), the centre (getCenterOfImage) and the radius
//           (getSearchRadius). A colour image also fills the
//           green and blue slots with its planes 2 and 3, and an empty WCS
//           field as loadWcsImage would; a plate solution waiting for the red
//           image's size gets it (centre, radius, Button3). A colour image
//           without a plate solution, while no WCS File is chosen, brings
//           the question whether to solve its plate here (askToSolvePlate:
//           a yes sets solving.asked). A rejected file (its message shown)
//           empties Edit1 and the file name. Leaves the busy cursor on (the
//           handler resets it).
bool loadRedImage(ChosenImages& images, PlateModel& plate, PlateSolving& solving,
                  const MenuSettings& settings, Ui& ui, const std::string& path);

// loadGreenImage, loadBlueImage: as loadRedImage for the green and blue
// slots (Edit2, Edit3, images.fileTypes[greenIndex], fileTypes[blueIndex]),
// without the cursor and without the plate solution.
bool loadGreenImage(ChosenImages& images, Ui& ui, const std::string& path);
bool loadBlueImage(ChosenImages& images, Ui& ui, const std::string& path);

// askAndChooseGreenImage, askAndChooseBlueImage (a double-click on Edit2,
// Edit3): ask for one file ("Select Green FITS Image", "Select Blue FITS
// Image"), then write the field and the slot's file name, header and
// fileTypes (images); a rejected file stays in the field.
void askAndChooseGreenImage(ChosenImages& images, Ui& ui);
void askAndChooseBlueImage(ChosenImages& images, Ui& ui);

// loadWcsImage: chooses the plate-solved image.
//   Writes: raLabel, decLabel, searLabel, deadZone cleared; Button7, nomadBtn
//           disabled; Edit5; images: imageInfo[wcsIndex].fileName := path,
//           fitsHeaders[wcsIndex], imageLayouts[wcsIndex], wcsFileType (not
//           tested for a plate solution without pixels); plate: the plate
//           solution (loadWCS_KeyWords), the centre and the radius. Accepted: Button3
//           enabled. Waiting for the red image's size (a header-only
//           solution without IMAGEW/IMAGEH, no red image yet): its message,
//           Edit5 kept, Button3 disabled. Rejected: Edit5 and the file name
//           emptied, Button3 disabled; an image with pixels whose plate
//           solution is refused then brings the question whether to solve
//           its plate here (askToSolvePlate: a yes sets solving.asked).
bool loadWcsImage(ChosenImages& images, PlateModel& plate, PlateSolving& solving, Ui& ui,
                  const std::string& path);

// askAndChooseWcsFile (a double-click on Edit5): clears flipForPixInsight and
// forcePixInsight, asks for one file ("Select FITS file with WCS data"),
// loads it (loadWcsImage), and for PixInsight data asks whether to flip the
// data vertically (yes ticks flipForPixInsight). Ends with the normal cursor
// and the file fields showing their ends.
void askAndChooseWcsFile(ChosenImages& images, PlateModel& plate, PlateSolving& solving, Ui& ui);

// disableCalibrateIfNoWcs (Edit5's text changed): an empty field disables
// Button3.
void disableCalibrateIfNoWcs(Ui& ui);

// takeTypedPath: the user typed into a file field (Edit1, Edit2, Edit3,
// Edit5) and left it or pressed Enter: its text is taken as the chosen
// file, exactly as if the field's dialog had returned that one path (Edit1:
// one red image; Edit5: both PixInsight checks cleared, then the
// plate-solved image and the flip question), with the same messages, and
// the same field ends and normal cursor afterwards. A relative path is taken
// from `folder` (when not empty) and shown in full. Nothing happens when the
// text is what the field shows of the file chosen already (its path, or its
// plane of a colour image), or, in Edit5, the red-file mode's "Using Red
// File". An empty text or the field's prompt leaves nothing chosen: the
// slot's file name is emptied (Edit5 also disables Button3); so does a path
// at which there is no file, after the one message of checkTypedFile, the
// field keeping what was typed. An unexpected
// error is reported with "... in procedure <field>Exit.". Raises
// std::invalid_argument for another control.
void takeTypedPath(ChosenImages& images, PlateModel& plate, PlateSolving& solving,
                   const MenuSettings& settings, Ui& ui, Control field, const std::string& folder);

// showFileNameEnds: puts the caret of each file field (Edit1, Edit2, Edit3,
// Edit5) after its last character, so that the end of a long path shows.
void showFileNameEnds(Ui& ui);

// showUnsupportedFormatMessage: the message for a pixel format the program
// cannot use.
void showUnsupportedFormatMessage(Ui& ui);

// planeFieldText: the text of a colour field holding one plane of a colour
// image, "PATH [plane 2 of 3]".
std::string planeFieldText(const std::string& path, int plane, int planes);

// checkImageSizes: the check before a run that the three colour images, and
// the image the plate solution is for, share one size.
//   Reads:  images: imageInfo[1..3].fileName (nothing is compared until all
//           three are chosen), imageLayouts[1..3] (an unknown size is not
//           compared), imageInfo[wcsIndex].naxis1/naxis2 (not in the
//           red-file mode: usingRedFile, settings).
//   Fails:  false after "The red, green and blue images are not the same
//           size: red W x H, green W x H, blue W x H." or "The plate solution
//           is for an image of W x H pixels, but the red, green and blue
//           images are W x H.".
bool checkImageSizes(const MenuSettings& settings, const ChosenImages& images, Ui& ui);

}  // namespace vellumar
