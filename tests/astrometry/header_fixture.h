// Plate-solution headers for the astrometry tests, kept in a slot as
// loadFitsHeader would keep them: 80-character cards ending with END.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/calibration_state.h"
#include "support/fits_writer.h"

namespace vellumar::testing {

// keyword = value text, as it stands in the card ("'RA---TAN'", "180.0").
using HeaderValues = std::vector<std::pair<std::string, std::string>>;

// A number as a card value that reads back as exactly this 32-bit float.
inline std::string floatValue(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}

inline std::string quoted(const std::string& text) { return "'" + text + "'"; }

inline std::vector<std::string> headerCards(const HeaderValues& values) {
  std::vector<std::string> cards{card("SIMPLE", "T"), card("BITPIX", "16"), card("NAXIS", "2")};
  for (const auto& [keyword, value] : values) cards.push_back(card(keyword, value));
  cards.push_back(card("END"));
  return cards;
}

inline void keepHeader(CalibrationState& state, int slot, const HeaderValues& values) {
  state.images.fitsHeaders[slot] = headerCards(values);
}

// The worked example: a TAN solution at (180, 45), 0.0005 degrees per pixel,
// reference pixel (1000.5, 1000.5), no rotation, in the CDELT form.
inline HeaderValues workedExampleCdelt() {
  return {{"CTYPE1", quoted("RA---TAN")},
          {"CTYPE2", quoted("DEC--TAN")},
          {"CRVAL1", "180.0"},
          {"CRVAL2", "45.0"},
          {"CRPIX1", "1000.5"},
          {"CRPIX2", "1000.5"},
          {"CDELT1", "-0.0005"},
          {"CDELT2", "0.0005"},
          {"CROTA1", "0.0"},
          {"CROTA2", "0.0"}};
}

// The same solution in the CD-matrix form.
inline HeaderValues workedExampleCd() {
  return {{"CTYPE1", quoted("RA---TAN")},
          {"CTYPE2", quoted("DEC--TAN")},
          {"CRVAL1", "180.0"},
          {"CRVAL2", "45.0"},
          {"CRPIX1", "1000.5"},
          {"CRPIX2", "1000.5"},
          {"CD1_1", "-0.0005"},
          {"CD1_2", "0.0"},
          {"CD2_1", "0.0"},
          {"CD2_2", "0.0005"}};
}

// The values with one keyword replaced (or added when absent).
inline HeaderValues with(HeaderValues values, const std::string& keyword, const std::string& value) {
  for (auto& entry : values) {
    if (entry.first == keyword) {
      entry.second = value;
      return values;
    }
  }
  values.emplace_back(keyword, value);
  return values;
}

// The values without the keyword.
inline HeaderValues without(HeaderValues values, const std::string& keyword) {
  std::erase_if(values, [&](const auto& entry) { return entry.first == keyword; });
  return values;
}

}  // namespace vellumar::testing
