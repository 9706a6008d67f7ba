// The channels loaded while the SExtractor runs work: taken over by the
// run's load only when it is the load the run would make, of the images
// still chosen.
#include "sextractor/channel_preload.h"

#include <gtest/gtest.h>

#include "catalogue_window.h"
#include "core/calibration_state.h"
#include "core/headless_ui.h"
#include "run/calibration_steps.h"
#include "run/startup.h"
#include "selection/image_selection.h"
#include "support/scratch_folder.h"
#include "synthetic_sky/synthetic_sky.h"

namespace vellumar {
namespace {

using synthetic::FieldOptions;
using synthetic::PixelFormat;

// A window started over its own program folder, the field's four images
// chosen by double-clicking their fields.
struct ChosenWindow {
  testing::ScratchFolder folder;
  CalibrationState state;
  HeadlessUi ui;
  ChosenWindow() {
    state.folders.programFolder = folder.path();
    StartupOptions options;
    options.fetchNotices = false;
    EXPECT_TRUE(startUp(state, ui, options)) << ::testing::PrintToString(ui.messages());
  }
  void choose(const synthetic::SyntheticField& field) { testing::chooseFieldImages(state, ui, field); }
};

// A small field of the given pixel form.
FieldOptions smallField(PixelFormat format = PixelFormat::Unsigned16) {
  FieldOptions options;
  options.format = format;
  options.width = 400;
  options.height = 300;
  return options;
}

void expectSameChannels(const LoadedPixels& a, const LoadedPixels& b) {
  for (int c = redIndex; c <= blueIndex; ++c) {
    SCOPED_TRACE(c);
    ASSERT_EQ(a.imageData[c].size(), b.imageData[c].size());
    ASSERT_GT(a.imageData[c].size(), 0u);
    size_t differing = 0;
    for (size_t i = 0; i < a.imageData[c].size(); ++i) differing += a.imageData[c][i] != b.imageData[c][i];
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(a.saturationLevels[c], b.saturationLevels[c]);
    EXPECT_EQ(a.channelRanges[c].fullScale, b.channelRanges[c].fullScale);
    EXPECT_EQ(a.channelRanges[c].loadedPerPhysical, b.channelRanges[c].loadedPerPhysical);
    EXPECT_EQ(a.channelRanges[c].blankPixels, b.channelRanges[c].blankPixels);
  }
}

TEST(ChannelPreload, GivesWhatTheRunsOwnLoadGivesForEveryFormItTakes) {
  // As stored (16-bit both ways, 32-bit integers) and through cfitsio
  // (8 and 64 bits, a scaled form, a colour plane's extension).
  const PixelFormat formats[] = {PixelFormat::Unsigned16, PixelFormat::Signed16, PixelFormat::Integer32,
                                 PixelFormat::Unsigned8,  PixelFormat::Scaled16, PixelFormat::Float64};
  for (PixelFormat format : formats) {
    SCOPED_TRACE(static_cast<int>(format));
    testing::ScratchFolder images;
    const synthetic::SyntheticField field = synthetic::generateField(smallField(format), images.path());
    ChosenWindow ahead, now;
    ahead.choose(field);
    now.choose(field);
    CalibrationState& s = ahead.state;
    startChannelPreload(s.pixels, s.folders, s.measuring, s.images, ahead.ui);
    ASSERT_NE(s.pixels.preload, nullptr);
    ASSERT_TRUE(loadChannelPixels(s.reuse, s.pixels, s.folders, s.measuring, s.images, ahead.ui));
    EXPECT_EQ(s.pixels.preload, nullptr);
    ASSERT_TRUE(loadChannelPixels(now.state.reuse, now.state.pixels, now.state.folders, now.state.measuring,
                                  now.state.images, now.ui));
    expectSameChannels(s.pixels, now.state.pixels);
    EXPECT_EQ(s.reuse.pixelFileSet, now.state.reuse.pixelFileSet);
    EXPECT_TRUE(ahead.ui.messages().empty()) << ::testing::PrintToString(ahead.ui.messages());
  }
}

TEST(ChannelPreload, IsNotTakenForAnImageChosenMeanwhile) {
  testing::ScratchFolder images;
  const FieldOptions options = smallField();
  const synthetic::SyntheticField field = synthetic::generateField(options, images.path());
  FieldOptions brighter = options;
  brighter.baseName = "brighter";
  brighter.skyGreen = 2000;
  const synthetic::SyntheticField other = synthetic::generateField(brighter, images.path());
  ChosenWindow window;
  window.choose(field);
  CalibrationState& s = window.state;
  startChannelPreload(s.pixels, s.folders, s.measuring, s.images, window.ui);
  // The window ran while SExtractor worked: another green image was chosen.
  window.ui.queueFiles({other.green.string()});
  askAndChooseGreenImage(s.images, window.ui);
  EXPECT_FALSE(takePreloadedChannels(s.reuse, s.pixels, s.images, window.ui));
  EXPECT_EQ(s.pixels.preload, nullptr);
  EXPECT_EQ(s.pixels.imageData[greenIndex].size(), 0u);
  // The run's load then reads the image chosen now.
  startChannelPreload(s.pixels, s.folders, s.measuring, s.images, window.ui);
  window.ui.queueFiles({field.green.string()});
  askAndChooseGreenImage(s.images, window.ui);
  ASSERT_TRUE(loadChannelPixels(s.reuse, s.pixels, s.folders, s.measuring, s.images, window.ui));
  ChosenWindow now;
  now.choose(field);
  ASSERT_TRUE(loadChannelPixels(now.state.reuse, now.state.pixels, now.state.folders, now.state.measuring,
                                now.state.images, now.ui));
  expectSameChannels(s.pixels, now.state.pixels);
}

TEST(ChannelPreload, LeavesOutTheFloatingPointLoadsAndAFailedLoad) {
  testing::ScratchFolder images;
  FieldOptions options = smallField(PixelFormat::Float32);
  const synthetic::SyntheticField floats = synthetic::generateField(options, images.path());
  ChosenWindow window;
  window.choose(floats);
  CalibrationState& s = window.state;
  startChannelPreload(s.pixels, s.folders, s.measuring, s.images, window.ui);
  EXPECT_EQ(s.pixels.preload, nullptr);

  // A blue image cut short after it was chosen: the load ahead fails
  // without a word, and the run's own load says why.
  options.format = PixelFormat::Unsigned16;
  options.baseName = "cut";
  const synthetic::SyntheticField cut = synthetic::generateField(options, images.path());
  window.choose(cut);
  startChannelPreload(s.pixels, s.folders, s.measuring, s.images, window.ui);
  s.pixels.preload.reset();  // waited for: the file is cut once it has been read
  std::filesystem::resize_file(cut.blue, 4000);
  startChannelPreload(s.pixels, s.folders, s.measuring, s.images, window.ui);
  EXPECT_FALSE(takePreloadedChannels(s.reuse, s.pixels, s.images, window.ui));
  EXPECT_TRUE(window.ui.messages().empty()) << ::testing::PrintToString(window.ui.messages());
  EXPECT_FALSE(loadChannelPixels(s.reuse, s.pixels, s.folders, s.measuring, s.images, window.ui));
  EXPECT_EQ(window.ui.messages().size(), 1u);
}

}  // namespace
}  // namespace vellumar
