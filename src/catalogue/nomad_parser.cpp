#include "catalogue/nomad_parser.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "catalogue/catalogue_windows.h"
#include "core/calibration_state.h"
#include "core/common_messages.h"
#include "core/errors.h"
#include "core/message_pump.h"
#include "core/parallel_work.h"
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

// The end of a parse: the caption when a star was kept, else the advice.
bool showParseOutcome(CatalogueStars& catalogue, Ui& ui) {
  catalogue.catalogStars.shrink_to_fit();
  if (catalogue.lastCatalogIndex >= 0) {
    ui.setText(Control::nomadBtn, "Turn NOMAD Adj OFF");
    return true;
  }
  showNoUsefulStars(ui);
  return false;
}

// The stars of the candidate rows, index firstCandidateLine to the
// second-to-last of `lineCount`, as `nextLine` hands the lines over in order;
// then the caption or the advice. The part of parse_NOMAD after its checks.
template <class NextLine>
bool acceptStars(CatalogueStars& catalogue, Ui& ui, const CatalogueWindows& windows, size_t lineCount,
                 NextLine nextLine) {
  startStars(catalogue, windows, PhotometryCatalogue::nomad);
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
  return showParseOutcome(catalogue, ui);
}

// The stars of a run of the answer's lines.
struct RowRun {
  std::vector<CatalogStar> stars;  // the stars of the rows that pass, in order
  std::vector<uint32_t> lines;     // the index within the run of each one's line
  uint32_t lineCount = 0;          // a run starts fewer lines than it has bytes
};

// The stars of the lines of `text`, whole lines as TextLineFile reads them,
// into `run`. Reads nothing else and writes only the run, so that runs can
// be read side by side.
void readRowRun(std::string_view text, const CatalogueWindows& windows, std::vector<std::string_view>& fields,
                RowRun& run) {
  size_t start = 0;
  while (start < text.size()) {
    size_t stop = start;
    while (stop < text.size() && text[stop] != '\r' && text[stop] != '\n') ++stop;
    if (std::optional<CatalogStar> star = starOfRow(text.substr(start, stop - start), windows, fields)) {
      run.stars.push_back(*star);
      run.lines.push_back(run.lineCount);
    }
    ++run.lineCount;
    if (stop == text.size()) break;
    start = stop + 1;
    if (text[stop] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
}

// The bytes of the answer whose lines one task reads: the text a thread
// holds at a time, and enough that a small answer keeps to few threads.
constexpr uint64_t runBytes = 128u << 10;

// parse_NOMAD on the answer file itself, read in runs of lines on all
// cores, the stars joined in line order: a flood of lines costs time, not
// memory.
bool parseAnswerFile(CatalogueStars& catalogue, Results& results, Ui& ui, const TextLineFile& answer) {
  try {
    std::optional<CatalogueWindows> windows = readSettings(catalogue, results, ui);
    if (!windows) return false;
    startStars(catalogue, *windows, PhotometryCatalogue::nomad);
    MessagePump pump(ui);
    const size_t runCount = static_cast<size_t>(answer.size() / runBytes) + 1;
    // At most eight threads: more gain little on a large answer (the reads
    // from the page cache share the memory's bandwidth) and each adds its
    // buffers to the memory the parse holds.
    const unsigned threads = std::min(usableCores(), 8u);
    struct Scratch {
      std::string text;
      std::vector<std::string_view> fields;
    };
    std::vector<Scratch> scratch(threads);
    // Room for a run and the end of its last line: the text is not grown
    // by doubling when that line runs on.
    for (Scratch& own : scratch) own.text.reserve(runBytes + (16u << 10));
    // A few runs a thread at a time, joined before the next: what is held
    // is the runs at hand and the stars kept, not the answer's stars twice.
    const size_t batch = 2 * static_cast<size_t>(threads);
    std::vector<RowRun> runs(std::min(batch, runCount));
    size_t nextLine = 0;      // the answer's line index of the next run's first line
    size_t lastStarLine = 0;  // the line of the last star kept
    for (size_t first = 0; first < runCount; first += batch) {
      const size_t count = std::min(batch, runCount - first);
      for (size_t k = 0; k < count; ++k) {
        runs[k].stars.clear();
        runs[k].lines.clear();
        runs[k].lineCount = 0;
      }
      forEachInParallel(
          count, threads,
          [&](size_t k, unsigned worker) {
            Scratch& own = scratch[worker];
            answer.linesStartingIn((first + k) * runBytes, (first + k + 1) * runBytes, own.text);
            readRowRun(own.text, *windows, own.fields, runs[k]);
          },
          [&](size_t) { pump.tick(4096); });
      for (size_t k = 0; k < count; ++k) {
        const RowRun& run = runs[k];
        for (size_t s = 0; s < run.stars.size(); ++s) {
          const size_t line = nextLine + run.lines[s];
          if (line < firstCandidateLine) continue;
          catalogue.catalogStars.push_back(run.stars[s]);
          ++catalogue.lastCatalogIndex;
          lastStarLine = line;
        }
        nextLine += run.lineCount;
      }
    }
    // The rows end at the second-to-last line: the last line is the footer.
    if (!catalogue.catalogStars.empty() && lastStarLine + 1 == nextLine) {
      catalogue.catalogStars.pop_back();
      --catalogue.lastCatalogIndex;
    }
    return showParseOutcome(catalogue, ui);
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function parse_NOMAD.");
    return false;
  }
}

// Whether the answer holds at least `count` lines, read from its start.
bool holdsLines(TextLineFile& answer, size_t count) {
  std::string line;
  size_t seen = 0;
  while (seen < count && answer.nextLine(line)) ++seen;
  return seen == count;
}

}  // namespace

// The answer is never held whole: its first lines are read to see that the
// field is covered (it holds enough of them), then its lines in runs.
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
    if (!holdsLines(answer, minimumAnswerLines)) {
      ui.showMessage("The FOV is not covered by\nNOMAD database.\n");
      return false;
    }
    return parseAnswerFile(catalogue, results, ui, answer);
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
