#include "catalogue/catalogue_name.h"

namespace vellumar {

std::string photometryCatalogueName() { return "NOMAD"; }

}  // namespace vellumar
