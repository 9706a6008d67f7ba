// The SExtractor catalogues read as the run's own step, apart from a whole
// run with SExtractor.
#include "run/calibration_steps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/calibration_state.h"
#include "core/errors.h"
#include "core/headless_ui.h"
#include "sextractor/catalogue_lines.h"
#include "support/scratch_folder.h"

namespace vellumar {
namespace {

using testing::ScratchFolder;
using testing::SourceFields;

// Rows are numbered from 1 in the order given, whatever their flux or position; an empty list
// gives the header lines alone.
std::string catalogue(const std::vector<SourceFields>& sources) {
  std::string text;
  for (const std::string& line : testing::catalogueHeader()) text += line + "\n";
  int number = 1;
  for (const SourceFields& s : sources) text += testing::sourceLine(s, number++) + "\n";
  return text;
}

class SExtractorCatalogues : public ::testing::Test {
 protected:
  // The working folder is noted before the test body can change it, for the destructor to put
  // back.
  SExtractorCatalogues() : workingFolder_(std::filesystem::current_path()) {
    state.folders.programFolder = program.path();
    state.settings.calibrationMethod = 2;  // "SExtractor": the strict criteria
    // The window's own folder of catalogues, as its runs leave it.
    state.reuse.sextractorFolder = PrivateFolder::create(program.path(), "sextractor-");
  }
  std::filesystem::path catalogueFile(const char* name) const {
    return state.reuse.sextractorFolder->path() / name;
  }
  // This body runs before the members are destroyed, so the process is back in its first folder
  // before program goes, even when an assertion ended the test early.
  ~SExtractorCatalogues() override { std::filesystem::current_path(workingFolder_); }

  // Declared before state and so destroyed after it: the catalogue folder that state holds lies
  // inside this one.
  ScratchFolder program;
  CalibrationState state;
  HeadlessUi ui;

 private:
  std::filesystem::path workingFolder_;
};

TEST_F(SExtractorCatalogues, EachChannelGetsItsAcceptedSourcesByRow) {
  SourceFields low{.flux = 500, .x = 40, .y = 30};
  SourceFields high{.flux = 900, .x = 80, .y = 300};
  // Its y of 100 lies between the other two, so if this source were accepted, both the count of 2
  // and the values at index 1 would fail.
  SourceFields galaxy{.flux = 700, .x = 60, .y = 100, .classStar = 0.2};
  // The file's y values run 300, 100, 30 while the result is expected as 30, 300, so file order
  // can't pass for row order.
  testing::writeFile(catalogueFile("r.txt"), catalogue({high, galaxy, low}));
  testing::writeFile(catalogueFile("g.txt"), catalogue({low}));
  // A header with no sources is valid and gives an empty channel, unlike the cut header in the
  // next test.
  testing::writeFile(catalogueFile("b.txt"), catalogue({}));
  const std::filesystem::path before = std::filesystem::current_path();

  readSExtractorCatalogues(state.measurements, state.scratch, state.folders, state.settings, state.reuse);

  ASSERT_EQ(state.measurements.sexStars[redIndex].size(), 2u);
  EXPECT_FLOAT_EQ(state.measurements.sexStars[redIndex][0].y, 30.0f);
  EXPECT_FLOAT_EQ(state.measurements.sexStars[redIndex][1].y, 300.0f);
  EXPECT_FLOAT_EQ(state.measurements.sexStars[redIndex][1].flux, 900.0f);
  ASSERT_EQ(state.measurements.sexStars[greenIndex].size(), 1u);
  EXPECT_TRUE(state.measurements.sexStars[blueIndex].empty());
  EXPECT_TRUE(state.scratch.workList.empty());
  EXPECT_EQ(std::filesystem::current_path(), before);
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(SExtractorCatalogues, ACatalogueShorterThanItsHeaderIsAnError) {
  // The red and blue files are well formed, which leaves g.txt as the one cause of an error.
  testing::writeFile(catalogueFile("r.txt"), catalogue({SourceFields{}}));
  testing::writeFile(catalogueFile("g.txt"), "#   1 NUMBER\n#   2 FLUX_AUTO\n#   3 MAG_AUTO\n");
  testing::writeFile(catalogueFile("b.txt"), catalogue({}));
  try {
    readSExtractorCatalogues(state.measurements, state.scratch, state.folders, state.settings, state.reuse);
    // FAIL records the failure and returns, so a step that raises nothing can't end as a pass.
    FAIL() << "no error raised";
  } catch (const OperationError& e) {
    EXPECT_EQ(std::string(e.what()), "The SExtractor catalogue g.txt holds 3 lines, fewer than its 11 header lines");
  }
}

}  // namespace
}  // namespace vellumar
