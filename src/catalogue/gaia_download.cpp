#include "catalogue/gaia_download.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "catalogue/catalogue_download.h"
#include "catalogue/catalogue_windows.h"
#include "catalogue/gaia_parser.h"
#include "catalogue/tap_error.h"
#include "core/calibration_state.h"
#include "core/errors.h"
#include "core/file_identity.h"

namespace vellumar {

namespace {

const char* const errorDownloadingGaia = "Error downloading Gaia data.";

// The host of a base address, for the panel: "gea.esac.esa.int".
std::string hostOf(const std::string& base) {
  const size_t scheme = base.find("://");
  const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  const size_t end = base.find_first_of("/?#", start);
  return base.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool somethingAt(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(file, ec));
}

// What the last service tried did wrong.
struct Failure {
  bool received = false;  // the transfer ended with an answer status
  MirrorStall stall = MirrorStall::none;
  std::optional<std::string> tapError;  // the message of its TAP error document
};

std::string failureText(const Failure& failure) {
  std::string text = errorDownloadingGaia;
  const std::string seconds = std::to_string(silentMirrorSeconds);
  if (failure.tapError) {
    text += "\nThe TAP service answered: " + *failure.tapError;
  } else if (failure.stall == MirrorStall::silent) {
    text += "\nThe TAP service sent nothing for " + seconds + " seconds: try again later.";
  } else if (failure.stall == MirrorStall::trickling) {
    text += "\nThe TAP service sent less than " + std::to_string(slowestMirrorBytesPerSecond) +
            " bytes a second for " + seconds + " seconds: try again later.";
  }
  return text;
}

}  // namespace

std::vector<std::string> gaiaServicesToTry(const GaiaTapServices& services, bool tryOthers) {
  std::vector<std::string> order;
  for (const std::string& base : services.bases) {
    if (base.empty() || std::find(order.begin(), order.end(), base) != order.end()) continue;
    order.push_back(base);
    if (!tryOthers) break;
  }
  return order;
}

std::string gaiaDownloadKey(const Ui& ui, const GaiaQuery& query) {
  return ui.text(Control::Edit5) + "|" + gaiaAdqlQuery(query) + "|gaia";
}

bool downloadGaia(RunFlags& run, ReuseKeys& reuse, CatalogueStars& catalogue, const WorkFolders& folders,
                  const MenuSettings& settings, const PlateModel& plate, Ui& ui,
                  const GaiaTapServices& services) {
  try {
    catalogue.dataFileName = programFile(folders, gaiaAnswerFileName).string();
    const std::filesystem::path file(catalogue.dataFileName);
    std::optional<MagnitudeLimits> limits = typedMagnitudeLimits(ui);
    if (!limits) return false;
    std::optional<GaiaQuery> query = gaiaQueryOfField(plate.vizierPosition, limits->minMag, limits->maxMag);
    if (!query) {
      ui.showMessage(std::string(errorDownloadingGaia) +
                     "\nThe plate-solved image gives no search circle: choose it again.");
      return false;
    }
    // Taken now: the window runs during the transfer, and a field chosen
    // meanwhile must not be credited with this answer.
    const std::string key = gaiaDownloadKey(ui, *query);
    if (key == reuse.lastDownloadKey && answerStillThisWindows(reuse, file)) return true;

    // Whatever lies at the name goes, a link too (never what it links to).
    if (somethingAt(file)) {
      std::filesystem::remove(file);
      ui.processMessages();
    }

    const std::vector<std::string> bases = gaiaServicesToTry(services, settings.tryOtherMirrors);
    Failure failure;
    for (size_t attempt = 0; attempt < std::max<size_t>(bases.size(), 1); ++attempt) {
      const std::string base = bases.empty() ? std::string() : bases[attempt];
      if (!base.empty()) ui.setText(Control::serverLabel, "Downloading from " + hostOf(base));
      if (attempt > 0) {
        std::error_code ec;
        std::filesystem::remove(file, ec);  // what the last service left of an answer
      }
      failure = Failure{};
      failure.received = downloadUrlToFile(run, ui, gaiaQueryUrl(base, *query), file, &failure.stall);
      if (somethingAt(file)) failure.tapError = tapErrorInFile(file);
      if (failure.received && somethingAt(file) && !failure.tapError) {
        reuse.lastDownloadKey = key;
        reuse.answerFile = fileIdentity(file);
        return true;
      }
      if (run.downloadCancel) break;
    }
    reuse.lastDownloadKey = "failed";
    if (run.downloadCancel && !failure.received) {
      ui.showMessage("Download aborted by the user.");
    } else if (failure.received && !failure.tapError) {
      ui.showMessage("Download failed... try again.");
    } else {
      ui.showMessage(failureText(failure));
    }
    return false;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function downloadGaia");
    return false;
  }
}

}  // namespace vellumar
