#include "catalogue/nomad_parser.h"

#include <filesystem>
#include <optional>

#include "catalogue/catalogue_windows.h"
#include "core/calibration_state.h"
#include "core/common_messages.h"
#include "core/errors.h"
#include "core/message_pump.h"
#include "core/text_lines.h"

namespace vellumar {

namespace {

// Lines 0 to 51 of the answer are its header; the last line is its footer.
constexpr size_t firstCandidateLine = 52;
// An answer with fewer lines has no data rows: the field is not covered.
constexpr size_t minimumAnswerLines = 75;
constexpr size_t fieldsNeeded = 16;
constexpr size_t raField = 0;
constexpr size_t decField = 1;
constexpr size_t bField = 11;
constexpr size_t vField = 13;
constexpr size_t rField = 15;

// The settings of a NOMAD parse in their fixed order: the windows, then the
// adjustment constants. Shows the first failure and gives nothing.
std::optional<CatalogueWindows> readSettings(CatalogueStars& catalogue, Results& results, Ui& ui) {
  std::optional<CatalogueWindows> windows = readCatalogueWindows(catalogue, ui);
  if (!windows || !readNomadConstants(results, ui)) return std::nullopt;
  return windows;
}

// The star of one candidate row, or nothing when the row does not pass.
std::optional<CatalogStar> starOfRow(std::string_view row, const CatalogueWindows& w,
                                     std::vector<std::string_view>& fields) {
  splitTabFields(row, fields, fieldsNeeded);
  if (fields.size() < fieldsNeeded) return std::nullopt;
  std::optional<float> b = catalogueNumber(fields[bField]);
  std::optional<float> v = catalogueNumber(fields[vField]);
  std::optional<float> r = catalogueNumber(fields[rField]);
  std::optional<float> ra = catalogueNumber(fields[raField]);
  std::optional<float> dec = catalogueNumber(fields[decField]);
  if (!b || !v || !r || !ra || !dec) return std::nullopt;
  return windowedStar(*b, *v, *r, *ra, *dec, w);
}

}  // namespace

std::vector<std::string_view> splitTabFields(std::string_view row, size_t maxFields) {
  std::vector<std::string_view> fields;
  splitTabFields(row, fields, maxFields);
  return fields;
}

void splitTabFields(std::string_view row, std::vector<std::string_view>& fields, size_t maxFields) {
  fields.clear();
  size_t i = 0;
  const size_t n = row.size();
  while (i < n && fields.size() < maxFields) {
    size_t start = i;
    char quote = 0;
    while (i < n) {
      char c = row[i];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '\t' || c == '\r' || c == '\n') {
        break;
      } else if (c == '"' || c == '\'') {
        quote = c;
      }
      ++i;
    }
    if (i > start) fields.push_back(row.substr(start, i - start));
    ++i;  // past the separator
  }
}

namespace {

// The stars of the candidate rows, index firstCandidateLine to the
// second-to-last of `lineCount`, as `nextLine` hands the lines over in order;
// then the caption or the advice. The part of parse_NOMAD after its checks.
template <class NextLine>
bool acceptStars(CatalogueStars& catalogue, Ui& ui, const CatalogueWindows& windows, size_t lineCount,
                 NextLine nextLine) {
  catalogue.lastCatalogIndex = -1;
  catalogue.catalogStars.clear();
  catalogue.starsCatalogue = PhotometryCatalogue::nomad;
  catalogue.colourWindow = {windows.bvMin, windows.bvMax, windows.vrMin, windows.vrMax};
  MessagePump pump(ui);
  std::vector<std::string_view> fields;
  fields.reserve(fieldsNeeded);
  for (size_t i = 0; i + 1 < lineCount; ++i) {
    std::string_view row = nextLine(i);
    if (i < firstCandidateLine) continue;
    pump.tick();
    std::optional<CatalogStar> star = starOfRow(row, windows, fields);
    if (!star) continue;
    catalogue.catalogStars.push_back(*star);
    ++catalogue.lastCatalogIndex;
  }
  catalogue.catalogStars.shrink_to_fit();

  if (catalogue.lastCatalogIndex >= 0) {
    ui.setText(Control::nomadBtn, "Turn NOMAD Adj OFF");
    return true;
  }
  showNoUsefulStars(ui);
  return false;
}

// parse_NOMAD on the answer file itself, read line by line: a flood of
// lines costs time, not memory.
bool parseAnswerFile(CatalogueStars& catalogue, Results& results, Ui& ui, TextLineFile& answer,
                     size_t lineCount) {
  try {
    std::optional<CatalogueWindows> windows = readSettings(catalogue, results, ui);
    if (!windows) return false;
    std::string line;
    return acceptStars(catalogue, ui, *windows, lineCount, [&](size_t) -> std::string_view {
      answer.nextLine(line);
      return line;
    });
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function parse_NOMAD.");
    return false;
  }
}

}  // namespace

// The answer is read twice, never held: once to count its lines (the field
// is covered only with enough of them, and the last one is the footer), once
// to parse the rows.
bool loadAladinData(LoadedPixels& pixels, CatalogueStars& catalogue, Results& results, RunScratch& scratch,
                    const WorkFolders& folders, const ReuseKeys& reuse, Ui& ui) {
  try {
    releaseUnkeptImageData(pixels, reuse, ui);
    std::filesystem::path file = programFile(folders, "vizier.tsv");
    if (!std::filesystem::exists(file)) {
      ui.showMessage("Data file not found.\nSelecting a different server may help.");
      return false;
    }
    scratch.workList.clear();
    TextLineFile answer(file);
    size_t lineCount = answer.countLines();
    if (lineCount < minimumAnswerLines) {
      ui.showMessage("The FOV is not covered by\nNOMAD database.\n");
      return false;
    }
    return parseAnswerFile(catalogue, results, ui, answer, lineCount);
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function loadAladinData.");
    return false;
  }
}

bool checkTypedSettings(Ui& ui) {
  // The values the settings take are the parse's to set: a check before
  // the parse converts them into parts of its own.
  CatalogueStars catalogue;
  Results results;
  return readSettings(catalogue, results, ui).has_value();
}

bool parse_NOMAD(CatalogueStars& catalogue, Results& results, const RunScratch& scratch, Ui& ui) {
  try {
    std::optional<CatalogueWindows> windows = readSettings(catalogue, results, ui);
    if (!windows) return false;
    const std::vector<std::string>& lines = scratch.workList;
    return acceptStars(catalogue, ui, *windows, lines.size(),
                       [&](size_t i) -> std::string_view { return lines[i]; });
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function parse_NOMAD.");
    return false;
  }
}

}  // namespace vellumar
