#include "catalogue/gaia_parser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

#include "catalogue/catalogue_windows.h"
#include "catalogue/epoch_propagation.h"
#include "catalogue/tap_error.h"
#include "core/calibration_state.h"
#include "core/common_messages.h"
#include "core/errors.h"
#include "core/message_pump.h"
#include "core/number_text.h"
#include "core/text_lines.h"

namespace vellumar {

namespace {

// Where each column of the answer lies in a row.
struct Columns {
  size_t ra = 0, dec = 0, b = 0, v = 0, r = 0;
  std::optional<size_t> pmra, pmdec, refEpoch;
  size_t needed = 0;  // fields a row must have: one past the last required column
};

std::string lowerAscii(std::string_view text) {
  std::string out(trimBlanks(text));
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The columns of the header line; the name of the first required one
// missing, when one is.
std::optional<Columns> findColumns(const std::vector<std::string_view>& names, std::string& missing) {
  auto position = [&](std::string_view wanted) -> std::optional<size_t> {
    for (size_t i = 0; i < names.size(); ++i)
      if (lowerAscii(names[i]) == wanted) return i;
    return std::nullopt;
  };
  Columns c;
  std::array<size_t*, 5> required = {&c.ra, &c.dec, &c.b, &c.v, &c.r};
  for (size_t i = 0; i < required.size(); ++i) {
    std::optional<size_t> at = position(gaiaRequiredColumns[i]);
    if (!at) {
      missing = gaiaRequiredColumns[i];
      return std::nullopt;
    }
    *required[i] = *at;
    c.needed = std::max(c.needed, *at + 1);
  }
  c.pmra = position("pmra");
  c.pmdec = position("pmdec");
  c.refEpoch = position("ref_epoch");
  return c;
}

// A field that may be absent from a short row, or empty (a null).
std::optional<double> optionalNumber(const std::vector<std::string_view>& fields,
                                     std::optional<size_t> column) {
  if (!column || *column >= fields.size()) return std::nullopt;
  return parseDecimal(trimBlanks(fields[*column]));
}

std::optional<double> positionNumber(std::string_view field) {
  std::optional<double> value = parseDecimal(trimBlanks(field));
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

// The star of one row, or nothing when it does not pass.
std::optional<CatalogStar> starOfRow(const std::vector<std::string_view>& fields, const Columns& c,
                                     const CatalogueWindows& windows, double epoch) {
  if (fields.size() < c.needed) return std::nullopt;
  std::optional<float> b = catalogueNumber(fields[c.b]);
  std::optional<float> v = catalogueNumber(fields[c.v]);
  std::optional<float> r = catalogueNumber(fields[c.r]);
  std::optional<double> ra = positionNumber(fields[c.ra]);
  std::optional<double> dec = positionNumber(fields[c.dec]);
  if (!b || !v || !r || !ra || !dec) return std::nullopt;
  SkyPoint position{*ra, *dec};
  const std::optional<double> pmra = optionalNumber(fields, c.pmra);
  const std::optional<double> pmdec = optionalNumber(fields, c.pmdec);
  if (pmra || pmdec) {
    std::optional<double> from = optionalNumber(fields, c.refEpoch);
    position = propagatePosition(position, pmra.value_or(0.0), pmdec.value_or(0.0),
                                 from && std::isfinite(*from) ? *from : gaiaDr3Epoch, epoch);
  }
  return windowedStar(*b, *v, *r, static_cast<float>(position.ra), static_cast<float>(position.dec), windows);
}

bool isBlankLine(std::string_view line) { return trimBlanks(line).empty(); }

// The rows after the header line into catalogStars.
bool acceptStars(CatalogueStars& catalogue, Ui& ui, TextLineFile& answer, const Columns& columns,
                 const CatalogueWindows& windows, double epoch) {
  startStars(catalogue, windows, PhotometryCatalogue::gaia);
  MessagePump pump(ui);
  std::string line;
  std::vector<std::string_view> fields;
  size_t rows = 0;
  while (answer.nextLine(line)) {
    pump.tick();
    if (isBlankLine(line)) continue;
    ++rows;
    splitCsvFields(line, fields);
    std::optional<CatalogStar> star = starOfRow(fields, columns, windows, epoch);
    if (!star) continue;
    catalogue.catalogStars.push_back(*star);
    ++catalogue.lastCatalogIndex;
  }
  catalogue.catalogStars.shrink_to_fit();
  if (rows == 0) {
    ui.showMessage(
        "No Gaia DR3 star with synthetic photometry lies in the search circle within the magnitude window.\n"
        "Gaia's synthetic photometry holds only stars brighter than about V = 17.9.");
    return false;
  }
  if (catalogue.lastCatalogIndex >= 0) return true;
  showNoUsefulStars(ui);
  return false;
}

bool parseGaiaAnswer(CatalogueStars& catalogue, Results& results, Ui& ui, const std::filesystem::path& file,
                     double epoch) {
  std::optional<CatalogueWindows> windows = readCatalogueWindows(catalogue, ui);
  if (!windows) return false;
  // The factors of a Gaia calibration are the measured ones.
  results.greenNomadFactor = 1.0f;
  results.blueNomadFactor = 1.0f;

  TextLineFile answer(file);
  std::string header;
  while (answer.nextLine(header) && isBlankLine(header)) {
  }
  // A UTF-8 byte order mark before the first column's name.
  if (header.rfind("\xEF\xBB\xBF", 0) == 0) header.erase(0, 3);
  if (!trimBlanks(header).empty() && trimBlanks(header).front() == '<') {
    if (std::optional<std::string> message = tapErrorInFile(file)) {
      ui.showMessage("The Gaia service answered with an error:\n" + *message);
      return false;
    }
  }
  std::vector<std::string_view> names;
  splitCsvFields(header, names);
  std::string missing;
  std::optional<Columns> columns = findColumns(names, missing);
  if (!columns) {
    ui.showMessage("The Gaia answer is no table of Gaia DR3 stars: it has no column " + missing + ".");
    return false;
  }
  return acceptStars(catalogue, ui, answer, *columns, *windows, epoch);
}

}  // namespace

void splitCsvFields(std::string_view row, std::vector<std::string_view>& fields) {
  fields.clear();
  if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
  size_t at = 0;
  for (;;) {
    size_t start = at;
    size_t end = at;
    if (at < row.size() && row[at] == '"') {
      // A quoted field: up to the quote not doubled.
      size_t i = at + 1;
      while (i < row.size()) {
        if (row[i] == '"' && i + 1 < row.size() && row[i + 1] == '"') {
          i += 2;
        } else if (row[i] == '"') {
          break;
        } else {
          ++i;
        }
      }
      start = at + 1;
      end = std::min(i, row.size());
      at = row.find(',', end);
    } else {
      at = row.find(',', at);
      end = at == std::string_view::npos ? row.size() : at;
    }
    fields.push_back(row.substr(start, end - start));
    if (at == std::string_view::npos) return;
    ++at;
  }
}

double imageEpoch(const ChosenImages& images) {
  for (int slot : {wcsIndex, redIndex}) {
    const auto& cards = images.fitsHeaders[static_cast<size_t>(slot)];
    if (!cards) continue;
    if (std::optional<double> epoch = observationEpoch(*cards)) return *epoch;
  }
  return j2000Epoch;
}

bool loadGaiaData(LoadedPixels& pixels, CatalogueStars& catalogue, Results& results, RunScratch& scratch,
                  const WorkFolders& folders, const ReuseKeys& reuse, Ui& ui, double epoch) {
  try {
    releaseUnkeptImageData(pixels, reuse, ui);
    std::filesystem::path file = programFile(folders, gaiaAnswerFileName);
    if (!std::filesystem::exists(file)) {
      ui.showMessage("Data file not found.\nCalibrate again to download the Gaia answer afresh.");
      return false;
    }
    scratch.workList.clear();
    return parseGaiaAnswer(catalogue, results, ui, file, epoch);
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function loadGaiaData.");
    return false;
  }
}

bool checkGaiaTypedSettings(Ui& ui) {
  // The minimum flux is the parse's to set: the check converts it into a
  // part of its own.
  CatalogueStars catalogue;
  return readCatalogueWindows(catalogue, ui).has_value();
}

}  // namespace vellumar
