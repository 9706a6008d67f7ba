// The saved Gaia DR3 answer "gaia.csv" (the CSV table of a TAP service) read
// into catalogue stars through the windows typed in the main window, with
// each star's position carried from Gaia's epoch to the image's.
#pragma once

#include <string_view>
#include <vector>

#include "core/state/catalogue_stars.h"
#include "core/state/chosen_images.h"
#include "core/state/loaded_pixels.h"
#include "core/state/results.h"
#include "core/state/reuse_keys.h"
#include "core/state/run_scratch.h"
#include "core/state/work_folders.h"
#include "core/ui.h"

namespace vellumar {

// The answer's file in the program's folder, beside "vizier.tsv".
inline constexpr const char* gaiaAnswerFileName = "gaia.csv";
// The epoch of Gaia DR3's positions, for a row that gives none.
inline constexpr double gaiaDr3Epoch = 2016.0;

// The columns the answer must have, and those it may have.
inline constexpr const char* gaiaRequiredColumns[] = {"ra", "dec", "b_jkc_mag", "v_jkc_mag", "r_jkc_mag"};

// splitCsvFields: the comma-separated fields of one CSV row, in order, into
// `fields` (replaced); views into `row`. A field enclosed in double quotes
// may hold commas; its quotes are dropped ("" inside stays as it is). A
// trailing CR is no part of the last field. An empty row has one empty
// field. Never fails.
void splitCsvFields(std::string_view row, std::vector<std::string_view>& fields);

// imageEpoch: the epoch (Julian years) the image's stars are seen at: the
// DATE-OBS (or MJD-OBS) of the plate-solved image's kept header
// (images.fitsHeaders), else of the red image's, else J2000.0. Never fails.
double imageEpoch(const ChosenImages& images);

// loadGaiaData: "gaia.csv" in the program's folder (folders) into
// catalogue.catalogStars, read line by line (scratch.workList emptied). First
// releases the channels' pixels unless they are kept for the chosen files
// (releaseUnkeptImageData: pixels, reuse).
// Reads: the settings bvMin, bvMax, vrMin, vrMax, edMaxMag, edMinMag and
// minStar as the NOMAD parser reads them, with its messages and in its
// order (the NOMAD constants are not read: they correct NOMAD's
// photographic bands, not Gaia's); then the answer: its first line names
// the columns (any order and letter case, quotes allowed; see
// gaiaRequiredColumns; pmra, pmdec (mas/yr) and ref_epoch (Julian years)
// are used when present), every further non-empty line is a star. A row
// whose B, V or R is empty (the star has no such magnitude), not a number
// or outside the magnitude window, whose position is not a number, or whose
// B - V or V - R lies outside its window is passed over.
// Writes: catalogue.minStarValue; results.greenNomadFactor and
// blueNomadFactor := 1 (the factors are the measured ones);
// catalogue.catalogStars, in line order, the accepted
// stars with bMag, vMag, rMag, bvIndex (32-bit floats) and ra, dec carried
// from ref_epoch (2016.0 when absent) to `epoch` with pmra and pmdec
// (unchanged where the row gives no proper motion); starsCatalogue Gaia;
// colourWindow;
// lastCatalogIndex (-1 for none). True when a star was accepted.
// nomadBtn is left alone.
// Fails (false, each after its message): "Data file not found.\nCalibrate
// again to download the Gaia answer afresh." when there is no answer; a
// failing setting's message (catalogStars then untouched); "The Gaia
// service answered with an error:\n" + the service's message for a TAP
// error document; "The Gaia answer is no table of Gaia DR3 stars: it has no
// column NAME." for a first line without one of the required columns
// (catalogStars untouched); "No Gaia DR3 star with synthetic photometry lies
// in the search circle within the magnitude window.\nGaia's synthetic
// photometry holds only stars brighter than about V = 17.9." for an answer
// with no row (an empty result: the catalogue's G < 17.65 limit is the
// likely cause with the default limits); the "no useful stars" advice when no row passes;
// a raised error's text followed by "... in function loadGaiaData.".
bool loadGaiaData(LoadedPixels& pixels, CatalogueStars& catalogue, Results& results, RunScratch& scratch,
                  const WorkFolders& folders, const ReuseKeys& reuse, Ui& ui, double epoch);

// checkGaiaTypedSettings: the settings loadGaiaData reads, checked in its
// order with its messages, before work that takes long. Writes nothing (the
// values are converted into a part of the check's own).
// True when every setting is valid; false after the first one's message.
bool checkGaiaTypedSettings(Ui& ui);

}  // namespace vellumar
