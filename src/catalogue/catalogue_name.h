// The name of the catalogue whose photometry the calibration uses, as the
// window, the pictures and the result files name it.
#pragma once

#include <string>

#include "core/state/catalogue_stars.h"
#include "core/state/photometry_catalogue.h"

namespace vellumar {

// catalogueName: "NOMAD" or "Gaia DR3". Never fails.
std::string catalogueName(PhotometryCatalogue catalogue);

// photometryCatalogueName: catalogueName of the catalogue the stars in
// catalogStars came from (starsCatalogue). Every picture and report that
// names the catalogue of a result takes it from here. Never fails.
std::string photometryCatalogueName(const CatalogueStars& catalogue);

}  // namespace vellumar
