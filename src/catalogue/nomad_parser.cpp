#include "catalogue/nomad_parser.h"

#include <cmath>
#include <filesystem>
#include <optional>

#include "core/common_messages.h"
#include "core/errors.h"
#include "core/message_pump.h"
#include "core/number_text.h"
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

// A double as a 32-bit float; nothing for a value beyond the float range,
// which no magnitude, position or setting can be (and which would travel on
// as an infinity into the star positions).
std::optional<float> toFloat32(double value) {
  if (!(std::fabs(value) <= std::numeric_limits<float>::max())) return std::nullopt;
  return static_cast<float>(value);
}

// The text of an edit field without its leading blanks, or nothing when
// what remains is empty or ends (or starts) with a blank or control
// character: a typed number may not carry trailing blanks.
std::optional<std::string_view> typedNumberText(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size() && text[begin] == ' ') ++begin;
  text.remove_prefix(begin);
  if (text.empty()) return std::nullopt;
  if (static_cast<unsigned char>(text.front()) <= ' ' || static_cast<unsigned char>(text.back()) <= ' ')
    return std::nullopt;
  return text;
}

std::optional<float> typedNumber(const Ui& ui, Control field) {
  std::string text = ui.text(field);
  std::optional<std::string_view> body = typedNumberText(text);
  if (!body) return std::nullopt;
  std::optional<double> value = parseDecimal(*body);
  if (!value) return std::nullopt;
  return toFloat32(*value);
}

std::optional<int32_t> typedWholeNumber(const Ui& ui, Control field) {
  std::string text = ui.text(field);
  std::optional<std::string_view> body = typedNumberText(text);
  if (!body) return std::nullopt;
  return parseInteger(*body);
}

std::optional<float> catalogueNumber(std::string_view field) {
  std::optional<double> value = parseDecimal(trimBlanks(field));
  if (!value) return std::nullopt;
  return toFloat32(*value);
}

// The filter settings of a parse, converted and checked.
struct Windows {
  float bvMin = 0, bvMax = 0, vrMin = 0, vrMax = 0;
  float minMag = 0, maxMag = 0;
};

// Converts and checks the typed settings in their fixed order. Shows the
// first failure and gives nothing.
std::optional<Windows> readSettings(CalibrationState& state, Ui& ui) {
  Windows w;
  auto number = [&](Control field, float& into, const char* message) {
    std::optional<float> value = typedNumber(ui, field);
    if (!value) {
      ui.showMessage(message);
      return false;
    }
    into = *value;
    return true;
  };
  if (!number(Control::bvMin, w.bvMin, "Min b-v is not a number")) return std::nullopt;
  if (!number(Control::bvMax, w.bvMax, "Max b-v is not a number")) return std::nullopt;
  if (!number(Control::vrMin, w.vrMin, "Min v-r is not a number.")) return std::nullopt;
  if (!number(Control::vrMax, w.vrMax, "Max v-r is not a number.")) return std::nullopt;
  if (!number(Control::edMaxMag, w.maxMag, "Max magnitude is not a number.")) return std::nullopt;
  if (!number(Control::edMinMag, w.minMag, "Min magnitude is not a number.")) return std::nullopt;

  std::optional<int32_t> minFlux = typedWholeNumber(ui, Control::minStar);
  if (!minFlux) {
    ui.showMessage("Min Star Value is not a number.");
    return std::nullopt;
  }
  state.catalogue.minStarValue = *minFlux;
  if (*minFlux < 0) {
    ui.showMessage("Invalid value for Min Star Value.");
    return std::nullopt;
  }

  if (!number(Control::grnConstant, state.results.greenNomadFactor,
              "The green NOMAD constant is not a number."))
    return std::nullopt;
  if (state.results.greenNomadFactor < 0.85f || state.results.greenNomadFactor > 1.00f) {
    ui.showMessage("The green NOMAD constant is out of range.\nEnter a number from 0.85 to 1.00.");
    return std::nullopt;
  }
  if (!number(Control::blueConstant, state.results.blueNomadFactor,
              "The blue NOMAD constant is not a number."))
    return std::nullopt;
  if (state.results.blueNomadFactor < 0.80f || state.results.blueNomadFactor > 1.00f) {
    ui.showMessage("The blue NOMAD constant is out of range.\nEnter a number from 0.80 to 1.00.");
    return std::nullopt;
  }
  return w;
}

bool inWindow(float value, float low, float high) { return low <= value && value <= high; }

// The star of one candidate row, or nothing when the row does not pass.
std::optional<CatalogStar> starOfRow(std::string_view row, const Windows& w,
                                     std::vector<std::string_view>& fields) {
  splitTabFields(row, fields, fieldsNeeded);
  if (fields.size() < fieldsNeeded) return std::nullopt;
  std::optional<float> b = catalogueNumber(fields[bField]);
  if (!b || !inWindow(*b, w.minMag, w.maxMag)) return std::nullopt;
  std::optional<float> v = catalogueNumber(fields[vField]);
  if (!v || !inWindow(*v, w.minMag, w.maxMag)) return std::nullopt;
  std::optional<float> r = catalogueNumber(fields[rField]);
  if (!r || !inWindow(*r, w.minMag, w.maxMag)) return std::nullopt;
  std::optional<float> ra = catalogueNumber(fields[raField]);
  if (!ra) return std::nullopt;
  std::optional<float> dec = catalogueNumber(fields[decField]);
  if (!dec) return std::nullopt;
  float bv = *b - *v;
  float vr = *v - *r;
  if (!inWindow(bv, w.bvMin, w.bvMax) || !inWindow(vr, w.vrMin, w.vrMax)) return std::nullopt;
  CatalogStar star;
  star.bMag = *b;
  star.vMag = *v;
  star.bvIndex = bv;
  star.rMag = *r;
  star.ra = *ra;
  star.dec = *dec;
  return star;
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
bool acceptStars(CalibrationState& state, Ui& ui, const Windows& windows, size_t lineCount,
                 NextLine nextLine) {
  state.catalogue.lastCatalogIndex = -1;
  state.catalogue.catalogStars.clear();
  state.catalogue.colourWindow = {windows.bvMin, windows.bvMax, windows.vrMin, windows.vrMax};
  MessagePump pump(ui);
  std::vector<std::string_view> fields;
  fields.reserve(fieldsNeeded);
  for (size_t i = 0; i + 1 < lineCount; ++i) {
    std::string_view row = nextLine(i);
    if (i < firstCandidateLine) continue;
    pump.tick();
    std::optional<CatalogStar> star = starOfRow(row, windows, fields);
    if (!star) continue;
    state.catalogue.catalogStars.push_back(*star);
    ++state.catalogue.lastCatalogIndex;
  }
  state.catalogue.catalogStars.shrink_to_fit();

  if (state.catalogue.lastCatalogIndex >= 0) {
    ui.setText(Control::nomadBtn, "Turn NOMAD Adj OFF");
    return true;
  }
  showNoUsefulStars(ui);
  return false;
}

// parse_NOMAD on the answer file itself, read line by line: a flood of
// lines costs time, not memory.
bool parseAnswerFile(CalibrationState& state, Ui& ui, TextLineFile& answer, size_t lineCount) {
  try {
    std::optional<Windows> windows = readSettings(state, ui);
    if (!windows) return false;
    std::string line;
    return acceptStars(state, ui, *windows, lineCount, [&](size_t) -> std::string_view {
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
bool loadAladinData(CalibrationState& state, Ui& ui) {
  try {
    releaseUnkeptImageData(state, ui);
    std::filesystem::path file = programFile(state, "vizier.tsv");
    if (!std::filesystem::exists(file)) {
      ui.showMessage("Data file not found.\nSelecting a different server may help.");
      return false;
    }
    state.scratch.workList.clear();
    TextLineFile answer(file);
    size_t lineCount = answer.countLines();
    if (lineCount < minimumAnswerLines) {
      ui.showMessage("The FOV is not covered by\nNOMAD database.\n");
      return false;
    }
    return parseAnswerFile(state, ui, answer, lineCount);
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function loadAladinData.");
    return false;
  }
}

bool checkTypedSettings(CalibrationState& state, Ui& ui) {
  // The values the settings take are the parse's to set: a check before
  // the parse leaves them as they were.
  const int32_t minStarValue = state.catalogue.minStarValue;
  const float greenNomadFactor = state.results.greenNomadFactor;
  const float blueNomadFactor = state.results.blueNomadFactor;
  const bool valid = readSettings(state, ui).has_value();
  state.catalogue.minStarValue = minStarValue;
  state.results.greenNomadFactor = greenNomadFactor;
  state.results.blueNomadFactor = blueNomadFactor;
  return valid;
}

bool parse_NOMAD(CalibrationState& state, Ui& ui) {
  try {
    std::optional<Windows> windows = readSettings(state, ui);
    if (!windows) return false;
    const std::vector<std::string>& lines = state.scratch.workList;
    return acceptStars(state, ui, *windows, lines.size(),
                       [&](size_t i) -> std::string_view { return lines[i]; });
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function parse_NOMAD.");
    return false;
  }
}

}  // namespace vellumar
