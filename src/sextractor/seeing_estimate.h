// The width of the stars, taken from a first SExtractor pass on the
// detection image, for SExtractor's star/galaxy score (CLASS_STAR), which
// compares each source with the seeing it is told.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vellumar {

// The catalogue of the first pass, in the program's folder, and the
// parameter file it is written with (shipped beside the configuration).
inline constexpr const char* seeingCatalogName = "seeing.txt";
inline constexpr const char* seeingParametersName = "seeing.param";

// The stars' FWHM in pixels from the lines of a catalogue written as
// ASCII_HEAD ("#   2 FLUX_RADIUS ..." header lines name the columns; data
// lines hold blank-separated numbers): twice the median FLUX_RADIUS (the
// half-light radius, half the FWHM of a Gaussian star) of the brighter half,
// by FLUX_AUTO, of the sources with FLAGS 0 and a radius above 0. Nothing
// when a column is missing or fewer than 5 sources qualify.
std::optional<double> seeingFromCatalogue(const std::vector<std::string>& lines);

// seeingColumnsNamed: whether the header lines of such a catalogue name the
// three columns seeingFromCatalogue reads (FLUX_AUTO, FLUX_RADIUS, FLAGS);
// a parameter file without them gives a catalogue no width comes from.
bool seeingColumnsNamed(const std::vector<std::string>& lines);

}  // namespace vellumar
