#include "catalogue/catalogue_download.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "catalogue/web_request.h"
#include "core/calibration_state.h"
#include "core/errors.h"
#include "core/file_identity.h"
#include "core/file_replace.h"
#include "core/number_text.h"
#include "core/time_limits.h"

namespace vellumar {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t pieceSize = 1024;
// How often the window runs while the server is silent.
constexpr auto idleInterval = std::chrono::milliseconds(50);
// Giving up on a host that does not accept the connection at all; a mirror
// that answers slowly is never cut off while it still sends.
constexpr long connectTimeoutSeconds = 30;
// A mirror that has not sent a single byte for this long, from the start or
// between two pieces, is given up on; so is one that sent fewer bytes than
// slowestMirrorBytesPerSecond a second over that long.
// Both as they hold in this run (core/time_limits.h).
Clock::duration silenceLimit() { return timeLimit(std::chrono::seconds(silentMirrorSeconds)); }
unsigned long long slowWindowBytes() {
  return static_cast<unsigned long long>(slowestMirrorBytesPerSecond *
                                         std::chrono::duration<double>(silenceLimit()).count());
}
constexpr long maxRedirects = 10;
// The largest answer taken: 100000 NOMAD rows (the query's -out.max) are a
// few tens of megabytes, so anything far beyond is no catalogue answer and
// would only fill the disk and then the parser's memory.
constexpr unsigned long long maxAnswerBytes = 256ull << 20;

// The system's proxy bypass list, with the loopback hosts added: a local
// server is never reached through a proxy.
std::string proxyBypassList() {
  const char* env = std::getenv("no_proxy");
  if (!env || !*env) env = std::getenv("NO_PROXY");
  std::string list = env ? env : "";
  if (!list.empty()) list += ",";
  list += "localhost,127.0.0.1,::1";
  return list;
}

// One transfer: the file it writes, the running KB count and how it ended.
struct Transfer {
  Transfer(RunFlags& r, Ui& u, std::filesystem::path f) : run(r), ui(u), fileName(std::move(f)) {}

  RunFlags& run;
  Ui& ui;
  std::filesystem::path fileName;
  // The answer, written afresh beside its name and renamed into place when
  // the transfer ends.
  std::unique_ptr<FreshFile> file;
  int32_t kilobytes = 0;
  unsigned long long received = 0;
  bool cancelled = false;
  MirrorStall stall = MirrorStall::none;  // why the mirror was given up on
  // Bytes received since windowStart; the window starts again each time
  // they reach slowBytes, so a mirror fast enough never reaches its end.
  unsigned long long windowBytes = 0;
  std::optional<std::string> fileError;   // the file could not be created or written
  std::optional<std::string> otherError;  // anything else raised inside a callback
  Clock::time_point lastWindowRun = Clock::now();
  Clock::time_point lastByte = Clock::now();
  Clock::time_point windowStart = Clock::now();
  // The limits as they hold in this run, read once a transfer (not at each
  // piece of the answer).
  const Clock::duration silence = silenceLimit();
  const unsigned long long slowBytes = slowWindowBytes();

  // The answer's file: a fresh file beside the name, created exclusively
  // (never a link, a pipe or a device someone put at the name, and none
  // they could foretell), renamed over the name once the transfer ends.
  bool openFile() {
    if (file) return true;
    int folderError = 0;
    std::shared_ptr<const OpenFolder> folder = OpenFolder::tryOpen(fileName.parent_path(), folderError);
    if (!folder) {
      fileError = cannotOpenFileText(fileName, folderError);
      return false;
    }
    try {
      file = std::make_unique<FreshFile>(folder, fileName.filename().string());
    } catch (const std::exception& e) {
      fileError = e.what();
      return false;
    }
    return true;
  }

  // The mirror has gone silent, or trickles too slowly to bring an answer.
  bool stalled(Clock::time_point now) {
    if (now - lastByte >= silence) {
      stall = MirrorStall::silent;
    } else if (now - windowStart >= silence && windowBytes < slowBytes) {
      stall = MirrorStall::trickling;
    }
    return stall != MirrorStall::none;
  }

  // Puts what was received in place under the answer's name: the whole
  // answer, or the part received before the transfer stopped (as a partial
  // answer is kept for the viewer; the next run downloads again).
  void closeFile() {
    if (!file) return;
    try {
      // The fresh file gone meanwhile leaves no answer: "try again".
      if (entryAt(file->folder(), file->freshName(), fileName)) file->commit();
    } catch (const std::exception& e) {
      if (!fileError) fileError = e.what();
    }
    file.reset();
  }

  void runWindow() {
    ui.processMessages();
    lastWindowRun = Clock::now();
  }

  // One piece of the answer: write it, count it, show it, let the window run
  // and test for Cancel. False stops the transfer.
  bool takePiece(const char* data, size_t size) {
    received += size;
    lastByte = Clock::now();
    windowBytes += size;
    if (windowBytes >= slowBytes) {
      windowStart = lastByte;
      windowBytes = 0;
    }
    if (received > maxAnswerBytes) return false;
    try {
      file->write(data, size);
    } catch (const std::exception& e) {
      fileError = e.what();
      return false;
    }
    ui.setEnabled(Control::Button8, true);
    kilobytes += static_cast<int32_t>(roundHalfEven(static_cast<double>(size) / 1024.0));
    ui.setText(Control::FTPlabel, std::to_string(kilobytes) + " KB");
    runWindow();
    if (run.downloadCancel) {
      cancelled = true;
      return false;
    }
    return true;
  }
};

size_t onBody(char* data, size_t size, size_t count, void* context) {
  auto& transfer = *static_cast<Transfer*>(context);
  size_t total = size * count;
  try {
    if (!transfer.openFile()) return 0;
    for (size_t done = 0; done < total; done += pieceSize) {
      if (!transfer.takePiece(data + done, std::min(pieceSize, total - done))) return 0;
    }
  } catch (const std::exception& e) {
    transfer.otherError = e.what();
    return 0;
  } catch (...) {
    transfer.otherError = "Unknown error";
    return 0;
  }
  return total;
}

// Called by libcurl also while nothing arrives: keeps the window alive at a
// bounded rate and honours Cancel on a silent server.
int onProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(context);
  try {
    if (Clock::now() - transfer.lastWindowRun >= idleInterval) transfer.runWindow();
  } catch (const std::exception& e) {
    transfer.otherError = e.what();
    return 1;
  } catch (...) {
    transfer.otherError = "Unknown error";
    return 1;
  }
  if (transfer.stalled(Clock::now())) return 1;
  if (transfer.run.downloadCancel) {
    transfer.cancelled = true;
    return 1;
  }
  return 0;
}

// Shows the progress panel for the time of a transfer and hides it at every exit.
class ProgressPanel {
 public:
  explicit ProgressPanel(Ui& ui) : ui_(ui) {
    ui_.setText(Control::FTPlabel, "");
    ui_.setVisible(Control::ftpPanel, true);
    // Cancel (and Esc, which clicks it) works from the start, also while a
    // mirror has sent nothing yet.
    ui_.setEnabled(Control::Button8, true);
    ui_.processMessages();
    ui_.setAnimating(Control::Animate, true);
  }
  ~ProgressPanel() {
    ui_.setAnimating(Control::Animate, false);
    ui_.setVisible(Control::ftpPanel, false);
  }
  ProgressPanel(const ProgressPanel&) = delete;
  ProgressPanel& operator=(const ProgressPanel&) = delete;

 private:
  Ui& ui_;
};

}  // namespace

bool answerStillThisWindows(const ReuseKeys& reuse, const std::filesystem::path& file) {
  std::optional<FileIdentity> now = fileIdentity(file);
  std::error_code ec;
  if (!now && !std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return true;
  return now && reuse.answerFile && *now == *reuse.answerFile;
}

std::string downloadKey(const CatalogueStars& catalogue, const Ui& ui) {
  return ui.text(Control::Edit5) + std::to_string(catalogue.serverIndex) + "3";
}

bool downloadUrlToFile(RunFlags& run, Ui& ui, const std::string& url, const std::filesystem::path& fileName,
                       MirrorStall* stall) {
  ProgressPanel panel(ui);
  run.downloadCancel = false;
  if (stall) *stall = MirrorStall::none;

  // Only web addresses are fetched; anything else (an empty base address
  // among them) cannot be opened.
  if (!isWebAddress(url)) return false;

  Transfer transfer(run, ui, fileName);
  CURLcode result = CURLE_OK;
  long status = 0;
  {
    WebRequest request =
        openWebRequest(url, {"Vellumar", maxRedirects, connectTimeoutSeconds, onBody, &transfer});
    if (!request) return false;
    CURL* easy = request.get();
    std::string bypass = proxyBypassList();
    curl_easy_setopt(easy, CURLOPT_NOPROXY, bypass.c_str());
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    // libcurl calls the progress function as it sees fit; the tick calls it
    // as well, which holds the window's pace and the Cancel test to the
    // interval whatever phase the transfer is in.
    result = performWebRequest(
        easy, [&transfer] { return onProgress(&transfer, 0, 0, 0, 0) == 0; }, idleInterval.count());
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // An answer without a body is still an answer: its file exists, empty.
    if (result == CURLE_OK && !transfer.cancelled) transfer.openFile();
    transfer.closeFile();
  }

  if (transfer.fileError) throw OperationError(*transfer.fileError);
  if (transfer.otherError) throw OperationError(*transfer.otherError);
  if (stall) *stall = transfer.stall;
  if (transfer.cancelled || result != CURLE_OK) return false;
  // A mirror's error page is a failed transfer, not an answer about the sky;
  // so is a redirect that was not followed (one without a Location, a 304
  // "not modified" to a request that asked for no such thing).
  return status < 300;
}

bool downloadVizier(RunFlags& run, ReuseKeys& reuse, CatalogueStars& catalogue, const WorkFolders& folders,
                    const MenuSettings& settings, const SiteAddresses& addresses, const PlateModel& plate,
                    Ui& ui) {
  try {
    catalogue.dataFileName = programFile(folders, "vizier.tsv").string();
    // The key is taken now: the window runs during the transfer, and a field
    // or mirror chosen meanwhile must not be credited with this answer.
    std::string key = downloadKey(catalogue, ui);
    std::filesystem::path file(catalogue.dataFileName);
    if (key == reuse.lastDownloadKey && answerStillThisWindows(reuse, file)) return true;

    // Whatever lies at the name goes, a link too (never what it links to).
    std::error_code linkError;
    if (std::filesystem::exists(std::filesystem::symlink_status(file, linkError))) {
      std::filesystem::remove(file);
      ui.processMessages();
    }

    // The chosen mirror first, then the others when it fails (Try Other
    // Mirrors); the panel names each one as it is tried. The chosen mirror
    // stays the chosen one for the next run.
    const std::vector<MirrorEntry> mirrors = mirrorsToTry(settings, addresses, catalogue);
    const std::string position = plate.vizierPosition;
    const int32_t chosen = catalogue.serverIndex;
    bool received = false;
    MirrorStall stall = MirrorStall::none;
    for (size_t attempt = 0; attempt < std::max<size_t>(mirrors.size(), 1); ++attempt) {
      int32_t index = mirrors.empty() ? chosen : mirrors[attempt].serverIndex;
      if (!mirrors.empty())
        ui.setText(Control::serverLabel, std::string("Downloading from ") + mirrors[attempt].caption);
      if (attempt > 0) {
        std::error_code ec;
        std::filesystem::remove(file, ec);  // what the last mirror left of an answer
      }
      std::string url = serverBaseAddress(addresses, index) + nomadSourcePart + nomadOutputPart + position;
      received = downloadUrlToFile(run, ui, url, file, &stall);
      if (received && std::filesystem::exists(file)) {
        reuse.lastDownloadKey = key;
        reuse.answerFile = fileIdentity(file);
        return true;
      }
      if (run.downloadCancel) break;
    }
    reuse.lastDownloadKey = "failed";
    if (received) {
      ui.showMessage("Download failed... try again.");
    } else if (run.downloadCancel) {
      ui.showMessage("Download aborted by the user.");
    } else if (stall == MirrorStall::silent) {
      ui.showMessage("Error downloading NOMAD data.\nThe mirror sent nothing for " +
                     std::to_string(silentMirrorSeconds) + " seconds: try another one in the Server menu.");
    } else if (stall == MirrorStall::trickling) {
      ui.showMessage("Error downloading NOMAD data.\nThe mirror sent less than " +
                     std::to_string(slowestMirrorBytesPerSecond) + " bytes a second for " +
                     std::to_string(silentMirrorSeconds) + " seconds: try another one in the Server menu.");
    } else {
      ui.showMessage("Error downloading NOMAD data.");
    }
    return false;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function downloadVizier");
    return false;
  }
}

}  // namespace vellumar
