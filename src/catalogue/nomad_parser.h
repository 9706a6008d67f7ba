// Reading the saved NOMAD answer "vizier.tsv" into catalogue stars, with the
// magnitude window, the B - V and V - R windows, the minimum flux and the
// NOMAD adjustment constants typed in the main window.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/calibration_state.h"
#include "core/ui.h"

namespace vellumar {

// The TAB-separated fields of one answer row, untrimmed, in order. A field is
// a non-empty stretch between TABs (CR and LF also end a field), so two
// adjacent TABs give no empty field and the later fields move one place
// forward. A single or double quote opens a stretch, up to the matching
// quote, in which nothing splits; the quotes stay in the field. At most
// maxFields fields are returned. The views point into `row`.
std::vector<std::string_view> splitTabFields(std::string_view row,
                                             size_t maxFields = std::numeric_limits<size_t>::max());
// The same into `fields` (replaced), so that a loop over many rows reuses
// one list.
void splitTabFields(std::string_view row, std::vector<std::string_view>& fields,
                    size_t maxFields = std::numeric_limits<size_t>::max());

// Reads "vizier.tsv" from the program's folder into workList and parses it
// with parse_NOMAD. First releases the channels' pixels unless they are kept
// for the current files. Shows "Data file not found." (with the advice to
// choose another server) when there is no answer, and the FOV message when
// it has fewer than 75 lines; a raised error shows its text and
// "... in function loadAladinData.". True when at least one star was accepted.
bool loadAladinData(CalibrationState& state, Ui& ui);

// Parses the NOMAD answer in workList into catalogStars. Numbers have a
// point as decimal separator whatever the locale; one beyond the 32-bit
// float range counts as not a number.
// First converts and checks the typed settings in this order: bvMin, bvMax,
// vrMin, vrMax, edMaxMag, edMinMag, minStar (a whole number, 0 or more),
// grnConstant (0.85 to 1.00), blueConstant (0.80 to 1.00); minStarValue,
// greenNomadFactor and blueNomadFactor take their values as soon as each
// converts, before its range test. The first failure shows its message and
// leaves catalogStars alone.
// Then every line from index 52 to the second-to-last with at least 16
// fields is a candidate: field 0 right ascension and field 1 declination
// (degrees), fields 11, 13 and 15 the B, V and R magnitudes. A star is kept
// when B, V and R lie in the magnitude window and B - V and V - R in their
// windows (32-bit floats, both ends included); stars keep the order of their
// lines. lastCatalogIndex is the index of the last kept star (-1 for none).
// With a star kept nomadBtn reads "Turn NOMAD Adj OFF" and the result is
// true; with none the "no useful stars" advice shows and the result is
// false. A raised error shows its text and "... in function parse_NOMAD.".
bool parse_NOMAD(CalibrationState& state, Ui& ui);

}  // namespace vellumar
