#include "catalogue/catalogue_name.h"

namespace vellumar {

std::string photometryCatalogueName(const CalibrationState&) { return "NOMAD"; }

}  // namespace vellumar
