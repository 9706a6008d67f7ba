// The star table traced back to its stars after the user sorted it, as a
// CSV file and as the star map's marks, and the commands that use a result.
#include <gtest/gtest.h>

#include <sstream>

#include "calibration/star_table_sort.h"
#include "core/calibration_state.h"
#include "core/headless_ui.h"
#include "core/star_table_row.h"
#include "run/result_commands.h"
#include "run/star_table_file.h"
#include "run/table_stars.h"
#include "support/scratch_folder.h"

namespace vellumar::testing {
namespace {

std::vector<std::vector<std::string>> csvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    std::string field;
    while (std::getline(cells, field, ',')) fields.push_back(field);
    if (!line.empty() && line.back() == ',') fields.push_back("");
    rows.push_back(fields);
  }
  return rows;
}

class ResultFiles : public ::testing::Test {
 protected:
  // Four catalogue stars; the first three measured into rows 1 to 3, the
  // fourth (crowded, say) without a row.
  ResultFiles() {
    const float ras[] = {150.123456f, 150.2f, 149.9f, 150.05f};
    for (int i = 0; i < 4; ++i) {
      CatalogStar star;
      star.ra = ras[i];
      star.dec = 30.0f + 0.01f * i;
      star.x = 100 + 200 * i;
      star.y = 50 + 30 * i;
      star.bMag = 17.2f + 0.1f * i;
      star.vMag = 16.5f + 0.1f * i;
      star.rMag = 16.1f + 0.1f * i;
      star.bvIndex = star.bMag - star.vMag;
      star.onImage = true;
      state.catalogue.catalogStars.push_back(star);
    }
    ui.setRowCount(Control::StringGrid1, 4);
    const char* apertures[] = {" 7 x 7", " 11x11", " 3 x 3"};
    state.results.measuredRatios.resize(4);
    for (int row = 1; row <= 3; ++row) {
      writeStarTableRow(ui, row, state.catalogue.catalogStars[row - 1], greens[row - 1], blue,
                        apertures[row - 1]);
      state.results.measuredRatios[row - 1] = {true, greens[row - 1], blue};
    }
    ui.setCell(Control::StringGrid1, 0, 2, "No");
    ui.setText(Control::Label33, "Vellumar Classic");
  }

  // The measured ratios; the table shows 1.30, 1.10, 1.20 and 1.50.
  const float greens[3] = {1.3049383f, 1.0987654f, 1.2012345f};
  const float blue = 1.4987653f;
  CalibrationState state;
  HeadlessUi ui;
  ScratchFolder scratch;
};

TEST_F(ResultFiles, CsvRowsFollowTheSortedTableWithTheirOwnStars) {
  SortStringGrid(ui, Control::StringGrid1, 2);  // by green factor: stars 2, 3, 1
  auto rows = csvRows(starTableCsv(state.catalogue, state.measurements, state.results, ui));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"use", "red_ratio", "green_ratio", "blue_ratio", "ra", "dec",
                                               "b_mag", "v_mag", "r_mag", "b_v", "v_r", "x", "y", "aperture"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"No", "1.000", "1.0987654", "1.4987653", "150.199997", "30.010000",
                                               "17.300", "16.600", "16.200", "0.700", "0.400", "300", "80", "11"}));
  // The ratios in full: each reads back as the float the fill measured.
  EXPECT_EQ(std::stof(rows[2][2]), greens[2]);
  EXPECT_EQ(std::stof(rows[3][2]), greens[0]);
  EXPECT_EQ(std::stof(rows[3][3]), blue);
  EXPECT_EQ(rows[2][0], "Yes");
  EXPECT_EQ(rows[2][4], "149.899994");
  EXPECT_EQ(rows[2][13], "3");
  EXPECT_EQ(rows[3][4], "150.123459");
  EXPECT_EQ(rows[3][13], "7");
}

TEST_F(ResultFiles, ARowOfNoMeasuredStarKeepsTheRatiosTheTableShows) {
  state.results.measuredRatios[1].measured = false;          // star 2: no measurement kept
  ui.setCell(Control::StringGrid1, 7, 3, "  81");    // row 3 no longer shows star 3
  auto rows = csvRows(starTableCsv(state.catalogue, state.measurements, state.results, ui));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1][2], "1.3049383");
  EXPECT_EQ(std::vector<std::string>(rows[2].begin() + 2, rows[2].begin() + 4),
            (std::vector<std::string>{"1.10", "1.50"}));
  EXPECT_EQ(std::vector<std::string>(rows[3].begin() + 2, rows[3].begin() + 4),
            (std::vector<std::string>{"1.20", "1.50"}));
}

TEST_F(ResultFiles, SExtractorTablesCarryTheFlagsOfTheMatchedDetections) {
  ui.setText(Control::Label33, "SExtractor Relaxed");
  for (int row = 1; row <= 3; ++row) ui.setCell(Control::StringGrid1, 8, row, "");
  // Red and green detections of star 1 (SExtractor's flags 2 and 1), none in
  // blue.
  state.measurements.sexStars[redIndex] = {{1000, 100, 50, false, 2}};
  state.measurements.sexStars[greenIndex] = {{800, 101, 50, false, 1}};
  auto rows = csvRows(starTableCsv(state.catalogue, state.measurements, state.results, ui));
  ASSERT_EQ(rows[0].size(), 17u);
  EXPECT_EQ(rows[0][14], "flags_red");
  EXPECT_EQ(std::vector<std::string>(rows[1].begin() + 13, rows[1].end()),
            (std::vector<std::string>{"", "2", "1", ""}));
}

TEST_F(ResultFiles, MapMarksTellUsedUnusedSaturatedAndNotFound) {
  SortStringGrid(ui, Control::StringGrid1, 2);
  CatalogStar clipped = state.catalogue.catalogStars[3];
  clipped.x = 900;
  state.catalogue.catalogStars.push_back(clipped);
  state.measurements.saturatedStars = {4};
  std::vector<MapStar> marks = starMapStars(state.catalogue, state.measurements, ui);
  ASSERT_EQ(marks.size(), 5u);
  EXPECT_EQ(marks[0].mark, StarMark::used);
  EXPECT_EQ(marks[0].row, 3);
  EXPECT_EQ(marks[1].mark, StarMark::unused);
  EXPECT_EQ(marks[1].row, 1);
  EXPECT_EQ(marks[3].mark, StarMark::notFound);
  EXPECT_EQ(marks[3].row, 0);
  EXPECT_EQ(marks[3].x, 700);
  EXPECT_EQ(marks[4].mark, StarMark::saturated);
  EXPECT_EQ(marks[4].row, 0);
}

TEST_F(ResultFiles, CommandsAreEnabledByWhatTheResultShows) {
  HeadlessUi fresh;
  showResultCommands(Results(), fresh);
  for (Control c : {Control::SaveCalibratedImages1, Control::SaveStarTable1, Control::FactorPlot1, Control::StarMap1})
    EXPECT_FALSE(fresh.enabled(c)) << controlName(c);

  showResultCommands(state.results, ui);  // stars in the table, no factors shown
  EXPECT_FALSE(ui.enabled(Control::SaveCalibratedImages1));
  EXPECT_TRUE(ui.enabled(Control::SaveStarTable1));
  EXPECT_TRUE(ui.enabled(Control::StarMap1));
  ui.setText(Control::rFact, "1.00");
  ui.setText(Control::gFact, "1.16");
  ui.setText(Control::bFact, "1.41");
  ui.setText(Control::Edit3, "/data/blue.fit");
  state.results.resultFileSet = fileSetKey(ui);  // as the run that showed them left it
  showResultCommands(state.results, ui);
  EXPECT_TRUE(ui.enabled(Control::SaveCalibratedImages1));
  // Another blue image chosen since: the factors are not its own.
  ui.setText(Control::Edit3, "/data/other blue.fit");
  showResultCommands(state.results, ui);
  EXPECT_FALSE(ui.enabled(Control::SaveCalibratedImages1));
  EXPECT_TRUE(ui.enabled(Control::SaveStarTable1));
}

TEST_F(ResultFiles, AnExistingFileIsReplacedOnlyAfterAYes) {
  std::filesystem::path file = scratch.file("stars.csv");
  writeFile(file, "mine");
  EXPECT_FALSE(saveStarTable(state.run, state.catalogue, state.measurements, state.results, ui, file));
  EXPECT_EQ(readFile(file), "mine");
  ASSERT_EQ(ui.questions().size(), 1u);
  EXPECT_EQ(ui.questions()[0], "\"" + file.string() + "\" exists already.\n\nReplace it?");
  EXPECT_TRUE(ui.messages().empty());

  ui.queueAnswer(true);
  EXPECT_TRUE(saveStarTable(state.run, state.catalogue, state.measurements, state.results, ui, file));
  EXPECT_EQ(readFile(file), starTableCsv(state.catalogue, state.measurements, state.results, ui));
  EXPECT_EQ(ui.messages().back(), "The star table (3 stars) is saved in \"" + file.string() + "\".");

  // A file that cannot be written: the reason, and nothing left behind.
  std::filesystem::path missing = scratch.file("gone") / "stars.csv";
  EXPECT_FALSE(saveStarTable(state.run, state.catalogue, state.measurements, state.results, ui, missing));
  EXPECT_EQ(ui.messages().back(), "Cannot write file \"" + missing.string() + "\". No such file or directory");
}

}  // namespace
}  // namespace vellumar::testing
