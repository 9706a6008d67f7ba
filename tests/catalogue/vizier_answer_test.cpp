// A hand-written answer in the layout of today's VizieR output: comment
// lines, #Column lines with TABs, the column names, the units (single blanks
// for none), the dashes, data rows with blank-padded empty columns, and an
// empty last line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/catalogue_download.h"
#include "catalogue/nomad_parser.h"
#include "core/calibration_state.h"
#include "core/headless_ui.h"
#include "core/text_lines.h"
#include "nomad_answer.h"
#include "support/http_server.h"
#include "support/scratch_folder.h"

namespace vellumar {
namespace {

using testing::readFile;
using testing::ScratchFolder;
using testing::writeFile;

std::string fixture() { return readFile(VELLUMAR_SOURCE_DIR "/tests/catalogue/data/m42_nomad.tsv"); }

struct Expected {
  float ra, dec, b, v;
};

// The rows that pass the window's default limits, in file order.
const std::vector<Expected> expectedStars = {
    {83.801234f, -5.401234f, 17.250f, 16.610f}, {83.820400f, -5.389900f, 18.420f, 17.780f},
    {83.826711f, -5.399012f, 18.950f, 18.300f}, {83.842345f, -5.360111f, 18.100f, 17.460f},
    {83.845600f, -5.355500f, 17.480f, 16.820f}, {83.848010f, -5.350020f, 17.040f, 16.390f},
    {83.851200f, -5.346780f, 18.610f, 17.990f}, {83.866600f, -5.324500f, 17.770f, 17.100f},
    {83.870000f, -5.320000f, 18.200f, 17.560f},
};

void expectTheFixtureStars(const CalibrationState& state) {
  ASSERT_EQ(state.catalogue.catalogStars.size(), expectedStars.size());
  EXPECT_EQ(state.catalogue.lastCatalogIndex, static_cast<int>(expectedStars.size()) - 1);
  for (size_t i = 0; i < expectedStars.size(); ++i) {
    const CatalogStar& star = state.catalogue.catalogStars[i];
    EXPECT_EQ(star.ra, expectedStars[i].ra) << i;
    EXPECT_EQ(star.dec, expectedStars[i].dec) << i;
    EXPECT_EQ(star.bMag, expectedStars[i].b) << i;
    EXPECT_EQ(star.vMag, expectedStars[i].v) << i;
    EXPECT_EQ(star.bvIndex, expectedStars[i].b - expectedStars[i].v) << i;
  }
}

TEST(VizierAnswer, TheHandWrittenAnswerParsesToItsSolarStars) {
  ScratchFolder folder;
  CalibrationState state;
  HeadlessUi ui;
  state.folders.programFolder = folder.path();
  writeFile(folder.file("vizier.tsv"), fixture());
  ASSERT_TRUE(loadAladinData(state.pixels, state.catalogue, state.results, state.scratch, state.folders,
                             state.reuse, ui));
  EXPECT_TRUE(ui.messages().empty());
  expectTheFixtureStars(state);
}

TEST(VizierAnswer, TheGeneratedAnswersHaveTheSameHeaderLength) {
  // The helper's answers and the hand-written one put their first row on
  // the same line, so tests built on either read the same way.
  std::vector<std::string> lines;
  ScratchFolder folder;
  writeFile(folder.file("a.tsv"), fixture());
  readTextLines(folder.file("a.tsv"), lines);
  ASSERT_GT(lines.size(), 56u);
  EXPECT_EQ(lines[52].substr(0, 8), "_RAJ2000");
  EXPECT_EQ(lines[55].substr(0, 10), "083.801234");
  std::vector<std::string> generated = testing::nomadAnswerLines({"row"});
  EXPECT_EQ(generated.size(), static_cast<size_t>(testing::nomadHeaderLines) + 2);
  EXPECT_EQ(generated[52].substr(0, 8), "_RAJ2000");
  EXPECT_EQ(generated[testing::nomadHeaderLines], "row");
  EXPECT_EQ(generated.back(), "");
}

TEST(VizierAnswer, DownloadedFromAMirrorAndParsed) {
  testing::LoopbackHttpServer server;
  server.replySlowly(fixture(), 700, std::chrono::milliseconds(0));
  ScratchFolder folder;
  CalibrationState state;
  HeadlessUi ui;
  state.folders.programFolder = folder.path();
  state.addresses.serverAddress[6] = server.mirrorAddress();
  state.plate.vizierPosition = "&-c=83.822083-5.391111&-c.rm=12.000";
  ui.setText(Control::Edit5, "/images/m42.fit");
  selectServer(state.settings, state.catalogue, ui, Control::MoscowRussia1);
  ASSERT_TRUE(downloadVizier(state.run, state.reuse, state.catalogue, state.folders, state.settings,
                             state.addresses, state.plate, ui));
  EXPECT_EQ(readFile(folder.file("vizier.tsv")), fixture());
  ASSERT_TRUE(loadAladinData(state.pixels, state.catalogue, state.results, state.scratch, state.folders,
                             state.reuse, ui));
  expectTheFixtureStars(state);
  EXPECT_TRUE(ui.messages().empty());
}

}  // namespace
}  // namespace vellumar
