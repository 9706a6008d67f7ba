#include "cli/window_report.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/control_defaults.h"
#include "core/number_text.h"
#include "run/catalogue_choice.h"

namespace vellumar::cli {

namespace {

// The state members a user would ask for, as name and printed value.
std::vector<std::pair<std::string, std::string>> stateMembers(const CalibrationState& s) {
  auto num = [](double v) { return std::string(trimBlanks(formatFixed(v, 0, 6))); };
  const char* methods[] = {"none", "classic", "sextractor", "relaxed"};
  std::string method = (s.settings.calibrationMethod >= 0 && s.settings.calibrationMethod <= 3)
                           ? methods[s.settings.calibrationMethod]
                           : std::to_string(s.settings.calibrationMethod);
  return {
      {"calibrationMethod", std::to_string(s.settings.calibrationMethod)},
      {"method", method},
      {"serverLoc", std::to_string(s.settings.serverLoc)},
      {"serverIndex", std::to_string(s.catalogue.serverIndex)},
      {"GridSize", std::to_string(s.settings.GridSize)},
      {"ApertureSize", std::to_string(s.settings.ApertureSize)},
      {"PhotometricMethod", std::to_string(s.settings.PhotometricMethod)},
      {"redFactor", num(s.results.colorFactors[redIndex])},
      {"greenFactor", num(s.results.colorFactors[greenIndex])},
      {"blueFactor", num(s.results.colorFactors[blueIndex])},
      {"greenStdDev", num(s.results.stdDevs[greenIndex])},
      {"blueStdDev", num(s.results.stdDevs[blueIndex])},
      {"starsUsedCount", std::to_string(s.results.starsUsedCount)},
      {"greenNomadFactor", num(s.results.greenNomadFactor)},
      {"blueNomadFactor", num(s.results.blueNomadFactor)},
      {"vizierPosition", s.plate.vizierPosition},
      {"deadZoneWidth", std::to_string(s.plate.deadZoneWidth)},
      {"fileType", std::to_string(s.images.fileType)},
      {"catalogStars", std::to_string(s.catalogue.catalogStars.size())},
      {"dataFileName", s.catalogue.dataFileName},
      {"lastDownloadKey", s.reuse.lastDownloadKey},
  };
}

// The members, with the catalogue chosen while Gaia is in play (gaiaInPlay):
// with NOMAD alone the report is what it always was.
std::vector<std::pair<std::string, std::string>> reportedMembers(const CalibrationState& s) {
  std::vector<std::pair<std::string, std::string>> members = stateMembers(s);
  if (gaiaInPlay(s.settings, s.catalogue))
    members.push_back({"catalogue", catalogueSettingText(s.settings.catalogue)});
  return members;
}

bool isNumber(const std::string& name) {
  return name != "method" && name != "vizierPosition" && name != "dataFileName" &&
         name != "lastDownloadKey" && name != "catalogue";
}

// A number as JSON has it: a value that is no number (a factor computed
// from nothing, NAN or INF in the text report) is null.
std::string jsonNumberText(const std::string& value) {
  return value == "NAN" || value == "INF" || value == "-INF" ? "null" : value;
}

std::vector<std::vector<std::string>> starTable(const HeadlessUi& ui) {
  std::vector<std::vector<std::string>> rows;
  int columns = ui.columnCount(Control::StringGrid1);
  for (int r = 0; r < ui.rowCount(Control::StringGrid1); ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < columns; ++c) row.push_back(ui.cell(Control::StringGrid1, c, r));
    rows.push_back(std::move(row));
  }
  return rows;
}

// Continuation lines of a multi-line text are indented under the first.
std::string indented(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\n') out += "    ";
  }
  return out;
}

// The controls of plate solving here: the File menu's two items, the fit
// check's count, the solve's dialog and panel. A report lists them only
// when they show something else than the window first shows (a solve made
// or asked for, a fit check that warned), so that the report of a run that
// uses none of them stays as it always was.
bool listedOnlyWhenChanged(Control c) {
  switch (c) {
    case Control::SolvePlate1:
    case Control::SavePlateSolution1:
    case Control::fitCheck:
    case Control::solveDialog:
    case Control::solveHeaderHints:
    case Control::solveNear:
    case Control::solveScale:
    case Control::solveIndex:
    case Control::solveTime:
    case Control::solvePanel:
    case Control::solveHints:
    case Control::solveStages:
    case Control::solveCancel:
      return true;
    default:
      return false;
  }
}

// The controls a report lists, in control order: every one but the grids
// (the table has its own part), the Catalogue menu's own only while Gaia is
// in play, and the plate solving's only when they show something else than
// at the start.
std::vector<Control> reportedControls(const CalibrationState& s, const HeadlessUi& ui) {
  std::vector<Control> listed;
  const bool catalogue = gaiaInPlay(s.settings, s.catalogue);
  for (int i = 0; i < controlCount; ++i) {
    const Control c = static_cast<Control>(i);
    if (c == Control::StringGrid1 || c == Control::StringGrid2) continue;
    if (isCatalogueControl(c) && !catalogue) continue;
    if (listedOnlyWhenChanged(c)) {
      const ControlDefault start = controlDefault(c);
      if (ui.text(c) == start.text && ui.checked(c) == start.checked && ui.enabled(c) == start.enabled)
        continue;
    }
    listed.push_back(c);
  }
  return listed;
}

}  // namespace

namespace {

// The length of the well-formed UTF-8 sequence that starts at `at`, or 0
// when the byte there starts none: a stray continuation byte, an overlong
// form, a surrogate, a code point beyond U+10FFFF or a cut sequence.
size_t utf8SequenceLength(const std::string& text, size_t at) {
  // Past the end this gives 0, which is no continuation byte, so a sequence cut off by the end of
  // the text fails without a separate length test.
  auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
  auto continuation = [&](size_t i, unsigned low = 0x80, unsigned high = 0xBF) {
    return byte(i) >= low && byte(i) <= high;
  };
  unsigned lead = byte(at);
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could only begin overlong forms of characters below 0x80, so two-byte leads
  // start at 0xC2.
  if (lead >= 0xC2 && lead <= 0xDF) return continuation(at + 1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    // After 0xE0, a second byte under 0xA0 would encode something below U+0800, which fits in two
    // bytes; after 0xED, one above 0x9F would land in the surrogates from U+D800.
    unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
    unsigned high = lead == 0xED ? 0x9F : 0xBF;
    return continuation(at + 1, low, high) && continuation(at + 2) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    // The same narrowing for four bytes: 0xF0 0x90 begins at U+10000, and 0xF4 0x8F ends at
    // U+10FFFF.
    unsigned low = lead == 0xF0 ? 0x90 : 0x80;
    unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
    return continuation(at + 1, low, high) && continuation(at + 2) && continuation(at + 3) ? 4 : 0;
  }
  return 0;
}

void appendUnicodeEscape(std::string& out, unsigned char c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
  out += buffer;
}

}  // namespace

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = utf8SequenceLength(text, i);
    if (length == 0) {
      // A byte that is no part of UTF-8 text (a Latin-1 file name, say)
      // stands as the character of its value, so the output stays valid
      // UTF-8 and the byte can still be told.
      appendUnicodeEscape(out, c);
      ++i;
      continue;
    }
    if (length > 1) {
      out.append(text, i, length);
      i += length;
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20)
          appendUnicodeEscape(out, c);
        else
          out += static_cast<char>(c);
    }
    ++i;
  }
  return out + "\"";
}

void printTextReport(std::ostream& out, const CalibrationState& state, const HeadlessUi& ui) {
  for (const HeadlessUi::Event& e : ui.events()) {
    if (e.kind == HeadlessUi::Event::Kind::message) {
      out << "message: " << indented(e.text) << "\n";
    } else {
      out << "question: " << indented(e.text) << " -> " << (e.answer ? "yes" : "no") << "\n";
    }
  }
  out << "\n[controls]\n";
  for (Control c : reportedControls(state, ui)) {
    out << controlName(c) << ": \"" << indented(ui.text(c)) << "\"" << (ui.checked(c) ? " checked" : "")
        << (ui.enabled(c) ? "" : " disabled") << "\n";
  }
  out << "\n[state]\n";
  for (const auto& [name, value] : reportedMembers(state)) out << name << ": " << value << "\n";
  out << "\n[table]\n";
  for (const auto& row : starTable(ui)) {
    for (size_t c = 0; c < row.size(); ++c) out << (c ? " | " : "") << row[c];
    out << "\n";
  }
}

void printJsonReport(std::ostream& out, const CalibrationState& state, const HeadlessUi& ui) {
  out << "{\n  \"messages\": [";
  bool first = true;
  for (const std::string& m : ui.messages()) {
    out << (first ? "" : ", ") << jsonString(m);
    first = false;
  }
  out << "],\n  \"questions\": [";
  first = true;
  for (const HeadlessUi::Event& e : ui.events()) {
    if (e.kind != HeadlessUi::Event::Kind::question) continue;
    out << (first ? "" : ", ") << "{\"text\": " << jsonString(e.text)
        << ", \"answer\": " << (e.answer ? "true" : "false") << "}";
    first = false;
  }
  out << "],\n  \"controls\": {";
  first = true;
  for (Control c : reportedControls(state, ui)) {
    out << (first ? "\n" : ",\n") << "    " << jsonString(std::string(controlName(c)))
        << ": {\"text\": " << jsonString(ui.text(c))
        << ", \"checked\": " << (ui.checked(c) ? "true" : "false")
        << ", \"enabled\": " << (ui.enabled(c) ? "true" : "false") << "}";
    first = false;
  }
  out << "\n  },\n  \"state\": {";
  first = true;
  for (const auto& [name, value] : reportedMembers(state)) {
    out << (first ? "\n" : ",\n") << "    " << jsonString(name) << ": "
        << (isNumber(name) ? jsonNumberText(value) : jsonString(value));
    first = false;
  }
  out << "\n  },\n  \"table\": [";
  first = true;
  for (const auto& row : starTable(ui)) {
    out << (first ? "\n" : ",\n") << "    [";
    for (size_t c = 0; c < row.size(); ++c) out << (c ? ", " : "") << jsonString(row[c]);
    out << "]";
    first = false;
  }
  out << "\n  ]\n}\n";
}

}  // namespace vellumar::cli
