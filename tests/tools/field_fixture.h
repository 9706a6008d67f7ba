// Small synthetic fields for the generator's tests.
#pragma once

#include "synthetic_sky/synthetic_sky.h"

namespace vellumar::testing {

// A field of 240 x 200 pixels with a few stars of every kind: quick to write
// and to read back.
inline synthetic::FieldOptions smallField() {
  synthetic::FieldOptions o;
  o.width = 240;
  o.height = 200;
  o.counts = {.solar = 12, .border = 3, .offImage = 3, .offColour = 6, .offMagnitude = 6, .crowded = 2};
  return o;
}

}  // namespace vellumar::testing
