// The catalogue query to the chosen VizieR mirror and its HTTP download into
// "vizier.tsv" in the program's folder, with the progress panel and Cancel.
#pragma once

#include <filesystem>
#include <string>

#include "catalogue/server_menu.h"
#include "core/calibration_state.h"
#include "core/ui.h"

namespace vellumar {

// The fixed parts of the query: the catalogue, then the output options and
// the magnitude ranges. The position part (vizierPosition) follows them.
inline constexpr const char* nomadSourcePart = "-source=+NOMAD";
inline constexpr const char* nomadOutputPart =
    "&-out.add=_RAJ%2C_DEJ&-to=&-out.max=100000&-meta.ucd=2&-meta.foot=1"
    "&Bmag=10..20&Vmag=10..20&Rmag=10..20";

// The key of a catalogue answer: the WCS image field Edit5, serverIndex in
// decimal, then "3" (the NOMAD catalogue). The query position and the
// magnitude settings are not part of it.
std::string downloadKey(const CalibrationState& state, const Ui& ui);

// The query URL: the base address of serverIndex (empty outside 2..9), the
// fixed parts, then vizierPosition, joined without separators.
std::string vizierQueryUrl(const CalibrationState& state);

// Makes sure the catalogue answer for the current WCS field and mirror is on
// disk. Sets dataFileName to "vizier.tsv" in the program's folder; when
// downloadKey equals lastDownloadKey it returns true at once without looking
// at the file. Otherwise it deletes an old "vizier.tsv", downloads the answer
// and sets lastDownloadKey to the key taken before the transfer (or "failed").
// Failures show "Download aborted by the user.", "Error downloading NOMAD
// data." (also for an HTTP status of 400 or above, whose body stays on disk)
// or "Download failed... try again."; a raised error shows its text and
// "... in function downloadVizier" and leaves lastDownloadKey unchanged.
// Returns true when the answer is on disk.
bool downloadVizier(CalibrationState& state, Ui& ui);

// Fetches an http or https URL into fileName (created or truncated when the
// answer starts) as raw bytes, following redirects, with the agent
// "Vellumar" and the system's proxy settings. While it runs, ftpPanel shows
// and Animate animates; after each piece of at most 1024 bytes it enables
// Button8, adds the piece's size in KB (rounded, halves to even) to a running
// count shown in FTPlabel as "N KB", lets window messages run and stops when
// downloadCancel is set. While the server sends nothing it still lets window
// messages run about every 50 ms and honours downloadCancel. Resets
// downloadCancel at the start; hides the panel and stops the animation at
// every exit. Returns true when the whole answer arrived with an HTTP status
// below 400; false when cancelled, when the URL is not http(s), when the
// connection or transfer failed, or when the answer grows beyond 256 MB (far
// more than any catalogue answer; a partial answer stays on disk). Raises
// OperationError when the file cannot be created or written.
bool downloadUrlToFile(CalibrationState& state, Ui& ui, const std::string& url,
                       const std::filesystem::path& fileName);

}  // namespace vellumar
