// The name of the catalogue whose photometry the calibration uses, as the
// pictures and reports name it.
#pragma once

#include <string>

#include "core/state/catalogue_stars.h"

namespace vellumar {

// photometryCatalogueName: the catalogue whose stars `catalogue` holds:
// "NOMAD", the one catalogue the program asks today (nothing of `catalogue`
// is read yet). Every picture and report that names the catalogue takes it
// from here, so that a second catalogue is one more case. Never fails.
std::string photometryCatalogueName(const CatalogueStars& catalogue);

}  // namespace vellumar
