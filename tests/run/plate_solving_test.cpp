// Solve Plate over the headless window, with Debian's real solve-field and
// an index of the field's own stars: the colour images solved in their own
// frame and the solution chosen, the WCS File's image solved after a yes to
// the question, the cache, the refusals before anything runs, Save Plate
// Solution, and the two settings of the solve.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/file_identity.h"
#include "run/plate_solving.h"
#include "run/solve_settings.h"
#include "selection/image_selection.h"
#include "solve_fixture.h"
#include "window_fixture.h"

namespace vellumar::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size() && !text.empty()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::vector<fs::path> keptSolutions(const fs::path& program) {
  std::vector<fs::path> kept;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(program / "plate-solutions", ec)) kept.push_back(entry.path());
  return kept;
}

// A field of 800 x 600 pixels written without a plate solution (a colour
// image too), and the index files of its own stars.
class SolvePlate : public WindowTest {
 protected:
  static void SetUpTestSuite() {
    fields = new ScratchFolder;
    synthetic::FieldOptions options;
    options.width = 800;
    options.height = 600;
    options.colourCube = true;
    solving = new SolvingField(makeSolvingField(options, fields->path()));
  }
  static void TearDownTestSuite() {
    delete solving;
    delete fields;
  }
  void SetUp() override { start("[Vellumar]\nastrometryIndexFolder=" + solving->indexFolder.string() + "\n"); }

  const synthetic::SyntheticField& field() const { return solving->field; }
  void chooseColourImages() {
    ASSERT_TRUE(
        loadRedImage(state.images, state.plate, state.solving, state.settings, ui, field().red.string()));
    ASSERT_TRUE(loadGreenImage(state.images, ui, field().green.string()));
    ASSERT_TRUE(loadBlueImage(state.images, ui, field().blue.string()));
  }

  static ScratchFolder* fields;
  static SolvingField* solving;
};
ScratchFolder* SolvePlate::fields = nullptr;
SolvingField* SolvePlate::solving = nullptr;

TEST_F(SolvePlate, TheColourImagesAreSolvedInTheirOwnFrameAndTheSolutionChosen) {
  chooseColourImages();
  ui.setChecked(Control::flipForPixInsight, true);
  std::vector<std::optional<FileIdentity>> before;
  for (const fs::path& f : {field().red, field().green, field().blue}) before.push_back(fileIdentity(f));
  bool panelShown = false;
  ui.onProcessMessages = [&] { panelShown = panelShown || ui.visible(Control::solvePanel); };

  ASSERT_TRUE(solvePlateOfChosenImages(state.run, state.reuse, state.images, state.pixels, state.plate,
                                       state.solving, state.folders, state.measuring, ui))
      << ::testing::PrintToString(ui.messages());
  EXPECT_EQ(ui.messages(), std::vector<std::string>{});
  const std::vector<fs::path> kept = keptSolutions(scratch.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(ui.text(Control::Edit5), kept.front().string());
  EXPECT_EQ(state.images.imageInfo[wcsIndex].fileName, kept.front().string());
  EXPECT_TRUE(ui.enabled(Control::Button3));
  EXPECT_FALSE(ui.checked(Control::flipForPixInsight));  // the solution is in the images' own frame
  EXPECT_FALSE(ui.text(Control::raLabel).empty());
  // The panel: up while it ran, its hints and stages left to read.
  EXPECT_TRUE(panelShown);
  EXPECT_FALSE(ui.visible(Control::solvePanel));
  EXPECT_FALSE(state.run.runInProgress);
  EXPECT_EQ(ui.text(Control::solveHints), "no hints: a blind solve");
  const std::vector<std::string> stages = lines(ui.text(Control::solveStages));
  ASSERT_GE(stages.size(), 4u);
  EXPECT_EQ(stages.front(), "Reading the red, green and blue images");
  EXPECT_EQ(stages[1], "Writing the image to solve");
  EXPECT_EQ(stages.back().rfind("Solved with index ", 0), 0u) << stages.back();
  EXPECT_TRUE(fs::is_empty(scratch.file("plate-solve")));
  // The generator's stars where the solution puts them, in the colour
  // images' frame; the images themselves untouched.
  const Placement placed = solutionPlacement(kept.front(), field().stars, true);
  EXPECT_LT(placed.rms, 0.3) << placed.stars << " stars, worst " << placed.worst;
  std::vector<std::optional<FileIdentity>> after;
  for (const fs::path& f : {field().red, field().green, field().blue}) after.push_back(fileIdentity(f));
  EXPECT_EQ(before, after);
  EXPECT_TRUE(plateSolutionMadeHere(state.folders, state.images));

  // The same images again: the solution kept, no pixels read, nothing run.
  chooseColourImages();
  ASSERT_TRUE(solvePlateOfChosenImages(state.run, state.reuse, state.images, state.pixels, state.plate,
                                       state.solving, state.folders, state.measuring, ui));
  EXPECT_EQ(lines(ui.text(Control::solveStages)), std::vector<std::string>{"Found a plate solution made before"});
  EXPECT_EQ(ui.text(Control::Edit5), kept.front().string());
}

TEST_F(SolvePlate, AYesToTheQuestionSolvesTheRefusedWcsFileItself) {
  chooseColourImages();
  ui.setChecked(Control::flipForPixInsight, true);
  const std::string question = "The WCS File \"" + field().wcs.string() +
                               "\" has no usable plate solution (its header holds no plate solution).\nSolve its "
                               "plate here with astrometry.net?";
  // No: refused as always, nothing asked for.
  ASSERT_TRUE(loadWcsImage(state.images, state.plate, state.solving, ui, field().wcs.string()));
  EXPECT_EQ(ui.questions(), std::vector<std::string>{question});
  EXPECT_FALSE(state.solving.asked);
  EXPECT_EQ(ui.text(Control::Edit5), "");
  // Yes: the file itself is solved, typed hints in the header's place.
  ui.queueAnswer(true);
  ASSERT_TRUE(loadWcsImage(state.images, state.plate, state.solving, ui, field().wcs.string()));
  ASSERT_TRUE(state.solving.asked);
  EXPECT_EQ(state.solving.asked->file, field().wcs.string());
  ui.setText(Control::solveScale, "1.2");
  ASSERT_TRUE(solvePlateOfChosenImages(state.run, state.reuse, state.images, state.pixels, state.plate,
                                       state.solving, state.folders, state.measuring, ui))
      << ::testing::PrintToString(ui.messages());
  EXPECT_FALSE(state.solving.asked);
  EXPECT_EQ(ui.text(Control::solveHints), "no position; 1.08 to 1.32\u2033 a pixel (typed)");
  const std::vector<std::string> stages = lines(ui.text(Control::solveStages));
  EXPECT_EQ(stages.front(), "Starting astrometry.net");  // the file as it is: nothing written first
  ASSERT_EQ(keptSolutions(scratch.path()).size(), 1u);
  EXPECT_EQ(ui.text(Control::Edit5), keptSolutions(scratch.path()).front().string());
  EXPECT_TRUE(ui.checked(Control::flipForPixInsight));  // the WCS File's frame: the flip stays the user's
  EXPECT_LT(solutionPlacement(keptSolutions(scratch.path()).front(), field().stars, false).rms, 0.3);
}

TEST_F(SolvePlate, TheQuestionComesForImagesWithPixelsWithoutAUsableSolutionOnly) {
  // A colour image without a solution while no WCS File is chosen: the
  // colour images would be solved.
  ui.queueAnswer(true);
  ASSERT_TRUE(
      loadRedImage(state.images, state.plate, state.solving, state.settings, ui, field().cube.string()));
  EXPECT_EQ(ui.questions(), std::vector<std::string>{"The Red image \"" + field().cube.string() +
                                                     "\" has no usable plate solution (its header holds no plate "
                                                     "solution).\nSolve its plate here with astrometry.net?"});
  ASSERT_TRUE(state.solving.asked);
  EXPECT_EQ(state.solving.asked->file, "");
  EXPECT_EQ(solveSubjectText(state.images, state.solving, ui),
            "The colour image \"" + field().cube.string() +
                "\" (the sum of its planes).\nIts header gives: no hints: a blind solve.");

  // No question for a mono image, for a colour image while a WCS File is
  // chosen, nor for a header-only solution that cannot be used (nothing to
  // solve there).
  std::string unusable = readFile(field().truth);
  unusable.replace(unusable.find("CRVAL1"), 6, "XRVAL1");
  writeFile(fields->file("unusable.wcs"), unusable);
  state = CalibrationState{};
  state.folders.programFolder = scratch.path();
  ui = HeadlessUi{};
  ASSERT_TRUE(
      loadRedImage(state.images, state.plate, state.solving, state.settings, ui, field().red.string()));
  ASSERT_TRUE(
      loadWcsImage(state.images, state.plate, state.solving, ui, fields->file("unusable.wcs").string()));
  ASSERT_TRUE(loadWcsImage(state.images, state.plate, state.solving, ui, field().truth.string()));
  ASSERT_TRUE(
      loadRedImage(state.images, state.plate, state.solving, state.settings, ui, field().cube.string()));
  EXPECT_EQ(ui.questions(), std::vector<std::string>{});
  EXPECT_FALSE(state.solving.asked);
}

TEST_F(SolvePlate, RefusalsComeBeforeAnythingRuns) {
  synthetic::FieldOptions small;
  small.width = 400;
  small.height = 300;
  small.withoutSolution = true;
  const synthetic::SyntheticField other = synthetic::generateField(small, scratch.file("small"));
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::string message;
  };
  const Case cases[] = {
      {"nothing chosen", [] {},
       "Choose the red, green and blue images, or a WCS File with pixels, to solve their plate."},
      {"a position that is none",
       [this] {
         chooseColourImages();
         ui.setText(Control::solveNear, "Orion");
       },
       "The position \"Orion\" is not RA,DEC in degrees (83.82,-5.39) or in hours and degrees (5:35:17,-5:23:28), "
       "with an optional radius in degrees."},
      {"a scale that is none",
       [this] {
         chooseColourImages();
         ui.setText(Control::solveScale, "0");
       },
       "The pixel scale \"0\" is not a number of arc seconds a pixel above 0 and at most 3600."},
      {"a relative index folder",
       [this] {
         chooseColourImages();
         state.solving.indexFolder = "index";
       },
       "The index folder \"index\" must be an absolute path."},
      {"images of two sizes",
       [this, &other] {
         chooseColourImages();
         ASSERT_TRUE(loadGreenImage(state.images, ui, other.green.string()));
       },
       "The images to solve differ in size: red 800 x 600, green 400 x 300, blue 800 x 600."},
      {"an image saved again since it was chosen",
       [this] {
         chooseColourImages();
         fs::last_write_time(field().blue, fs::last_write_time(field().blue) + std::chrono::seconds(5));
       },
       "The Blue image \"" + field().blue.string() +
           "\" has changed since it was chosen.\nDouble-click its field and choose it again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state = CalibrationState{};
    state.folders.programFolder = scratch.path();
    state.solving.indexFolder = solving->indexFolder.string();
    ui = HeadlessUi{};
    c.setUp();
    ui.clearEvents();
    EXPECT_FALSE(solvePlateOfChosenImages(state.run, state.reuse, state.images, state.pixels, state.plate,
                                          state.solving, state.folders, state.measuring, ui));
    EXPECT_EQ(ui.messages(), std::vector<std::string>{c.message});
    EXPECT_EQ(ui.text(Control::solveStages), "");  // nothing began
    EXPECT_TRUE(keptSolutions(scratch.path()).empty());
  }
}

TEST_F(SolvePlate, WithoutAstrometryNetTheMessageSaysWhatToInstall) {
  chooseColourImages();
  const std::string path = std::getenv("PATH");
  setenv("PATH", scratch.path().c_str(), 1);
  const bool solved =
      solvePlateOfChosenImages(state.run, state.reuse, state.images, state.pixels, state.plate, state.solving,
                               state.folders, state.measuring, ui);
  setenv("PATH", path.c_str(), 1);
  EXPECT_FALSE(solved);
  EXPECT_EQ(ui.messages(), std::vector<std::string>{
                               "Plate solving needs astrometry.net, which is not installed: no solve-field was "
                               "found on the PATH.\nInstall the Debian packages astrometry.net and "
                               "astrometry-data-tycho2 (sudo apt install astrometry.net astrometry-data-tycho2)."});
  EXPECT_EQ(ui.text(Control::Edit5), "Double click to select image");
  EXPECT_FALSE(ui.visible(Control::solvePanel));
}

TEST_F(SolvePlate, SaveCopiesASolutionMadeHereAskingBeforeReplacing) {
  const fs::path made = scratch.file("plate-solutions/0123456789abcdef.wcs");
  fs::create_directories(made.parent_path());
  writeFile(made, readFile(field().truth));
  ASSERT_TRUE(loadWcsImage(state.images, state.plate, state.solving, ui, field().truth.string()));
  showPlateSolutionCommand(state.folders, state.images, ui);
  EXPECT_FALSE(ui.enabled(Control::SavePlateSolution1));  // the user's own file
  EXPECT_FALSE(askAndSavePlateSolution(state.folders, state.images, ui));
  ASSERT_TRUE(loadWcsImage(state.images, state.plate, state.solving, ui, made.string()));
  showPlateSolutionCommand(state.folders, state.images, ui);
  EXPECT_TRUE(ui.enabled(Control::SavePlateSolution1));

  const fs::path target = fields->file("kept.wcs");
  writeFile(target, "mine");
  ui.clearEvents();
  ui.queueFiles({target.string()});
  ui.queueAnswer(false);
  EXPECT_FALSE(askAndSavePlateSolution(state.folders, state.images, ui));
  EXPECT_EQ(readFile(target), "mine");
  EXPECT_EQ(ui.questions(), std::vector<std::string>{"\"" + target.string() + "\" exists already.\n\nReplace it?"});
  ui.queueFiles({target.string()});
  ui.queueAnswer(true);
  EXPECT_TRUE(askAndSavePlateSolution(state.folders, state.images, ui));
  EXPECT_EQ(readFile(target), readFile(made));
  EXPECT_EQ(ui.messages().back(), "The plate solution is saved in \"" + target.string() + "\".");
  EXPECT_EQ(ui.fileDialogs().back().suggestedName, "plate-solution.wcs");
  // A folder at the name is refused, the solution as it was.
  ui.queueFiles({fields->path().string()});
  ui.queueAnswer(true);
  EXPECT_FALSE(askAndSavePlateSolution(state.folders, state.images, ui));
  EXPECT_EQ(ui.messages().back().rfind("Cannot write file", 0), 0u) << ui.messages().back();
}

using SolveSettings = WindowTest;

TEST_F(SolveSettings, ReadAtStartUpAndWrittenOnlyWhenChangedInTheDialog) {
  struct Case {
    const char* line;
    std::string folder;
    std::optional<int> seconds;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"", "", std::nullopt, {}},
      {"astrometryIndexFolder=/data/index\nsolveSeconds=30\n", "/data/index", 30, {}},
      {"solveSeconds=3600\n", "", 3600, {}},
      {"solveSeconds=0\n", "", std::nullopt,
       {"The solveSeconds \"0\" in VellNOMAD.ini is not a whole number of seconds from 1 to 3600.\nA plate solve "
        "is given 120 seconds."}},
      {"solveSeconds=1.5\n", "", std::nullopt,
       {"The solveSeconds \"1.5\" in VellNOMAD.ini is not a whole number of seconds from 1 to 3600.\nA plate "
        "solve is given 120 seconds."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    state = CalibrationState{};
    state.folders.programFolder = scratch.path();
    ui = HeadlessUi{};
    const std::string settings = std::string("[Vellumar]\n") + c.line;
    start(settings);
    EXPECT_EQ(ui.messages(), c.messages);
    EXPECT_EQ(state.solving.indexFolder, c.folder);
    EXPECT_EQ(state.solving.solveSeconds, c.seconds);
    // Untouched in the dialog: the file keeps its keys, none added.
    ASSERT_TRUE(updateIniFile(state.folders, state.settings, state.solving, ui));
    const std::string written = readFile(settingsFile());
    EXPECT_EQ(written.find("astrometryIndexFolder") != std::string::npos,
              settings.find("astrometryIndexFolder") != std::string::npos);
    EXPECT_EQ(written.find("solveSeconds") != std::string::npos, settings.find("solveSeconds") != std::string::npos);
  }
  // Changed in the dialog: written after the keys the file always gets.
  start("[Vellumar]\n");
  fillSolveSettingsFields(state.solving, ui);
  EXPECT_EQ(ui.text(Control::solveTime), "120");
  ui.setText(Control::solveTime, "3601");
  EXPECT_FALSE(takeSolveSettingsFields(state.solving, ui));
  EXPECT_EQ(ui.messages().back(), "The time limit \"3601\" is not a whole number of seconds from 1 to 3600.");
  ui.setText(Control::solveTime, "45");
  ui.setText(Control::solveIndex, "idx");
  EXPECT_FALSE(takeSolveSettingsFields(state.solving, ui));
  EXPECT_EQ(ui.messages().back(), "The index folder \"idx\" must be an absolute path.");
  EXPECT_FALSE(state.solving.settingsChanged);
  ui.setText(Control::solveIndex, "/srv/astrometry");
  EXPECT_TRUE(takeSolveSettingsFields(state.solving, ui));
  ASSERT_TRUE(updateIniFile(state.folders, state.settings, state.solving, ui));
  const std::string written = readFile(settingsFile());
  const size_t mirrors = written.find("tryOtherMirrors=");
  ASSERT_NE(mirrors, std::string::npos);
  EXPECT_NE(written.find("astrometryIndexFolder=/srv/astrometry\nsolveSeconds=45\n", mirrors), std::string::npos)
      << written;
}

}  // namespace
}  // namespace vellumar::testing
