// The catalogue query to the chosen VizieR mirror and its HTTP download into
// "vizier.tsv" in the program's folder, with the progress panel and Cancel.
#pragma once

#include <filesystem>
#include <string>

#include "catalogue/server_menu.h"
#include "core/state/catalogue_stars.h"
#include "core/state/menu_settings.h"
#include "core/state/plate_model.h"
#include "core/state/reuse_keys.h"
#include "core/state/run_flags.h"
#include "core/state/site_addresses.h"
#include "core/state/work_folders.h"
#include "core/ui.h"

namespace vellumar {

// The fixed parts of the query: the catalogue, then the output options and
// the magnitude ranges. The position part (vizierPosition) follows them.
inline constexpr const char* nomadSourcePart = "-source=+NOMAD";
inline constexpr const char* nomadOutputPart =
    "&-out.add=_RAJ%2C_DEJ&-to=&-out.max=100000&-meta.ucd=2&-meta.foot=1"
    "&Bmag=10..20&Vmag=10..20&Rmag=10..20";

// downloadKey: Edit5's text, catalogue.serverIndex in decimal, then "3" (the NOMAD
// catalogue): equal keys ask for the same answer. The query position and the
// magnitude settings are no part of it. Never fails.
std::string downloadKey(const CatalogueStars& catalogue, const Ui& ui);

// answerStillThisWindows: the answer at `file` may be taken again: it is
// the one this window downloaded last (its identity is reuse.answerFile,
// unchanged since), or nothing is at the name (the parser then reports the
// missing file). One that another window or script in the same folder wrote
// since is not taken over. Never fails.
bool answerStillThisWindows(const ReuseKeys& reuse, const std::filesystem::path& file);

// A mirror that sends no byte for this many seconds, from the start of the
// transfer or between two pieces, is given up on; so is one that sends fewer
// than slowestMirrorBytesPerSecond bytes a second over that long (a trickle
// that keeps the connection open and never brings an answer).
inline constexpr int silentMirrorSeconds = 30;
inline constexpr int slowestMirrorBytesPerSecond = 100;

// Why a transfer gave up on its mirror.
enum class MirrorStall { none, silent, trickling };

// downloadVizier: makes sure the catalogue answer of the chosen WCS image
// and mirror is on disk.
// Reads: folders (the program's folder), settings.tryOtherMirrors,
// addresses (the mirrors' base addresses), plate.vizierPosition,
// catalogue.serverIndex (mirrorsToTry).
// Writes: catalogue.dataFileName, "vizier.tsv" in the program's folder, and
// reuse.answerFile; run.downloadCancel (downloadUrlToFile). When downloadKey
// equals reuse.lastDownloadKey the file is taken as
// it is and the result is true at once, unless it was replaced since this
// window downloaded it (another window or script working in the same
// folder: answerFile). Otherwise the old file (or a link at its name) is
// deleted and the answer
// downloaded (downloadUrlToFile) from the mirrors of mirrorsToTry in turn:
// the chosen one, and when it fails (and with tryOtherMirrors) the others
// until one answers, serverLabel reading "Downloading from " + the caption
// of each one as it is tried (and of the one that answered afterwards);
// serverIndex and serverLoc stay the chosen mirror's. lastDownloadKey
// becomes the key taken before the transfer when the answer is on disk,
// "failed" when not.
// Fails: false after "Download aborted by the user." (no further mirror is
// tried), "Error downloading NOMAD data." (every mirror tried failed: a
// failed transfer, an HTTP status of 300 or more among them; when the last
// one tried was silent for silentMirrorSeconds, followed by the line "The
// mirror sent nothing for 30 seconds: try another one in the Server menu.",
// when it trickled, by "The mirror sent less than 100 bytes a second for 30
// seconds: try another one in the Server menu.")
// or "Download failed... try again." (the last transfer left no file); a
// raised error shows its text followed by "... in function downloadVizier",
// lastDownloadKey then unchanged.
bool downloadVizier(RunFlags& run, ReuseKeys& reuse, CatalogueStars& catalogue, const WorkFolders& folders,
                    const MenuSettings& settings, const SiteAddresses& addresses, const PlateModel& plate,
                    Ui& ui);

// downloadUrlToFile: GET an http or https `url` into `fileName` as raw
// bytes, with the agent "Vellumar", the system's proxy settings (loopback
// never through a proxy) and up to 10 redirects.
// Writes: fileName, written afresh beside its name from the answer's start
// (FreshFile: created exclusively under a name nobody can foretell) and
// renamed over the name when the transfer ends, also with the part received
// when it stopped early (an empty answer gives an empty file; a link, pipe
// or device at the name is replaced, never written through, even when it
// is put there during the transfer); while it runs ftpPanel shows, Animate
// animates, Button8 ("Cancel Download", which Esc clicks) is enabled from
// the start, and FTPlabel shows "N KB", the running sum of each piece's size
// (at most 1024 bytes) in KB rounded half to even. Window messages run after
// each piece and about every 50 ms while the server is silent;
// run.downloadCancel, reset at the start, is honoured at each of those points.
// The panel hides and the animation stops on every exit.
// Gives up on a host that has not accepted the connection in 30 s, on a
// server that has sent no byte for silentMirrorSeconds (from the start or
// since its last piece; *stall, when given, then becomes silent), on one
// that sent fewer than slowestMirrorBytesPerSecond bytes a second over that
// long (*stall trickling), and on an answer beyond 256 MB (far more than any
// catalogue answer; the part received stays on disk).
// True when the whole answer arrived with an HTTP status below 300 (a
// redirect that was not followed, such as a 302 without a Location or a
// 304, is no answer). False
// when cancelled, when the URL is no http(s) address, when the connection or
// transfer failed or was given up. Raises OperationError when the file cannot
// be created or written.
bool downloadUrlToFile(RunFlags& run, Ui& ui, const std::string& url, const std::filesystem::path& fileName,
                       MirrorStall* stall = nullptr);

}  // namespace vellumar
