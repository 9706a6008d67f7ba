// The saved NOMAD answer "vizier.tsv" read into catalogue stars through the
// magnitude window, the B - V and V - R windows, the minimum flux and the
// NOMAD adjustment constants typed in the main window.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/state/catalogue_stars.h"
#include "core/state/loaded_pixels.h"
#include "core/state/results.h"
#include "core/state/reuse_keys.h"
#include "core/state/run_scratch.h"
#include "core/state/work_folders.h"
#include "core/ui.h"

namespace vellumar {

// splitTabFields: the TAB-separated fields of one answer row, untrimmed, in
// order, at most maxFields of them; views into `row`. A field is a non-empty
// stretch between TABs, CRs and LFs (two adjacent TABs give no empty field,
// so the later fields move one place forward); a single or double quote
// opens a stretch up to the matching quote in which nothing splits, the
// quotes staying part of the field. Never fails.
std::vector<std::string_view> splitTabFields(std::string_view row,
                                             size_t maxFields = std::numeric_limits<size_t>::max());
// The same into `fields` (replaced), so that a loop over many rows reuses
// one list.
void splitTabFields(std::string_view row, std::vector<std::string_view>& fields,
                    size_t maxFields = std::numeric_limits<size_t>::max());

// loadAladinData: "vizier.tsv" in the program's folder (folders) through
// parse_NOMAD, read line by line straight from the file (scratch.workList
// emptied and left empty): memory follows the longest line and the stars
// accepted, not the answer's size. First releases the channels' pixels unless
// they are kept for the chosen files (releaseUnkeptImageData: pixels, reuse).
// Writes what parse_NOMAD writes (catalogue, results). True when at least one
// star was accepted.
// Fails: false after "Data file not found.\nSelecting a different server may
// help." when there is no answer, after "The FOV is not covered by\nNOMAD
// database.\n" when it holds fewer than 75 lines, after parse_NOMAD's own
// report, or after a raised error's text followed by
// "... in function loadAladinData.".
bool loadAladinData(LoadedPixels& pixels, CatalogueStars& catalogue, Results& results, RunScratch& scratch,
                    const WorkFolders& folders, const ReuseKeys& reuse, Ui& ui);

// checkTypedSettings: the settings parse_NOMAD reads, converted and checked
// in its order and with its messages, without parsing a line of the answer.
// Writes nothing: minStarValue and the NOMAD factors keep their values (the
// values are converted into parts of the check's own).
// True when every setting is valid. Lets a run find a bad or empty field
// before work that takes long (the SExtractor runs).
// Fails: false after the first failing setting's message.
bool checkTypedSettings(Ui& ui);

// parse_NOMAD: the answer's lines in scratch.workList into
// catalogue.catalogStars.
// Reads: the settings bvMin, bvMax, vrMin, vrMax, edMaxMag, edMinMag
// (decimal numbers), minStar (a whole number, 0 or more), grnConstant (0.85
// to 1.00) and blueConstant (0.80 to 1.00), checked in that order; then the
// candidate lines, index 52 to the second-to-last, each with at least 16
// fields: field 0 right ascension and field 1 declination (degrees), fields
// 11, 13 and 15 the B, V and R magnitudes. Numbers have "." as decimal
// separator whatever the locale; one beyond the 32-bit float range is no
// number.
// Writes: catalogue.minStarValue, results.greenNomadFactor and
// results.blueNomadFactor as soon as each converts (before its range test);
// catalogue.catalogStars, in line order, the stars
// whose B, V and R lie in the magnitude window and B - V and V - R in their
// windows (32-bit floats, both ends included) with ra, dec, bMag, vMag,
// rMag and bvIndex; starsCatalogue NOMAD; colourWindow, the two colour
// windows; lastCatalogIndex, the index of the last star (-1 for none);
// nomadBtn "Turn NOMAD Adj OFF" when a star was kept. True then.
// Fails: the first setting that fails shows its message ("Min b-v is not a
// number", ..., "The blue NOMAD constant is out of range.\nEnter a number
// from 0.80 to 1.00.") and leaves catalogStars alone; no star kept shows the
// "no useful stars" advice; a raised error shows its text followed by
// "... in function parse_NOMAD."; each gives false.
bool parse_NOMAD(CatalogueStars& catalogue, Results& results, const RunScratch& scratch, Ui& ui);

}  // namespace vellumar
