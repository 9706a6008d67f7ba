#include "run/star_table_file.h"

#include <charconv>
#include <vector>

#include "catalogue/catalogue_name.h"
#include "core/errors.h"
#include "core/file_replace.h"
#include "core/number_text.h"
#include "run/catalogue_choice.h"
#include "run/replace_question.h"
#include "run/table_stars.h"

namespace vellumar {

namespace {

std::string quoted(const std::filesystem::path& path) { return '"' + path.string() + '"'; }

std::string fixed(double value, int decimals) {
  return std::string(trimBlanks(formatFixed(value, 1, decimals)));
}

// A ratio as the fill measured it: the shortest text that reads back as
// the same 32-bit float.
std::string fullPrecision(float value) {
  char text[32];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, end) : std::string();
}

// The side of the square aperture of a cell such as " 7 x 7" or " 11x11";
// empty for any other text.
std::string apertureSide(const std::string& cell) {
  std::string_view text = trimBlanks(cell);
  size_t x = text.find('x');
  if (x == std::string_view::npos) return "";
  std::optional<int> side = parseInteger(text.substr(0, x));
  return side ? std::to_string(*side) : "";
}

// A field as CSV writes it: quoted when it holds a comma, a quote or a line
// break.
std::string csvField(std::string_view text) {
  std::string_view trimmed = trimBlanks(text);
  if (trimmed.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(trimmed);
  std::string out = "\"";
  for (char c : trimmed) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string starTableCsv(const CatalogueStars& catalogue, const Measurements& measurements,
                         const Results& results, const Ui& ui) {
  const bool sextractor = tableFromSExtractor(ui);
  std::vector<std::string> columns = {"use", "red_ratio", "green_ratio", "blue_ratio", "ra",
                                      "dec", "b_mag",     "v_mag",       "r_mag",      "b_v",
                                      "v_r", "x",         "y",           "aperture"};
  if (sextractor) columns.insert(columns.end(), {"flags_red", "flags_green", "flags_blue"});
  // NOMAD's table is as it always was; another catalogue is named on every row.
  const bool named = !nomadAdjustmentApplies(catalogue);
  const std::string starsCatalogue = photometryCatalogueName(catalogue);
  if (named) columns.push_back("catalogue");
  std::string out;
  auto line = [&](const std::vector<std::string>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i) out += ',';
      out += csvField(fields[i]);
    }
    out += "\n";
  };
  line(columns);

  for (const TableStar& entry : tableStars(catalogue, measurements, ui)) {
    auto cell = [&](int column) { return ui.cell(Control::StringGrid1, column, entry.row); };
    std::vector<std::string> fields = {cell(0), cell(1), cell(2), cell(3)};
    const size_t star = static_cast<size_t>(entry.catalogIndex);
    if (entry.catalogIndex >= 0 && star < results.measuredRatios.size() &&
        results.measuredRatios[star].measured) {
      fields[2] = fullPrecision(results.measuredRatios[star].green);
      fields[3] = fullPrecision(results.measuredRatios[star].blue);
    }
    if (entry.catalogIndex >= 0) {
      const CatalogStar& star = catalogue.catalogStars[static_cast<size_t>(entry.catalogIndex)];
      fields.insert(fields.end(), {fixed(star.ra, 6), fixed(star.dec, 6), fixed(star.bMag, 3),
                                   fixed(star.vMag, 3), fixed(star.rMag, 3), fixed(star.bvIndex, 3),
                                   fixed(static_cast<double>(star.vMag - star.rMag), 3)});
    } else {
      fields.insert(fields.end(), 7, "");
    }
    fields.insert(fields.end(), {cell(6), cell(7), apertureSide(cell(8))});
    if (sextractor)
      for (int c = redIndex; c <= blueIndex; ++c)
        fields.push_back(entry.flags[c] ? std::to_string(*entry.flags[c]) : "");
    if (named) fields.push_back(starsCatalogue);
    line(fields);
  }
  return out;
}

bool saveStarTable(const RunFlags& run, const CatalogueStars& catalogue, const Measurements& measurements,
                   const Results& results, Ui& ui, const std::filesystem::path& file) {
  if (run.runInProgress) return false;
  std::vector<TableStar> rows = tableStars(catalogue, measurements, ui);
  if (rows.empty()) {
    ui.showMessage("The star table holds no stars: calibrate the images first.");
    return false;
  }
  if (!mayReplaceFile(ui, file)) return false;
  try {
    writeFileAfresh(file, starTableCsv(catalogue, measurements, results, ui));
  } catch (const std::exception& e) {
    ui.showMessage(e.what());
    return false;
  }
  ui.showMessage("The star table (" + std::to_string(rows.size()) + " stars) is saved in " + quoted(file) +
                 ".");
  return true;
}

bool askAndSaveStarTable(const RunFlags& run, const ChosenImages& images, const CatalogueStars& catalogue,
                         const Measurements& measurements, const Results& results, Ui& ui) {
  FileDialogRequest request;
  request.title = "Save the star table";
  request.filter = "CSV files (*.csv)";
  request.kind = FileDialogRequest::Kind::save;
  std::string red = std::filesystem::path(images.imageInfo[redIndex].fileName).stem().string();
  request.suggestedName = (red.empty() ? std::string("stars") : red + "_stars") + ".csv";
  std::vector<std::string> chosen = ui.askForFiles(request);
  if (chosen.empty()) return false;
  return saveStarTable(run, catalogue, measurements, results, ui, chosen.front());
}

}  // namespace vellumar
