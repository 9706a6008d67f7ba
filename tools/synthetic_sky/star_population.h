// The catalogue stars of a synthetic field: where they lie, their catalogue
// magnitudes and their fluxes in the three channels.
#pragma once

#include <vector>

#include "plate_solution.h"
#include "synthetic_sky.h"

namespace vellumar::synthetic {

// Search radius, arc minutes, that the program derives from a plate solution
// of this size and scale: half the diagonal, at most 75.
double searchRadiusArcmin(const FieldOptions& options);

// The program's default dead-zone border: 0.1 × height, rounded.
int defaultDeadZone(const FieldOptions& options);

// Throws std::invalid_argument, naming the option, when the options cannot
// make a field (sizes, formats, windows that leave no room for a kind).
void checkOptions(const FieldOptions& options);

// Creates the stars of every kind in the counts of the options, places them
// through `projection` (the plate solution of the plate-solved image), and
// returns them in the order of the answer's rows (shuffled).
std::vector<SyntheticStar> makeStars(const FieldOptions& options, Projection& projection);

}  // namespace vellumar::synthetic
