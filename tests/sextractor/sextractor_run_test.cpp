// The SExtractor runs with the real source-extractor through the shipped
// launcher: success with and without copies, the PixInsight copies, the
// progress panel, Cancel, a missing launcher, a failing run; and the
// catalogues matched back to the stars that were drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "core/calibration_state.h"
#include "core/errors.h"
#include "core/headless_ui.h"
#include "core/parallel_work.h"
#include "sextractor/sextractor_catalog.h"
#include "sextractor/sextractor_run.h"
#include "sextractor/sextractor_setup.h"
#include "sextractor/star_field.h"
#include "support/scratch_folder.h"

namespace vellumar {
namespace {

namespace fs = std::filesystem;
using testing::fieldStars;
using testing::readFile;
using testing::ScratchFolder;
using testing::writeFile;
using testing::writeStarField;

const fs::path shipped = fs::path(VELLUMAR_BINARY_DIR) / "bin";
const std::string checkPaths =
    "Check the paths and file names for\n"
    "the Sum, Red, Green and Blue images \n"
    "for spaces and special characters.";

std::vector<std::string> lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

double mean(const std::vector<float>& v, size_t n) {
  return std::accumulate(v.begin(), v.begin() + static_cast<long>(n), 0.0) / static_cast<double>(n);
}

class SExtractorRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists("/usr/bin/source-extractor")) << "the real SExtractor is needed";
    ASSERT_TRUE(fs::exists(shipped / "extract")) << "the build ships the launcher beside the tests";
    state.folders.programFolder = program.path();
    state.folders.shippedFolder = shipped;
    startFolder = fs::current_path();
    ui.onProcessMessages = [this] {
      std::string label = ui.text(Control::progressLabel);
      if (!label.empty() && (labels.empty() || labels.back() != label)) labels.push_back(label);
      if (ui.visible(Control::progressPanel))
        maxPosition = std::max(maxPosition, ui.position(Control::ProgressBar1));
      if (whileRunning) whileRunning();
    };
  }
  void TearDown() override { fs::current_path(startFolder); }

  // Red, green and blue with the stars' flux divided by 1, 1.25 and 1.6, and
  // a Sum image, in `folder`; the fields name them.
  void writeImages(const fs::path& folder, int bitpix) {
    fs::create_directories(folder);
    writeStarField(folder / "sum.fit", 1.0 / 3.0, bitpix, 1);
    writeStarField(folder / "red.fit", 1.0, bitpix, 2);
    writeStarField(folder / "green.fit", 1.25, bitpix, 3);
    writeStarField(folder / "blue.fit", 1.6, bitpix, 4);
    ui.setText(Control::Edit5, (folder / "sum.fit").string());
    ui.setText(Control::Edit1, (folder / "red.fit").string());
    ui.setText(Control::Edit2, (folder / "green.fit").string());
    ui.setText(Control::Edit3, (folder / "blue.fit").string());
  }

  // Reads the three catalogues as the run does, places the drawn stars in
  // SExtractor's convention (first pixel 1) and fills the star table.
  size_t matchDrawnStars() {
    for (int c = redIndex; c <= blueIndex; ++c) {
      state.scratch.workList = lines(sextractorCatalogueFile(state.reuse, c));
      if (state.scratch.workList.size() < 11) {
        ADD_FAILURE() << "the catalogue of channel " << c << " is too short";
        return 0;
      }
      state.measurements.sexStars[c].assign(state.scratch.workList.size() - 11, tSexStar{});
      readSExtractorCatalog(state.measurements, state.settings, state.scratch, c);
      sortRGBData(state.measurements.sexStars[c]);
      state.scratch.workList.clear();
    }
    state.catalogue.catalogStars.clear();
    for (const testing::FieldStar& s : fieldStars()) {
      CatalogStar star;
      star.x = static_cast<int>(std::lround(s.x + 1));
      star.y = static_cast<int>(std::lround(s.y + 1));
      star.onImage = true;
      state.catalogue.catalogStars.push_back(star);
    }
    state.catalogue.minStarValue = 100;
    if (!SExtractorFillGrid(state.measurements, state.results, state.images, state.pixels, state.catalogue,
                            ui))
      return 0;
    return static_cast<size_t>(ui.rowCount(Control::StringGrid1) - 1);
  }

  void expectTrueFactors(double green, double blue) {
    size_t stars = matchDrawnStars();
    EXPECT_GE(stars, 30u);
    if (stars == 0) return;
    EXPECT_NEAR(mean(state.results.greenRatios, stars), green, green * 0.03);
    EXPECT_NEAR(mean(state.results.blueRatios, stars), blue, blue * 0.03);
  }

  ScratchFolder program;
  ScratchFolder images;
  CalibrationState state;
  HeadlessUi ui;
  fs::path startFolder;
  std::vector<std::string> labels;
  int maxPosition = 0;
  std::function<void()> whileRunning;
};

class SExtractorRunFormats : public SExtractorRun, public ::testing::WithParamInterface<int> {};

TEST_P(SExtractorRunFormats, PlainPathsRunWithoutCopiesAndGiveTheTrueFactors) {
  writeImages(images.path(), GetParam());
  state.reuse.sexFileSet = "earlier";
  ASSERT_TRUE(
      runSExtractor(state.run, state.reuse, state.pixels, state.folders, state.measuring, state.images, ui))
      << ::testing::PrintToString(ui.messages());
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_EQ(state.reuse.sexFileSet, fileSetKey(ui));
  EXPECT_EQ(fs::current_path(), startFolder);
  EXPECT_FALSE(ui.visible(Control::progressPanel));
  EXPECT_FALSE(ui.busyCursor());
  EXPECT_EQ(labels,
            (std::vector<std::string>{"Running SExtractor on Red file", "Running SExtractor on Green file",
                                      "Running SExtractor on Blue file"}));
  EXPECT_EQ(maxPosition, 3);
  for (const char* copy :
       {"wcs_temp_vell.FIT", "rFlux_temp_vell.FIT", "gFlux_temp_vell.FIT", "bFlux_temp_vell.FIT"}) {
    EXPECT_FALSE(fs::exists(program.file(copy))) << copy;
  }
  // The catalogue layout the reader relies on.
  std::vector<std::string> red = lines(sextractorCatalogueFile(state.reuse, redIndex));
  ASSERT_GT(red.size(), 11u + 30u);
  for (size_t i = 11; i < red.size(); ++i) ASSERT_EQ(red[i].size(), 110u) << red[i];
  expectTrueFactors(1.25, 1.6);
}

INSTANTIATE_TEST_SUITE_P(Data, SExtractorRunFormats, ::testing::Values(16, -32),
                         [](const auto& info) { return info.param == 16 ? "unsigned16" : "float32"; });

TEST_F(SExtractorRun, PathsWithABlankAreCopiedIntoTheProgramFolder) {
  fs::path folder = images.path() / "my images";
  writeImages(folder, 16);
  ASSERT_TRUE(
      runSExtractor(state.run, state.reuse, state.pixels, state.folders, state.measuring, state.images, ui))
      << ::testing::PrintToString(ui.messages());
  EXPECT_EQ(state.reuse.sexFileSet, fileSetKey(ui));
  EXPECT_EQ(readFile(program.file("wcs_temp_vell.FIT")), readFile(folder / "sum.fit"));
  EXPECT_EQ(readFile(program.file("rFlux_temp_vell.FIT")), readFile(folder / "red.fit"));
  EXPECT_EQ(readFile(program.file("gFlux_temp_vell.FIT")), readFile(folder / "green.fit"));
  EXPECT_EQ(readFile(program.file("bFlux_temp_vell.FIT")), readFile(folder / "blue.fit"));
  expectTrueFactors(1.25, 1.6);
}

TEST_F(SExtractorRun, RelativePathsNameFilesFromTheFolderTheRunStartedIn) {
  writeImages(images.path() / "set", 16);
  fs::current_path(images.path());
  for (Control field : {Control::Edit5, Control::Edit1, Control::Edit2, Control::Edit3}) {
    ui.setText(field, fs::relative(ui.text(field), images.path()).string());
  }
  ASSERT_EQ(ui.text(Control::Edit1), "set/red.fit");
  state.folders.programFolder = fs::relative(program.path(), images.path());
  ASSERT_TRUE(state.folders.programFolder.is_relative());
  ASSERT_TRUE(
      runSExtractor(state.run, state.reuse, state.pixels, state.folders, state.measuring, state.images, ui))
      << ::testing::PrintToString(ui.messages());
  EXPECT_EQ(fs::current_path(), images.path());
  state.folders.programFolder = program.path();
  expectTrueFactors(1.25, 1.6);
}

TEST_F(SExtractorRun, PixInsightFloatDataIsMeasuredOnTheScaledCopies) {
  writeImages(images.path(), -32);
  // The scaled copies that the run writes before SExtractor: here with other
  // colours, so that the factors show which images were measured.
  writeStarField(program.file(state.images.tempFileNames[redIndex]), 1.0, -32, 5);
  writeStarField(program.file(state.images.tempFileNames[greenIndex]), 2.0, -32, 6);
  writeStarField(program.file(state.images.tempFileNames[blueIndex]), 0.5, -32, 7);
  state.images.fileType = 2;
  ui.setChecked(Control::forcePixInsight, true);
  ASSERT_TRUE(
      runSExtractor(state.run, state.reuse, state.pixels, state.folders, state.measuring, state.images, ui))
      << ::testing::PrintToString(ui.messages());
  EXPECT_FALSE(fs::exists(program.file("rFlux_temp_vell.FIT")));
  expectTrueFactors(2.0, 0.5);
}

// Neither a missing launcher nor a launcher whose SExtractor is not
// installed is a question of paths: the one message names the program.
struct MissingProgramCase {
  const char* name;
  const char* launcher;  // the program folder's "extract"; nullptr: none at all
};

class SExtractorNotThere : public SExtractorRun, public ::testing::WithParamInterface<MissingProgramCase> {};

TEST_P(SExtractorNotThere, SaysSoOnceAndTheNextRunTriesAgain) {
  writeImages(images.path(), 16);
  ScratchFolder emptyShipped;
  state.folders.shippedFolder = emptyShipped.path();
  if (GetParam().launcher) {
    writeFile(program.file("extract"), GetParam().launcher);
    fs::permissions(program.file("extract"), fs::perms::owner_all);
  }
  state.reuse.sexFileSet = "earlier";
  state.reuse.sextractorFolder = PrivateFolder::create(program.path(), "sextractor-");
  const fs::path stale = state.reuse.sextractorFolder->path() / "r.txt";
  writeFile(stale, "stale catalogue of other images\n");
  EXPECT_FALSE(
      runSExtractor(state.run, state.reuse, state.pixels, state.folders, state.measuring, state.images, ui));
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"Could not execute extract (SExtractor)"}));
  EXPECT_EQ(state.reuse.sexFileSet, "earlier");
  EXPECT_FALSE(fs::exists(stale)) << "catalogues of earlier runs are deleted first";
  EXPECT_EQ(fs::current_path(), startFolder);
  EXPECT_FALSE(ui.visible(Control::progressPanel));
  EXPECT_FALSE(ui.busyCursor());
  // The width measured on the image, the three runs start at once, unless
  // the first cannot be started at all.
  const std::vector<std::string> all = {"Running SExtractor on Red file", "Running SExtractor on Green file",
                                        "Running SExtractor on Blue file"};
  EXPECT_EQ(labels, std::vector<std::string>(all.begin(), all.begin() + (GetParam().launcher ? 3 : 1)));

  ui.clearEvents();
  fs::remove(program.file("extract"));
  state.folders.shippedFolder = shipped;
  EXPECT_TRUE(
      runSExtractor(state.run, state.reuse, state.pixels, state.folders, state.measuring, state.images, ui))
      << ::testing::PrintToString(ui.messages());
  EXPECT_EQ(state.reuse.sexFileSet, fileSetKey(ui));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, SExtractorNotThere,
    ::testing::Values(MissingProgramCase{"NoLauncher", nullptr},
                      // The shipped launcher's form, on a system without source-extractor.
                      MissingProgramCase{"NoSExtractorBehindTheLauncher",
                                         "#!/bin/sh\nexec /nonexistent/source-extractor \"$@\"\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A launcher in the program's folder (it takes the place of the shipped
// one) that runs the real SExtractor, in the channels' runs after `before`,
// a shell fragment that sees the catalogue's name (without its folder) as
// $name; each run marks itself working in "working-<name>" while it lasts.
void writeLauncher(const fs::path& folder, const std::string& before) {
  writeFile(folder / "extract",
            "#!/bin/sh\n"
            "name=$(basename \"$3\")\n"
            "touch \"working-$name\"\n"
            "case \"$name\" in [rgb].txt)\n" +
                before +
                "\n;; esac\n"
                "/usr/bin/source-extractor \"$@\"\n"
                "status=$?\n"
                "rm -f \"working-$name\"\n"
                "exit $status\n");
  fs::permissions(folder / "extract", fs::perms::owner_all);
}

TEST_F(SExtractorRun, TheRunsWorkAtOnceAsFarAsTheProcessorsAllow) {
  writeImages(images.path(), 16);
  // Each channel's run waits (up to 5 s) for all three to be working and
  // writes the most it saw at once.
  writeLauncher(program.path(),
                "most=0\n"
                "for i in $(seq 50); do\n"
                "  n=$(ls working-?.txt | wc -l); [ $n -gt $most ] && most=$n\n"
                "  [ $n -ge 3 ] && break; sleep 0.1\n"
                "done\n"
                "echo $most > \"most-$name\"");
  ASSERT_TRUE(
      runSExtractor(state.run, state.reuse, state.pixels, state.folders, state.measuring, state.images, ui))
      << ::testing::PrintToString(ui.messages());
  unsigned most = 0;
  for (const char* name : {"most-r.txt", "most-g.txt", "most-b.txt"})
    most = std::max(most, static_cast<unsigned>(std::stoul(readFile(program.file(name)))));
  EXPECT_EQ(most, std::min(3u, usableCores()));
  EXPECT_EQ(labels,
            (std::vector<std::string>{"Running SExtractor on Red file", "Running SExtractor on Green file",
                                      "Running SExtractor on Blue file"}));
  expectTrueFactors(1.25, 1.6);
}

TEST_F(SExtractorRun, CancelWhileTheRunsWorkStopsEveryRunAtOnce) {
  writeImages(images.path(), 16);
  // Unsigned 16-bit images as they are: their pixels load while the runs work.
  state.images.fileType = formatUnsigned16;
  for (int c = redIndex; c <= blueIndex; ++c) {
    state.images.fileTypes[c] = formatUnsigned16;
    state.images.imageInfo[c].fileName = ui.text(c == redIndex     ? Control::Edit1
                                                 : c == greenIndex ? Control::Edit2
                                                                   : Control::Edit3);
  }
  state.reuse.sexFileSet = "earlier";
  // Runs that would take a minute end at the press of Cancel; their
  // catalogues are not left half written.
  writeLauncher(program.path(), "sleep 60");
  whileRunning = [this] {
    if (fs::exists(program.file("working-r.txt"))) cancelSExtractorRuns(state.run);
  };
  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(
      runSExtractor(state.run, state.reuse, state.pixels, state.folders, state.measuring, state.images, ui));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"SExtractor canceled by user"}));
  ASSERT_TRUE(state.reuse.sextractorFolder);
  for (const char* name : {"r.txt", "g.txt", "b.txt"})
    EXPECT_FALSE(fs::exists(state.reuse.sextractorFolder->path() / name)) << name;
  EXPECT_EQ(state.reuse.sexFileSet, "earlier");
  EXPECT_EQ(fs::current_path(), startFolder);
  EXPECT_FALSE(ui.visible(Control::progressPanel));
  EXPECT_EQ(state.pixels.preload, nullptr) << "no load is left working for a run that ends here";

  // The next run clears the request, and leaves the load for the run's next step.
  whileRunning = nullptr;
  ui.clearEvents();
  fs::remove(program.file("extract"));
  EXPECT_TRUE(
      runSExtractor(state.run, state.reuse, state.pixels, state.folders, state.measuring, state.images, ui));
  EXPECT_FALSE(state.run.sexCancel);
  EXPECT_NE(state.pixels.preload, nullptr);
}

TEST_F(SExtractorRun, EscBeforeTheRedRunStartsNoRunAndMakesNoCopy) {
  writeImages(images.path() / "with blank", 16);
  whileRunning = [this] { cancelSExtractorRuns(state.run); };
  EXPECT_FALSE(
      runSExtractor(state.run, state.reuse, state.pixels, state.folders, state.measuring, state.images, ui));
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"SExtractor canceled by user"}));
  EXPECT_FALSE(state.reuse.sextractorFolder && fs::exists(state.reuse.sextractorFolder->path() / "r.txt"));
  EXPECT_FALSE(fs::exists(program.file("wcs_temp_vell.FIT")));
  EXPECT_TRUE(state.reuse.sexFileSet.empty());
}

TEST_F(SExtractorRun, ARunThatFailsLeavesNoCatalogueToPassForAResult) {
  writeImages(images.path(), 16);
  // SExtractor writes a header-only catalogue for a missing measurement image
  // and ends with status 1.
  ui.setText(Control::Edit2, (images.path() / "no-such-green.fit").string());
  EXPECT_FALSE(
      runSExtractor(state.run, state.reuse, state.pixels, state.folders, state.measuring, state.images, ui));
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"SExtractor failed for the Green image.", checkPaths}));
  EXPECT_TRUE(fs::exists(sextractorCatalogueFile(state.reuse, redIndex)));
  EXPECT_FALSE(fs::exists(sextractorCatalogueFile(state.reuse, greenIndex)));
  EXPECT_TRUE(fs::exists(sextractorCatalogueFile(state.reuse, blueIndex)));
  EXPECT_TRUE(state.reuse.sexFileSet.empty());
}

TEST_F(SExtractorRun, AnImageThatCannotBeCopiedRaisesWithTheFolderRestored) {
  writeImages(images.path(), 16);
  ui.setText(Control::Edit1, (images.path() / "missing red.fit").string());
  EXPECT_THROW(
      runSExtractor(state.run, state.reuse, state.pixels, state.folders, state.measuring, state.images, ui),
      OperationError);
  EXPECT_EQ(fs::current_path(), startFolder);
  EXPECT_FALSE(ui.visible(Control::progressPanel));
  EXPECT_TRUE(state.reuse.sexFileSet.empty());
}

TEST(SExtractorRunKey, CataloguesScoredAgainstAnotherSeeingAreNotReused) {
  CalibrationState state;
  HeadlessUi ui;
  ui.setText(Control::Edit1, "red.fit");
  ui.setText(Control::Edit5, "sum.fit");
  const std::string measured = sextractorRunKey(state.measuring, ui);
  EXPECT_EQ(measured, fileSetKey(ui));
  state.measuring.seeingFwhmSetting = 3.5;
  const std::string given = sextractorRunKey(state.measuring, ui);
  state.measuring.seeingFwhmSetting = 4;
  const std::string other = sextractorRunKey(state.measuring, ui);
  EXPECT_NE(given, measured);
  EXPECT_NE(other, given);
}

TEST(SExtractorFiles, ClearAndCheckTheThreeCataloguesInTheWorkingFolder) {
  ScratchFolder folder;
  fs::path start = fs::current_path();
  fs::current_path(folder.path());
  HeadlessUi ui;
  EXPECT_TRUE(clearSExtractorFiles(ui, ".")) << "missing files are no error";
  writeFile(folder.file("r.txt"), "r");
  writeFile(folder.file("b.txt"), "b");
  EXPECT_FALSE(SExtractorFilesOK(ui, "."));
  writeFile(folder.file("g.txt"), "g");
  EXPECT_TRUE(SExtractorFilesOK(ui, "."));
  EXPECT_TRUE(clearSExtractorFiles(ui, "."));
  EXPECT_FALSE(SExtractorFilesOK(ui, "."));
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"SExtractor failed for the Green image.",
                                                     "SExtractor failed for the Red image."}));

  // A catalogue name taken by a folder with content cannot be deleted.
  fs::create_directories(folder.file("g.txt") / "x");
  ui.clearEvents();
  EXPECT_FALSE(clearSExtractorFiles(ui, "."));
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_NE(ui.messages()[0].find("... in procedure clearSExtractorFiles."), std::string::npos);
  fs::current_path(start);
}

TEST(SExtractorSetup, CopiesWhatTheProgramFolderLacksAndKeepsTheUsersFiles) {
  ScratchFolder program;
  ScratchFolder shippedCopy;
  for (const char* name : sextractorSetupFiles) {
    if (std::string(name) != "default.nnw") fs::copy_file(shipped / name, shippedCopy.file(name));
  }
  writeFile(program.file("default.sex"), "# the user's own configuration\n");
  CalibrationState state;
  state.folders.programFolder = program.path();
  state.folders.shippedFolder = shippedCopy.path();
  ensureSExtractorSetup(state.folders);
  EXPECT_EQ(readFile(program.file("default.sex")), "# the user's own configuration\n");
  EXPECT_EQ(readFile(program.file("default.param")), readFile(shipped / "default.param"));
  EXPECT_TRUE(fs::exists(program.file("default.conv")));
  EXPECT_FALSE(fs::exists(program.file("default.nnw"))) << "nothing to copy it from";
  EXPECT_NE(fs::status(program.file("extract")).permissions() & fs::perms::owner_exec, fs::perms::none);
  // Run again: nothing changes, nothing fails.
  ensureSExtractorSetup(state.folders);
  EXPECT_EQ(readFile(program.file("default.sex")), "# the user's own configuration\n");
}

}  // namespace
}  // namespace vellumar
