// The catalogue stars of a synthetic field: where they lie, their catalogue
// magnitudes and their fluxes in the three channels.
#pragma once

#include <vector>

#include "plate_solution.h"
#include "synthetic_sky.h"

namespace vellumar::synthetic {

// Throws std::invalid_argument, naming the option, when the options cannot
// make a field (sizes, formats, windows that leave no room for a kind).
void checkOptions(const FieldOptions& options);

// Creates the stars of every kind in the counts of the options, places them
// through `projection` (the plate solution of the plate-solved image), and
// returns them in the order of the answer's rows (shuffled).
std::vector<SyntheticStar> makeStars(const FieldOptions& options, Projection& projection);

// What the two catalogues say of the stars: keeps each star's magnitudes as
// its true ones, gives the NOMAD answer's (bMag, vMag, rMag) and the Gaia
// answer's their errors when the options ask for them, draws the proper
// motions and puts each star at 2016.0 where it moves from to its place at
// the observation date. Draws from streams of its own.
void drawCatalogueAnswers(const FieldOptions& options, std::vector<SyntheticStar>& stars);

}  // namespace vellumar::synthetic
