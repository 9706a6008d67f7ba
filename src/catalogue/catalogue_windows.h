// The settings typed in the main window that every catalogue answer is read
// through: the B - V and V - R windows, the magnitude window, the minimum
// flux and (for NOMAD only) the adjustment constants; and the test of one
// catalogue star against them.
#pragma once

#include <optional>
#include <string_view>

#include "core/records.h"
#include "core/state/catalogue_stars.h"
#include "core/state/results.h"
#include "core/ui.h"

namespace vellumar {

// The filter settings of one parse, converted (32-bit floats, magnitudes).
struct CatalogueWindows {
  float bvMin = 0, bvMax = 0, vrMin = 0, vrMax = 0;
  float minMag = 0, maxMag = 0;
};

// startStars: the start of a parse once its settings are read: no star yet
// (catalogStars empty, lastCatalogIndex -1), starsCatalogue := `source`, and
// the colour windows the stars come through. Never fails.
void startStars(CatalogueStars& catalogue, const CatalogueWindows& windows, PhotometryCatalogue source);

// readCatalogueWindows: bvMin, bvMax, vrMin, vrMax, edMaxMag, edMinMag
// (decimal numbers with "." whatever the locale, no trailing blank, within
// the 32-bit float range) and minStar (a whole number, 0 or more), converted
// and checked in that order.
// Writes: catalogue.minStarValue as soon as minStar converts (before its
// sign test).
// Fails: nothing, after the first failing field's message ("Min b-v is not a
// number", "Max b-v is not a number", "Min v-r is not a number.", "Max v-r
// is not a number.", "Max magnitude is not a number.", "Min magnitude is not
// a number.", "Min Star Value is not a number.", "Invalid value for Min Star
// Value.").
std::optional<CatalogueWindows> readCatalogueWindows(CatalogueStars& catalogue, Ui& ui);

// readNomadConstants: grnConstant (0.85 to 1.00) then blueConstant (0.80 to
// 1.00), both ends included.
// Writes: results.greenNomadFactor, blueNomadFactor as soon as each converts (also
// when it then fails its range test).
// Fails: false after "The green NOMAD constant is not a number.", "The green
// NOMAD constant is out of range.\nEnter a number from 0.85 to 1.00.", "The
// blue NOMAD constant is not a number." or "The blue NOMAD constant is out
// of range.\nEnter a number from 0.80 to 1.00.".
bool readNomadConstants(Results& results, Ui& ui);

// The magnitude window alone, as typed.
struct MagnitudeLimits {
  float minMag = 0, maxMag = 0;
};

// typedMagnitudeLimits: edMaxMag then edMinMag, converted as
// readCatalogueWindows converts them. Writes nothing.
// Fails: nothing, after "Max magnitude is not a number." or "Min magnitude
// is not a number.".
std::optional<MagnitudeLimits> typedMagnitudeLimits(Ui& ui);

// catalogueNumber: a field of a catalogue answer as a 32-bit float: the
// decimal number left when blanks and control characters are trimmed from
// both ends; nothing for an empty field, any other text, or a value beyond
// the 32-bit float range.
std::optional<float> catalogueNumber(std::string_view field);

// windowedStar: the catalogue star of these magnitudes and position when B,
// V and R lie in the magnitude window and B - V and V - R (32-bit floats) in
// their windows, all ends included; nothing otherwise. The star has ra, dec,
// bMag, vMag, rMag and bvIndex set, its pixel position 0 and onImage false.
std::optional<CatalogStar> windowedStar(float b, float v, float r, float ra, float dec,
                                        const CatalogueWindows& windows);

}  // namespace vellumar
