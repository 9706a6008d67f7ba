// The catalogue stars of the field and where their answer came from.
// Written by the download and the parser (catalogue), the stars' pixel
// positions by the star location (photometry); read by the measurements,
// the star table and the fit check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/state/photometry_catalogue.h"

namespace vellumar {

// Where the plate solution puts a catalogue star on the image before any
// refinement on the pixels: column and row of the red image's pixel arrays
// from 0 (rows as stored, after the flip), and the star's V magnitude.
struct ProjectedStar {
  double x = 0;
  double y = 0;
  float vMag = 0;
};

struct CatalogueStars {
  std::vector<CatalogStar> catalogStars;
  std::string dataFileName;  // full path of the saved answer, empty until the first download
  int32_t serverIndex = 0;   // 2..9, the mirror the download uses (catalogue/server_menu)
  int32_t minStarValue = 0;  // minimum star flux, converted by the parser
  int32_t lastCatalogIndex = 0;
  // The B - V and V - R window of the last parse (as typed then).
  ColourWindow colourWindow;
  // The catalogue catalogStars came from: written by the parser that wrote
  // them (NOMAD's, Gaia's); read by the result views and files that name it.
  PhotometryCatalogue starsCatalogue = PhotometryCatalogue::nomad;
  // The on-image stars of the last location pass as projected, before
  // refinement (photometry/star_location), for the fit check of the plate
  // solution (run/plate_fit).
  std::vector<ProjectedStar> projectedStars;
};

}  // namespace vellumar
