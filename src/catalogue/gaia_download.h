// The Gaia DR3 query to a TAP service and its download into "gaia.csv" in
// the program's folder, through the catalogue download's transfer (progress
// panel, Cancel, time and size bounds), with failover between the services.
#pragma once

#include <string>
#include <vector>

#include "catalogue/gaia_query.h"
#include "core/state/catalogue_stars.h"
#include "core/state/menu_settings.h"
#include "core/state/plate_model.h"
#include "core/state/reuse_keys.h"
#include "core/state/run_flags.h"
#include "core/state/site_addresses.h"
#include "core/state/work_folders.h"
#include "core/ui.h"

namespace vellumar {

// gaiaServicesToTry: the base addresses a download tries, in order: the
// first service with an address, then, when `tryOthers` (the Server menu's
// "Try Other Mirrors"), every other one with an address not already in the
// list. Empty when no service has an address. Never fails.
std::vector<std::string> gaiaServicesToTry(const GaiaTapServices& services, bool tryOthers);

// gaiaDownloadKey: Edit5's text, then the query's ADQL text, then "|gaia"
// (which no NOMAD key ends in): equal keys ask for the same answer; unlike
// NOMAD's, the magnitude window is part of it, since the query asks for the
// window's stars only. Fails as gaiaAdqlQuery.
std::string gaiaDownloadKey(const Ui& ui, const GaiaQuery& query);

// downloadGaia: makes sure the Gaia answer of the chosen WCS image, search
// circle and magnitude window is on disk.
// Reads: edMaxMag, edMinMag (typedMagnitudeLimits), plate.vizierPosition
// (the circle of the NOMAD query, gaiaQueryOfField), folders (the program's
// folder) and settings.tryOtherMirrors (gaiaServicesToTry).
// Writes: catalogue.dataFileName, "gaia.csv" in the program's folder,
// reuse.answerFile, reuse.lastDownloadKey, run.downloadCancel
// (downloadUrlToFile), serverLabel. When gaiaDownloadKey equals lastDownloadKey
// and the file is as this window left it (or gone: the parser reports it),
// true at once. Otherwise the old file (or a link at its name) is deleted
// and the answer downloaded (downloadUrlToFile) from each service of
// gaiaServicesToTry in turn until one answers with a table, serverLabel
// reading "Downloading from " + the host of the service being tried.
// lastDownloadKey becomes the key when the answer is on disk, "failed" when
// not.
// Fails (false): "Download aborted by the user." (no further service
// tried); "Error downloading Gaia data." when every service failed, followed
// for the last one tried by the line "The TAP service answered: " + its
// message when it sent a TAP error document (with any HTTP status), "The
// TAP service sent nothing for 30 seconds: try again later." when it was
// silent, "The TAP service sent less than 100 bytes a second for 30 seconds:
// try again later." when it trickled; "Download failed... try again." when
// the last transfer left no file; the magnitude fields' messages ("Max
// magnitude is not a number.", ...) and "Error downloading Gaia
// data.\nThe plate-solved image gives no search circle: choose it again."
// before any transfer (lastDownloadKey unchanged); a raised error's text
// followed by "... in function downloadGaia" (lastDownloadKey unchanged).
bool downloadGaia(RunFlags& run, ReuseKeys& reuse, CatalogueStars& catalogue, const WorkFolders& folders,
                  const MenuSettings& settings, const PlateModel& plate, Ui& ui,
                  const GaiaTapServices& services);

}  // namespace vellumar
