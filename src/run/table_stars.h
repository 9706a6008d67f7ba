// The catalogue star behind each row of the star table. The table holds
// texts only and the user sorts it; a row is traced back to its star by the
// cells the fill wrote from the star (bMag, b-v, X, Y: starTableStarCells),
// which the user cannot edit.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "core/state/catalogue_stars.h"
#include "core/state/measurements.h"
#include "core/ui.h"

namespace vellumar {

// One star row of StringGrid1 (a row whose flag reads "Yes" or "No").
struct TableStar {
  int row = 0;             // table row, from 1
  bool used = false;       // the flag reads "Yes"
  int catalogIndex = -1;   // its record in catalogStars; -1 when none matches
  // SExtractor's FLAGS of the detection matched in each channel (indices
  // redIndex..blueIndex), after a SExtractor method's run; nothing otherwise
  // or when the channel has no matching detection.
  std::array<std::optional<int32_t>, 4> flags;
};

// Whether the last run's table came from SExtractor's catalogues: Label33
// names a SExtractor method.
bool tableFromSExtractor(const Ui& ui);

// The star rows of StringGrid1 in table order, each traced to its catalogue
// star. Reads the table, catalogStars and, for a SExtractor table, sexStars.
// A table without star rows (before any calibration, after a failed run)
// gives none.
std::vector<TableStar> tableStars(const CatalogueStars& catalogue, const Measurements& measurements,
                                  const Ui& ui);

// How the star map marks a catalogue star placed on the image.
enum class StarMark {
  used,       // its row is used
  unused,     // its row is not used
  saturated,  // left out without a row: its light is clipped (saturatedStars)
  notFound,   // no row: crowded, too faint, or no detection matched
};

struct MapStar {
  int32_t x = 0;  // column and row as the star table shows them
  int32_t y = 0;
  StarMark mark = StarMark::notFound;
  int row = 0;  // its table row, 0 for none
};

// Every star of catalogStars with its mark, in catalogue order: its row's
// flag, saturated for the stars of saturatedStars, not found for the others.
// Empty when the table has no star rows.
std::vector<MapStar> starMapStars(const CatalogueStars& catalogue, const Measurements& measurements,
                                  const Ui& ui);

}  // namespace vellumar
