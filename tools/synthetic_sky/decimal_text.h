// A value as a catalogue answer writes it with a number of decimals.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace vellumar::synthetic {

// The value as the answer writes it with this many decimals, read back: the
// star list then holds exactly what a reader of the answer gets.
inline double decimal(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return std::strtod(text, nullptr);
}

}  // namespace vellumar::synthetic
