// File -> Save Calibrated Images and Save Star Table through vellumar-cli on
// generated fields: the planes are the channels times the factors shown with
// the skies brought together, the header keeps a plate solution that fits
// the planes, the user's files are never touched, and every failure leaves
// the folder as it was.
#include <gtest/gtest.h>

#include <fitsio.h>
#include <sys/stat.h>
#include <wcslib/wcs.h>
#include <wcslib/wcshdr.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "cli/cli_harness.h"
#include "core/number_text.h"
#include "support/scratch_folder.h"

namespace vellumar::testing {
namespace {

using synthetic::FieldOptions;

// A FITS file read with cfitsio: its header cards and its planes in the
// file's units.
struct ReadFits {
  int bitpix = 0;
  std::vector<long> axes;
  std::vector<std::string> cards;
  std::vector<std::vector<double>> planes;

  explicit ReadFits(const std::filesystem::path& path) {
    fitsfile* f = nullptr;
    int status = 0;
    fits_open_diskfile(&f, path.c_str(), READONLY, &status);
    int count = 0;
    fits_get_hdrspace(f, &count, nullptr, &status);
    for (int i = 1; i <= count; ++i) {
      char text[FLEN_CARD];
      fits_read_record(f, i, text, &status);
      cards.push_back(text);
    }
    int naxis = 0;
    long n[3] = {1, 1, 1};
    fits_get_img_param(f, 3, &bitpix, &naxis, n, &status);
    axes.assign(n, n + naxis);
    for (long k = 1; k <= (naxis == 3 ? n[2] : 1); ++k) {
      std::vector<double> values(static_cast<size_t>(n[0] * n[1]));
      long first[3] = {1, 1, k};
      fits_read_pix(f, TDOUBLE, first, static_cast<LONGLONG>(values.size()), nullptr, values.data(), nullptr, &status);
      planes.push_back(std::move(values));
    }
    fits_close_file(f, &status);
    if (status) ADD_FAILURE() << "cfitsio cannot read " << path << ": status " << status;
  }
  std::vector<std::string> history() const {
    std::vector<std::string> lines;
    for (const std::string& c : cards)
      if (c.rfind("HISTORY ", 0) == 0) lines.push_back(c.substr(8));
    return lines;
  }
  std::optional<std::string> value(const std::string& keyword) const {
    for (const std::string& c : cards)
      if (c.size() > 10 && c.substr(0, 8) == (keyword + std::string(8 - keyword.size(), ' ')) && c[8] == '=') {
        std::string v = c.substr(10);
        v.erase(0, v.find_first_not_of(' '));
        if (!v.empty() && v[0] == '\'') {
          size_t close = 1;
          while ((close = v.find('\'', close)) != std::string::npos && close + 1 < v.size() && v[close + 1] == '\'')
            close += 2;
          return v.substr(0, close + 1);
        }
        return v.substr(0, v.find_first_of(" /"));
      }
    return std::nullopt;
  }
};

// The FITS pixel position (first pixel 1) of a sky position under the
// plate solution of the cards, by wcslib.
std::pair<double, double> pixelOf(const std::vector<std::string>& cards, double ra, double dec) {
  std::string header;
  for (const std::string& c : cards) header += (c + std::string(80, ' ')).substr(0, 80);
  int rejected = 0, count = 0;
  wcsprm* wcs = nullptr;
  wcspih(header.data(), static_cast<int>(cards.size()), WCSHDR_all, 0, &rejected, &count, &wcs);
  EXPECT_GE(count, 1) << "no plate solution in the header";
  if (count < 1) return {NAN, NAN};
  wcsset(wcs);
  double world[2] = {ra, dec}, phi, theta, intermediate[2], pixel[2];
  int status = 0;
  wcss2p(wcs, 1, 2, world, &phi, &theta, intermediate, pixel, &status);
  wcsvfree(&count, &wcs);
  return {pixel[0], pixel[1]};
}

// Slope of the least-squares line of `y` against `x`.
double slope(const std::vector<double>& x, const std::vector<double>& y) {
  double mx = 0, my = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    mx += x[i];
    my += y[i];
  }
  mx /= x.size();
  my /= y.size();
  double sxy = 0, sxx = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    sxy += (x[i] - mx) * (y[i] - my);
    sxx += (x[i] - mx) * (x[i] - mx);
  }
  return sxy / sxx;
}

double median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// A checksum of the file's bytes (FNV-1a).
uint64_t checksum(const std::filesystem::path& path) {
  uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : readFile(path)) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

std::map<std::string, uint64_t> checksums(const std::filesystem::path& folder) {
  std::map<std::string, uint64_t> sums;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    sums[entry.path().filename().string()] = checksum(entry.path());
  return sums;
}

double shownFactor(const CliResult& run, const char* label) {
  std::optional<std::string> text = jsonControlText(run.output, label);
  EXPECT_TRUE(text && !text->empty()) << label;
  return text ? std::stod(*text) : NAN;
}

const char* const calibratedNames[] = {"field_red_calibrated_rgb.fits", "field_red_calibrated_red.fits",
                                       "field_red_calibrated_green.fits", "field_red_calibrated_blue.fits"};

struct PlaneCase {
  const char* name;
  FieldOptions options;
  std::vector<std::string> before, chosen, after;
  // The last HISTORY line: where the plate solution came from.
  std::string solutionNote = "Plate solution from field_wcs.fit";
  // The header-only solution chosen in the WCS field after the images.
  bool headerOnlyWcs = false;
};

FieldOptions unsolvedMirrored() {
  FieldOptions options;
  options.mirrorRgb = true;
  options.plateSolveColours = false;
  return options;
}

// Colour images without a plate solution of their own, and a header-only
// one beside them, with or without the image size.
FieldOptions unsolvedWithHeaderOnly(synthetic::HeaderOnlySolution form) {
  FieldOptions options;
  options.plateSolveColours = false;
  options.headerOnly = form;
  return options;
}

class CalibratedImages : public ::testing::TestWithParam<PlaneCase> {};

TEST_P(CalibratedImages, ArePlanesOfTheShownFactorsWithOneSkyAndAFittingPlateSolution) {
  const PlaneCase& c = GetParam();
  Scene scene(c.options);
  ScratchFolder out;
  std::map<std::string, uint64_t> before = checksums(scene.images.path());
  std::vector<std::string> after = c.after;
  after.insert(after.end(), {"--save-calibrated", out.path().string()});
  std::vector<std::string> chosen = c.chosen;
  if (c.headerOnlyWcs) chosen.insert(chosen.end(), {"--wcs", scene.field.solution.string()});
  CliResult run = scene.calibrate(c.before, after, chosen);
  ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
  EXPECT_EQ(checksums(scene.images.path()), before) << "the user's files are never written";
  ASSERT_EQ(jsonMessages(run.output).back().rfind("The calibrated images are saved in \"" + out.path().string(), 0),
            0u);

  const double factors[] = {shownFactor(run, "rFact"), shownFactor(run, "gFact"), shownFactor(run, "bFact")};
  const std::filesystem::path inputs[] = {scene.field.red, scene.field.green, scene.field.blue};
  ReadFits rgb(out.file(calibratedNames[0]));
  ASSERT_EQ(rgb.axes, (std::vector<long>{1600, 1200, 3}));
  EXPECT_EQ(rgb.bitpix, -32);
  std::vector<double> skies;
  for (int k = 0; k < 3; ++k) {
    ReadFits channel(inputs[k]);
    ReadFits mono(out.file(calibratedNames[k + 1]));
    EXPECT_EQ(mono.planes[0], rgb.planes[k]);
    EXPECT_NEAR(slope(channel.planes[0], rgb.planes[k]), factors[k], 0.01 * factors[k]) << "plane " << k;
    skies.push_back(median(rgb.planes[k]));
    const char* filters[] = {"'Red     '", "'Green   '", "'Blue    '"};
    EXPECT_EQ(mono.value("FILTER"), filters[k]);
  }
  EXPECT_LE(*std::max_element(skies.begin(), skies.end()) - *std::min_element(skies.begin(), skies.end()), 2.0);

  // astropy, an independent reader, finds nothing to object to in any file
  // (a warning, such as one of a short file, counts as an objection).
  ScratchFolder script;
  writeFile(script.file("verify.py"),
            "import sys, warnings\n"
            "from astropy.io import fits\n"
            "from astropy.utils.exceptions import AstropyWarning\n"
            "warnings.simplefilter('error', AstropyWarning)\n"
            "for f in sys.argv[1:]:\n"
            "    with fits.open(f) as h:\n"
            "        h.verify('exception')\n"
            "        h[0].data.sum()\n");
  std::string verify = "/usr/bin/python3 " + script.file("verify.py").string();
  for (const char* name : calibratedNames) verify += " " + out.file(name).string();
  EXPECT_EQ(std::system(verify.c_str()), 0);

  // The plate solution puts the stars where the planes hold them.
  for (const synthetic::SyntheticStar& star : scene.field.stars) {
    if (star.kind != synthetic::StarKind::Solar) continue;
    auto [x, y] = pixelOf(rgb.cards, star.ra, star.dec);
    EXPECT_NEAR(x, star.rgbX + 1, 0.01);
    EXPECT_NEAR(y, star.rgbY + 1, 0.01);
  }
  std::vector<std::string> history = rgb.history();
  ASSERT_GE(history.size(), 9u);
  EXPECT_EQ(history[0].substr(0, 33), "Colour-calibrated by Vellumar 1.0");
  EXPECT_EQ(history[1].substr(0, 8 + jsonControlText(run.output, "Label33")->size()),
            "Method: " + *jsonControlText(run.output, "Label33"));
  std::string factorLine = "Factors in force: red " + *jsonControlText(run.output, "rFact") + ", green " +
                           *jsonControlText(run.output, "gFact") + ", blue " + *jsonControlText(run.output, "bFact");
  EXPECT_EQ(history[2].substr(0, factorLine.size()), factorLine);
  std::string stars = "Stars used: " + *jsonStateValue(run.output, "starsUsedCount");
  EXPECT_EQ(history[3].substr(0, stars.size()), stars);
  EXPECT_EQ(history[4], "Catalogue: NOMAD");
  EXPECT_EQ(history[5].rfind("NOMAD constants: green 0.93, blue 0.88", 0), 0u);
  // The plate solution's line comes last but for the set's identifier.
  EXPECT_EQ(history.back().rfind("Set ", 0), 0u);
  std::string note = history[history.size() - 2];
  note.erase(note.find_last_not_of(' ') + 1);
  EXPECT_EQ(note, c.solutionNote);
}

INSTANTIATE_TEST_SUITE_P(
    Results, CalibratedImages,
    ::testing::Values(PlaneCase{"classic", FieldOptions{}, {}, {}, {}},
                      PlaneCase{"nomad_switched_off", FieldOptions{}, {}, {}, {"--nomad"}},
                      PlaneCase{"green_reference", FieldOptions{}, {}, {}, {"--reference", "green"}},
                      PlaneCase{"star_centers_flipped_solution_from_the_wcs_image", unsolvedMirrored(),
                                {"--photometry", "centers"}, {"--check", "flipForPixInsight=on"}, {},
                                "Plate solution from field_wcs.fit, rows mirrored as the colour data are"},
                      // A header-only solution is for the size it names, or
                      // for the red image's when it names none.
                      PlaneCase{"header_only_solution_with_its_size",
                                unsolvedWithHeaderOnly(synthetic::HeaderOnlySolution::WithSize), {}, {}, {},
                                "Plate solution from field_solution.wcs", true},
                      PlaneCase{"header_only_solution_of_the_red_images_size",
                                unsolvedWithHeaderOnly(synthetic::HeaderOnlySolution::WithoutSize), {}, {}, {},
                                "Plate solution from field_solution.wcs", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CalibratedImagesAgain, ASecondSaveAsksAndOnlyAYesReplaces) {
  Scene scene(FieldOptions{});
  ScratchFolder out;
  ASSERT_EQ(scene.calibrate({}, {"--save-calibrated", out.path().string()}).exitStatus, 0);
  std::map<std::string, uint64_t> first = checksums(out.path());
  ASSERT_EQ(first.size(), 4u);

  CliResult no = scene.calibrate({}, {"--nomad", "--answer", "no", "--save-calibrated", out.path().string()});
  std::vector<std::string> questions = jsonQuestions(no.output);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], "These files exist already in \"" + out.path().string() +
                              "\":\nfield_red_calibrated_rgb.fits\nfield_red_calibrated_red.fits\n"
                              "field_red_calibrated_green.fits\nfield_red_calibrated_blue.fits\n\nReplace them?");
  EXPECT_EQ(checksums(out.path()), first);

  CliResult yes = scene.calibrate({}, {"--nomad", "--answer", "yes", "--save-calibrated", out.path().string()});
  EXPECT_EQ(jsonQuestions(yes.output).size(), 1u);
  std::map<std::string, uint64_t> replaced = checksums(out.path());
  ASSERT_EQ(replaced.size(), 4u) << "no temporary file is left";
  for (const auto& [name, sum] : first) EXPECT_NE(replaced[name], sum) << name << ": its history changes";
  ReadFits green(out.file("field_red_calibrated_green.fits"));
  EXPECT_NEAR(slope(ReadFits(scene.field.green).planes[0], green.planes[0]), shownFactor(yes, "gFact"), 0.01);
}

TEST(CalibratedImagesAgain, FailuresLeaveTheFolderAsItWas) {
  Scene scene(FieldOptions{});
  ScratchFolder out;

  // Before any calibration the items are disabled: nothing happens.
  CliResult early = runCli({"--folder", scene.program.path().string(), "--save-calibrated", out.path().string(),
                            "--save-table", out.file("stars.csv").string(), "--json"});
  EXPECT_EQ(early.exitStatus, 1) << "the saves asked for did not happen";
  EXPECT_NE(early.errors.find("\"Save Calibrated Images\u2026\" is disabled: the click did nothing."), std::string::npos);
  EXPECT_NE(early.errors.find("\"Save Star Table\u2026\" is disabled: the click did nothing."), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(out.path()));

  // A full disk, simulated by a file-size limit, while the files of an
  // earlier save are in the folder and a yes replaces them.
  ASSERT_EQ(scene.calibrate({}, {"--save-calibrated", out.path().string()}).exitStatus, 0);
  std::map<std::string, uint64_t> saved = checksums(out.path());
  CliResult full =
      scene.calibrate({}, {"--nomad", "--answer", "yes", "--save-calibrated", out.path().string()}, {}, 4l << 20);
  EXPECT_EQ(full.exitStatus, 1) << "a save that did not complete; not killed by the limit's signal";
  std::vector<std::string> messages = jsonMessages(full.output);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back().rfind("Cannot write file \"" + out.file(calibratedNames[0]).string() + "\". ", 0), 0u)
      << messages.back();
  EXPECT_NE(messages.back().find("File too large"), std::string::npos) << messages.back();
  EXPECT_EQ(checksums(out.path()), saved) << "the old files stay whole and no temporary file is left";

  // A folder that cannot be written: its message, and nothing in it.
  ScratchFolder locked;
  ASSERT_EQ(::chmod(locked.path().c_str(), 0555), 0);
  bool root = ::geteuid() == 0;
  // Root writes through permissions; a folder it cannot write is one where
  // no file can be made at all.
  std::filesystem::path target = root ? std::filesystem::path("/proc") : locked.path();
  CliResult refused = scene.calibrate({}, {"--save-calibrated", target.string()});
  messages = jsonMessages(refused.output);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back().rfind("Cannot write file \"" + (target / calibratedNames[0]).string() + "\". ", 0), 0u)
      << messages.back();
  ::chmod(locked.path().c_str(), 0755);
  EXPECT_TRUE(std::filesystem::is_empty(locked.path()));

  // Names that would fall on a chosen image: refused, the image untouched.
  std::filesystem::path clash = scene.images.file(calibratedNames[3]);
  std::filesystem::copy_file(scene.field.blue, clash);
  uint64_t clashSum = checksum(clash);
  CliResult own = runCli({"--folder", scene.program.path().string(), "--red", scene.field.red.string(), "--green",
                          scene.field.green.string(), "--blue", clash.string(), "--wcs", scene.field.wcs.string(),
                          "--calibrate", "--answer", "yes", "--save-calibrated", scene.images.path().string(), "--json"});
  messages = jsonMessages(own.output);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "\"" + clash.string() +
                                 "\" is one of the chosen images. Vellumar never writes over them: choose another "
                                 "folder.");
  EXPECT_EQ(checksum(clash), clashSum);
  EXPECT_FALSE(std::filesystem::exists(scene.images.file(calibratedNames[0])));
}

TEST(CalibratedImagesAgain, AColourImageGivesItsOwnPlanesCalibrated) {
  FieldOptions options;
  options.colourCube = true;
  Scene scene(options);
  ScratchFolder out;
  CliResult run = runCli({"--folder", scene.program.path().string(), "--rgb", scene.field.cube.string(), "--calibrate",
                          "--save-calibrated", out.path().string(), "--json"});
  ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
  ReadFits cube(scene.field.cube);
  ReadFits rgb(out.file(scene.field.cube.stem().string() + "_calibrated_rgb.fits"));
  ASSERT_EQ(rgb.planes.size(), 3u);
  const char* labels[] = {"rFact", "gFact", "bFact"};
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(slope(cube.planes[k], rgb.planes[k]), shownFactor(run, labels[k]), 0.01 * shownFactor(run, labels[k]));
  EXPECT_TRUE(std::filesystem::exists(out.file(scene.field.cube.stem().string() + "_calibrated_blue.fits")));
}

TEST(StarTableFile, ReadsBackWithACsvReaderRowForRow) {
  Scene scene(FieldOptions{});
  ScratchFolder out;
  std::filesystem::path csv = out.file("stars.csv");
  CliResult run = scene.calibrate({}, {"--sort", "3", "--toggle", "2", "--save-table", csv.string()});
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  std::vector<std::vector<std::string>> table = jsonTable(run.output);

  // Python's csv module reads it; each row comes back TAB-joined.
  ScratchFolder capture;
  writeFile(capture.file("read.py"),
            "import csv, sys\n"
            "with open(sys.argv[1], newline='') as f:\n"
            "    for row in csv.reader(f):\n"
            "        print('\\t'.join(row))\n");
  std::string command = "/usr/bin/python3 " + capture.file("read.py").string() + " " + csv.string() + " > " +
                        capture.file("rows.txt").string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(readFile(capture.file("rows.txt")));
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
    if (!line.empty() && line.back() == '\t') fields.push_back("");
    rows.push_back(fields);
  }
  ASSERT_EQ(rows.size(), table.size()) << "a header row and one line per table row";
  EXPECT_EQ(rows[0], (std::vector<std::string>{"use", "red_ratio", "green_ratio", "blue_ratio", "ra", "dec", "b_mag",
                                               "v_mag", "r_mag", "b_v", "v_r", "x", "y", "aperture"}));
  auto trimmed = [](std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  };
  // The generated star nearest a sky position.
  auto starAt = [&](double ra, double dec) {
    const synthetic::SyntheticStar* nearest = nullptr;
    double best = 1e-4;  // degrees
    for (const synthetic::SyntheticStar& star : scene.field.stars) {
      double d = std::hypot((star.ra - ra) * std::cos(dec * M_PI / 180), star.dec - dec);
      if (d < best) {
        best = d;
        nearest = &star;
      }
    }
    return nearest;
  };
  int finer = 0;
  for (size_t r = 1; r < rows.size(); ++r) {
    ASSERT_EQ(rows[r].size(), 14u) << r;
    for (int c : {0, 1}) EXPECT_EQ(rows[r][c], trimmed(table[r][c])) << r << ", " << c;
    // The ratios in full precision: the table's two decimals are theirs
    // rounded.
    for (int c : {2, 3}) {
      EXPECT_EQ(trimBlanks(formatFixed(std::stof(rows[r][c]), 4, 2)), trimmed(table[r][c])) << r << ", " << c;
      finer += rows[r][c].size() > trimmed(table[r][c]).size();
    }
    EXPECT_EQ(rows[r][11], trimmed(table[r][6]));
    EXPECT_EQ(rows[r][12], trimmed(table[r][7]));
    EXPECT_EQ(rows[r][13], trimmed(table[r][8]).substr(0, trimmed(table[r][8]).find_first_of(" x")));
    // The row's catalogue values are its own star's.
    const synthetic::SyntheticStar* star = starAt(std::stod(rows[r][4]), std::stod(rows[r][5]));
    ASSERT_NE(star, nullptr) << rows[r][4];
    EXPECT_NEAR(std::stod(rows[r][6]), star->bMag, 0.0015);
    EXPECT_NEAR(std::stod(rows[r][8]), star->rMag, 0.0015);
    EXPECT_NEAR(std::stod(rows[r][9]), std::stod(table[r][5]), 0.0051);
  }
  EXPECT_EQ(rows[2][0], "No") << "the toggled row";
  EXPECT_GT(finer, static_cast<int>(rows.size())) << "most ratios carry more than two decimals";
}

}  // namespace
}  // namespace vellumar::testing
