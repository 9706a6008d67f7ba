// Plate solving here, the window's commands: File -> "Solve Plate…" (also
// vellumar-cli --solve, and the yes to the question on an image chosen
// without a usable plate solution), its Cancel, and File -> "Save Plate
// Solution…". The solving itself is src/platesolve's (solvePlate).
#pragma once

#include <functional>
#include <string>

#include "core/state/chosen_images.h"
#include "core/state/loaded_pixels.h"
#include "core/state/measurement_settings.h"
#include "core/state/plate_model.h"
#include "core/state/plate_solving.h"
#include "core/state/reuse_keys.h"
#include "core/state/run_flags.h"
#include "core/state/work_folders.h"
#include "core/ui.h"

namespace vellumar {

// solveSubjectText: what Solve Plate would solve now, in words, for the
// dialog: "The WCS File "PATH"" (a WCS or Sum File with pixels, or the image
// of the question's yes), "The red, green and blue images (their sum)", "The
// colour image "PATH" (the sum of its planes)", or "" when nothing is chosen
// to solve; followed by the hints its header gives (hintsText). Never fails.
std::string solveSubjectText(const ChosenImages& images, const PlateSolving& solving, const Ui& ui);

// checkTypedHints: true when solveNear and solveScale are empty or hold a
// position (parsePositionText) and a pixel scale (parseScaleText);
// otherwise shows "The position "TEXT" is not RA,DEC in degrees
// (83.82,-5.39) or in hours and degrees (5:35:17,-5:23:28), with an optional
// radius in degrees." or "The pixel scale "TEXT" is not a number of arc
// seconds a pixel above 0 and at most 3600." and gives false.
bool checkTypedHints(Ui& ui);

// What a front end is told of a solve beside the panel: each stage as it
// begins (vellumar-cli shows them as messages). May be empty.
using SolveStageShown = std::function<void(const std::string& stage)>;

// solvePlateOfChosenImages (Solve Plate): solves the plate of the chosen
// images with astrometry.net and chooses the solution as the WCS File.
//   Solves: the image of the question's yes (solving.asked, emptied here),
//   else the WCS (or Sum) File when it holds pixels (outside the red-file
//   mode): that file's plane (form "plane N"); else the red, green and
//   blue images: the sum of their pixels as the run loads them
//   (loadChannelPixels into pixels and reuse, the program folder held
//   meanwhile; released after unless kept), form "sum" (a colour image: its
//   one file, "sum of planes"), in their own frame.
//   Hints: readSolveHints of that image's header (the red image's for the
//   colour images), the typed solveNear and solveScale in their place when
//   given. Index folder and time bound from `solving` (checkIndexFolder),
//   solve-field looked for on the process's PATH.
//   Shows: the panel solvePanel while it runs, solveHints the hints
//   (hintsText), solveStages one line a stage, each also to `stageShown`;
//   Cancel (solveCancel, Esc) or the time bound stop it, window messages
//   running meanwhile. The busy cursor, normal again on every path.
//   Writes: run (runInProgress while it runs, solveCancel cleared at its
//   start, the download's and SExtractor's cancel flags cleared when the
//   folder is held); the program folder's "plate-solve/" (removed after)
//   and "plate-solutions/KEY.wcs" (solvePlate); the user's images are only
//   read. On success the kept solution chosen as the WCS File (loadWcsImage
//   into images and plate; for the colour images "Flip The RGB Data
//   Vertically" cleared: the solution is in their own frame). True then.
//   Fails: false after a message: nothing to solve ("Choose the red, green
//   and blue images, or a WCS File with pixels, to solve their plate."), a
//   changed file, bad typed hints (checkTypedHints), a bad index folder,
//   images of different sizes ("The images to solve differ in size: red W
//   x H, green W x H, blue W x H."), the loader's or the solve's message
//   (runSolveField: astrometry.net missing, no index file for the scale, too
//   few stars, the time bound, cancelled, ...). Refused at once, false
//   without a message, while a run or another solve is in progress.
bool solvePlateOfChosenImages(RunFlags& run, ReuseKeys& reuse, ChosenImages& images, LoadedPixels& pixels,
                              PlateModel& plate, PlateSolving& solving, const WorkFolders& folders,
                              const MeasurementSettings& measuring, Ui& ui,
                              const SolveStageShown& stageShown = {});

// cancelPlateSolve (the panel's Cancel, solveCancel, or Esc while the panel
// is up): solveCancel true; the solve ends at its next look.
void cancelPlateSolve(RunFlags& run);

// plateSolutionMadeHere: the WCS File is a plate solution made here, a file
// of the program folder's "plate-solutions/". Never fails.
bool plateSolutionMadeHere(const WorkFolders& folders, const ChosenImages& images);

// showPlateSolutionCommand: "Save Plate Solution…" (SavePlateSolution1)
// enabled exactly while plateSolutionMadeHere. The front ends call it after
// every command.
void showPlateSolutionCommand(const WorkFolders& folders, const ChosenImages& images, Ui& ui);

// askAndSavePlateSolution (Save Plate Solution…): asks for the file (a save
// dialog "Save the plate solution", offering NAME.wcs for the red image
// NAME), asks "<path> exists already.\n\nReplace it?" before replacing a
// file there, and writes a copy of the WCS File (saveSolutionCopy), in one
// step, then says "The plate solution is saved in <path>.". True when
// written; false when the WCS File is no solution made here, on cancel, on
// "no", or after the error's message ("Cannot write file ...").
bool askAndSavePlateSolution(const WorkFolders& folders, const ChosenImages& images, Ui& ui);

}  // namespace vellumar
