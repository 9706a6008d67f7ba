// Files that are not plain files, chosen as an image: a named pipe nobody
// writes to, an endless device and a folder, also behind a symbolic link.
// Each must be refused at once with the header reader's messages: reading a
// pipe would wait for ever, and /dev/zero would never reach an END card.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "core/calibration_state.h"
#include "core/headless_ui.h"
#include "selection/image_selection.h"
#include "support/scratch_folder.h"

namespace vellumar::testing {
namespace {

struct SpecialRow {
  const char* name;
  // Makes the special file in the folder and gives its path.
  std::function<std::filesystem::path(const std::filesystem::path&)> make;
};

std::ostream& operator<<(std::ostream& out, const SpecialRow& row) { return out << row.name; }

class SpecialFiles : public ::testing::TestWithParam<SpecialRow> {};

TEST_P(SpecialFiles, AreRefusedAtOnceWithTheHeaderReadersMessages) {
  ScratchFolder folder;
  std::filesystem::path path = GetParam().make(folder.path());
  CalibrationState state;
  HeadlessUi ui;
  state.folders.programFolder = folder.path();

  auto start = std::chrono::steady_clock::now();
  loadWcsImage(state.images, state.plate, state.solving, ui, path.string());
  loadRedImage(state.images, state.plate, state.solving, state.settings, ui, path.string());
  auto elapsed = std::chrono::steady_clock::now() - start;

  EXPECT_LT(elapsed, std::chrono::seconds(2));
  EXPECT_FALSE(ui.enabled(Control::Button3));
  EXPECT_EQ(ui.text(Control::Edit5), "");
  EXPECT_EQ(ui.text(Control::Edit1), "");
  auto messages = ui.messages();
  ASSERT_EQ(messages.size(), 6u);
  const char* const images[] = {"WCS", "RED"};
  for (size_t image = 0; image < 2; ++image) {
    const std::string& reason = messages[3 * image];
    EXPECT_EQ(reason.rfind("Cannot open file \"" + path.string() + "\".", 0), 0u) << reason;
    EXPECT_NE(reason.find("... in function loadFitsHeader"), std::string::npos) << reason;
    EXPECT_EQ(messages[3 * image + 1], "Function loadFitsHeader failed.");
    EXPECT_EQ(messages[3 * image + 2], std::string("function loadFitsheader failed the ") + images[image] + " image.");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SpecialFiles,
    ::testing::Values(
        SpecialRow{"ANamedPipeNobodyWritesTo",
                   [](const std::filesystem::path& folder) {
                     auto pipe = folder / "pipe.fit";
                     if (mkfifo(pipe.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
                     return pipe;
                   }},
        SpecialRow{"AnEndlessDevice", [](const std::filesystem::path&) { return std::filesystem::path("/dev/zero"); }},
        SpecialRow{"ALinkToAnEndlessDevice",
                   [](const std::filesystem::path& folder) {
                     auto link = folder / "zero.fit";
                     std::filesystem::create_symlink("/dev/zero", link);
                     return link;
                   }},
        SpecialRow{"AFolder",
                   [](const std::filesystem::path& folder) {
                     auto inner = folder / "folder.fit";
                     std::filesystem::create_directory(inner);
                     return inner;
                   }}),
    [](const ::testing::TestParamInfo<SpecialRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumar::testing
