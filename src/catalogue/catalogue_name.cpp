#include "catalogue/catalogue_name.h"

namespace vellumar {

std::string catalogueName(PhotometryCatalogue catalogue) {
  return catalogue == PhotometryCatalogue::gaia ? "Gaia DR3" : "NOMAD";
}

std::string photometryCatalogueName(const CatalogueStars& catalogue) {
  return catalogueName(catalogue.starsCatalogue);
}

}  // namespace vellumar
