// File -> "Save Star Table…": the star table as a CSV file, each row with
// what the program knows of its star.
#pragma once

#include <filesystem>
#include <string>

#include "core/state/catalogue_stars.h"
#include "core/state/chosen_images.h"
#include "core/state/measurements.h"
#include "core/state/results.h"
#include "core/state/run_flags.h"
#include "core/ui.h"

namespace vellumar {

// The CSV text: a header row, then one line per star row of StringGrid1 in
// table order, fields separated by commas, lines by LF, numbers with "." as
// the decimal separator whatever the locale. Columns: use ("Yes"/"No"),
// red_ratio (as the table shows it), green_ratio, blue_ratio (as the fill
// measured them, measuredRatios: the shortest text that reads back as the
// same 32-bit float; as the table shows them for a row traced to no
// measured star), ra, dec (degrees, 6 decimals), b_mag, v_mag, r_mag, b_v, v_r (3 decimals), x, y (pixels,
// columns and rows as the table shows them), aperture (the side of the
// square aperture in pixels; empty for SExtractor's fluxes); after a
// SExtractor method's run also flags_red, flags_green, flags_blue
// (SExtractor's FLAGS of the matched detections); for stars of a catalogue
// other than NOMAD last the column catalogue ("Gaia DR3" on every row). A
// field the program does not know is empty.
std::string starTableCsv(const CatalogueStars& catalogue, const Measurements& measurements,
                         const Results& results, const Ui& ui);

// Writes starTableCsv to `file`. An existing file is replaced only after a
// yes to a question ("no" writes nothing); the new file is written in full
// beside the name and renamed over the name itself (writeFileAfresh), so a
// failure leaves the old file and no temporary one, and shows "Cannot write
// file ..." with the reason; a link at the name is replaced, never written
// through, and a folder, a named pipe or a device there is refused. A table
// without star rows writes nothing and says so. Success shows a message
// naming the file and the number of rows. True when written.
// Writes nothing of the state; refused without a message while a run is
// in progress.
bool saveStarTable(const RunFlags& run, const CatalogueStars& catalogue, const Measurements& measurements,
                   const Results& results, Ui& ui, const std::filesystem::path& file);

// The menu command: asks for the file (a save dialog offering
// NAME_stars.csv for the red image NAME) and saves; cancelling does nothing.
// True when the file was written.
bool askAndSaveStarTable(const RunFlags& run, const ChosenImages& images, const CatalogueStars& catalogue,
                         const Measurements& measurements, const Results& results, Ui& ui);

}  // namespace vellumar
