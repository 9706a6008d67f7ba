#include "catalogue/catalogue_name.h"

namespace vellumar {

std::string photometryCatalogueName(const CatalogueStars&) { return "NOMAD"; }

}  // namespace vellumar
