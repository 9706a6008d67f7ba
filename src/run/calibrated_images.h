// File -> "Save Calibrated Images…": the chosen channels with the factors in
// force applied and the background neutralised (calibrated_channels.h),
// written as 32-bit floating-point FITS files into a folder the user names.
#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "core/state/catalogue_stars.h"
#include "core/state/chosen_images.h"
#include "core/state/measurements.h"
#include "core/state/menu_settings.h"
#include "core/state/plate_model.h"
#include "core/state/results.h"
#include "core/state/run_flags.h"
#include "core/ui.h"

namespace vellumar {

// The four file names for a red image: the colour image (three planes red,
// green, blue) NAME_calibrated_rgb.fits, then NAME_calibrated_red.fits,
// _green.fits and _blue.fits, NAME being the red file's name without its
// extension.
std::array<std::string, 4> calibratedFileNames(const std::filesystem::path& redImage);

// Writes the four files into `folder`. Each plane is (channel - its sky
// level) * the factor shown in rFact, gFact, bFact + the red sky level; the
// header is the red image's (data-layout cards left out, FILTER naming the
// plane in the mono files), its plate solution taken from the WCS image when
// that has the red image's size (mirrored when "Flip The RGB Data
// Vertically" is ticked), and HISTORY cards naming the program, the method
// (Label33), the factors, the star count, the catalogue ("Catalogue: NOMAD"
// or "Catalogue: Gaia DR3"), for NOMAD's stars the NOMAD constants and
// whether they are in force, the sky levels, the files, and last the line "Set
// <16 hex digits>: one of four files saved together", the same in the four
// files of one save and another in every save.
// A chosen image that is no longer the file chosen (saved again since) is
// refused with the run's message (checkChosenFiles; also when it changes
// while it is read), and nothing is written; so are images chosen now that
// are not those the factors were found for (resultImagesChosen), and a save
// while no factors are shown. Never writes a chosen image: a
// name that is one of them is refused with a message. When some of the
// files exist already, one question asks whether to replace them; "no"
// writes nothing. Each file is written in full afresh beside its target
// (FreshFile: created exclusively under a name nobody can foretell) and
// flushed to disk; only when all four are complete and every name holds
// nothing, a file or a link (a folder there is refused) are the four
// renamed over their names one after the other, and the folder flushed
// once. So a failure (an unwritable folder, a full disk, a file-size limit,
// a folder at a name) leaves every file as it was and no temporary file
// behind; its message names the file and the reason. Fresh files of earlier
// saves killed half way, older than 5 minutes, are removed first.
// Success shows a message naming the folder and the files. True when the
// files were written. Refused without a message while a run is in progress.
// Writes nothing of the state: it reads the chosen images (files, headers,
// layouts), the method (for the red-file mode), the dead zone, the
// background grid, the star count, the stars' catalogue and the NOMAD
// constants.
bool saveCalibratedImages(const MenuSettings& settings, const RunFlags& run, const ChosenImages& images,
                          const PlateModel& plate, const CatalogueStars& catalogue,
                          const Measurements& measurements, const Results& results, Ui& ui,
                          const std::filesystem::path& folder);

// The menu command: asks for a folder (a folder dialog) and saves into it;
// cancelling the dialog does nothing. True when the files were written.
bool askAndSaveCalibratedImages(const MenuSettings& settings, const RunFlags& run, const ChosenImages& images,
                                const PlateModel& plate, const CatalogueStars& catalogue,
                                const Measurements& measurements, const Results& results, Ui& ui);

}  // namespace vellumar
