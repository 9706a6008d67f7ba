// Two runs on one program folder: a script calibrating two fields at once,
// or two windows open side by side. They share the catalogue answer,
// SExtractor's catalogues and the temporary copies; each must still report
// its own field's result, or refuse with the lock's message, never the
// other's. Each run's result is compared with the same run made alone.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/catalogue_download.h"
#include "catalogue/server_menu.h"
#include "cli/cli_harness.h"
#include "cli_process.h"
#include "core/folder_lock.h"
#include "core/headless_ui.h"
#include "run/calibration_run.h"
#include "run/folder_turns.h"
#include "run/startup.h"
#include "run/window_commands.h"
#include "selection/image_selection.h"
#include "support/http_server.h"
#include "support/scratch_folder.h"
#include "synthetic_sky/synthetic_sky.h"

namespace vellumar::testing {
namespace {

using namespace std::chrono_literals;

// Two small fields in different parts of the sky with different colours:
// a run that read the other field's catalogue answer or SExtractor
// catalogues could not come out with its own factors.
struct TwoFields {
  TwoFields() {
    synthetic::FieldOptions a;
    a.width = 480;
    a.height = 360;
    a.counts = {.solar = 40, .border = 3, .offImage = 3, .offColour = 6, .offMagnitude = 4, .crowded = 3};
    a.baseName = "a";
    synthetic::FieldOptions b = a;
    b.baseName = "b";
    b.centreRa = 210.0;
    b.centreDec = -20.0;
    b.trueGreen = 1.6;
    b.trueBlue = 2.1;
    b.seed = 7;
    fields[0] = synthetic::generateField(a, images.path());
    fields[1] = synthetic::generateField(b, images.path());
    // Each mirror takes a moment over its answer, as a real one does: the
    // two runs of a pair are then in the middle of their downloads together.
    for (int field = 0; field < 2; ++field) servers[field].replySlowly(readFile(fields[field].answer), 1024, 10ms);
  }

  // A program folder whose first mirror is field a's server and whose
  // second is field b's ("--mirror 1" and "--mirror 2").
  void prepare(const std::filesystem::path& folder) const {
    std::string text = "[Vellumar]\n";
    for (int index = 2; index <= 9; ++index) {
      int field = index == serverIndexOfEntry(2) ? 1 : 0;
      text += "serverAddress" + std::to_string(index) + "=" + servers[field].mirrorAddress() + "\n";
    }
    writeFile(folder / "VellNOMAD.ini", text);
  }

  std::vector<std::string> arguments(int field, const std::filesystem::path& folder, const char* method) const {
    const synthetic::SyntheticField& f = fields[field];
    return {"--folder", folder.string(), "--method", method, "--mirror", field == 0 ? "1" : "2",
            "--set", "edMinMag=16.0", "--set", "edMaxMag=19.0", "--set", "minStar=50",
            "--red", f.red.string(), "--green", f.green.string(), "--blue", f.blue.string(),
            "--wcs", f.wcs.string(), "--calibrate", "--json"};
  }

  static int serverIndexOfEntry(int serverLoc) {
    CalibrationState state;
    HeadlessUi ui;
    selectServer(state.settings, state.catalogue, ui, *serverEntry(serverLoc));
    return state.catalogue.serverIndex;
  }

  ScratchFolder images;
  synthetic::SyntheticField fields[2];
  LoopbackHttpServer servers[2];
};

// What a run reports: its factors and count as printed, or its refusal.
struct Outcome {
  int exitStatus = -1;
  std::string green, blue, stars;
  std::vector<std::string> messages;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  out << "exit " << o.exitStatus << ", green " << o.green << ", blue " << o.blue << ", " << o.stars << " stars";
  for (const std::string& m : o.messages) out << "; \"" << m << "\"";
  return out;
}

Outcome outcomeOf(const CliProcess& run) {
  Outcome o;
  o.exitStatus = run.exitStatus;
  o.green = jsonStateValue(run.output, "greenFactor").value_or("?");
  o.blue = jsonStateValue(run.output, "blueFactor").value_or("?");
  o.stars = jsonStateValue(run.output, "starsUsedCount").value_or("?");
  o.messages = jsonMessages(run.output);
  return o;
}

Outcome runAlone(const std::vector<std::string>& arguments) {
  CliProcess run(arguments);
  EXPECT_TRUE(run.waitFor(180s));
  return outcomeOf(run);
}

struct MethodRow {
  const char* name;
  const char* method;
  int pairs;
};

std::ostream& operator<<(std::ostream& out, const MethodRow& row) { return out << row.name; }

class RunsSideBySide : public ::testing::TestWithParam<MethodRow> {};

TEST_P(RunsSideBySide, EachReportsItsOwnFieldNeverTheOthers) {
  const MethodRow& row = GetParam();
  TwoFields sky;
  Outcome alone[2];
  for (int field = 0; field < 2; ++field) {
    ScratchFolder folder;
    sky.prepare(folder.path());
    alone[field] = runAlone(sky.arguments(field, folder.path(), row.method));
    ASSERT_EQ(alone[field].exitStatus, 0) << alone[field];
    ASSERT_TRUE(alone[field].messages.empty()) << alone[field];
  }
  ASSERT_NE(alone[0].green, alone[1].green);

  int own = 0, refused = 0, other = 0;
  double slowest = 0;
  for (int pair = 0; pair < row.pairs; ++pair) {
    ScratchFolder folder;
    sky.prepare(folder.path());
    CliProcess a(sky.arguments(0, folder.path(), row.method));
    CliProcess b(sky.arguments(1, folder.path(), row.method));
    ASSERT_TRUE(a.waitFor(180s)) << "pair " << pair << " hung";
    ASSERT_TRUE(b.waitFor(180s)) << "pair " << pair << " hung";
    slowest = std::max({slowest, a.seconds, b.seconds});
    for (int field = 0; field < 2; ++field) {
      Outcome got = outcomeOf(field == 0 ? a : b);
      if (got == alone[field]) {
        ++own;
      } else if (got.exitStatus == 1 && got.messages.size() == 1 &&
                 got.messages[0] == "Another Vellumar run is using " + folder.path().string()) {
        ++refused;
      } else {
        ++other;
        ADD_FAILURE() << "pair " << pair << ", field " << field << ": " << got << "\nalone: " << alone[field];
      }
    }
  }
  std::cout << "[ shared   ] " << row.name << ": " << 2 * row.pairs << " runs in " << row.pairs
            << " pairs on one folder: " << own << " own results, " << refused << " refused, " << other
            << " mixed; slowest run " << slowest << " s\n";
  RecordProperty("own_results", own);
  RecordProperty("refused", refused);
  RecordProperty("mixed", other);
  EXPECT_EQ(other, 0);
  // Runs of a few seconds take turns well within the wait.
  EXPECT_EQ(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(Methods, RunsSideBySide,
                         ::testing::Values(MethodRow{"Classic", "classic", 40},
                                           MethodRow{"SExtractor", "sextractor", 40}),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder another run keeps: the run waits, and either goes on once the
// other lets go, or refuses after the bounded wait with the lock's message.
TEST(FolderHeldByAnotherRun, IsWaitedForThenRefusedWithTheLocksMessage) {
  TwoFields sky;
  ScratchFolder released, kept;
  sky.prepare(released.path());
  sky.prepare(kept.path());
  FolderLock holdReleased, holdKept;
  ASSERT_EQ(holdReleased.lock(released.path(), 0ms, nullptr), FolderLock::Outcome::held);
  ASSERT_EQ(holdKept.lock(kept.path(), 0ms, nullptr), FolderLock::Outcome::held);

  CliProcess waiting(sky.arguments(0, released.path(), "classic"));
  CliProcess refused(sky.arguments(0, kept.path(), "classic"));
  std::this_thread::sleep_for(3s);
  holdReleased.unlock();

  ASSERT_TRUE(waiting.waitFor(180s));
  ASSERT_TRUE(refused.waitFor(180s));
  std::cout << "[ lock     ] released after 3 s: done in " << waiting.seconds << " s; kept: refused after "
            << refused.seconds << " s\n";
  EXPECT_EQ(waiting.exitStatus, 0) << waiting.output;
  EXPECT_TRUE(jsonMessages(waiting.output).empty()) << waiting.output;
  EXPECT_GE(waiting.seconds, 3.0);

  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(jsonMessages(refused.output),
            std::vector<std::string>{"Another Vellumar run is using " + kept.path().string()});
  EXPECT_GE(refused.seconds, runFolderWaitSeconds);
  EXPECT_LE(refused.seconds, runFolderWaitSeconds + 30.0);
  // Nothing of the refused run's work lies in the folder.
  EXPECT_FALSE(std::filesystem::exists(kept.file("vizier.tsv")));
}

// Two windows on one folder, each calibrating again after the other: the
// answer and SExtractor's catalogues on disk are then the other window's,
// and are made again rather than taken over.
TEST(TwoWindowsOnOneFolder, EachRunAgainAfterTheOtherKeepsItsOwnResult) {
  TwoFields sky;
  ScratchFolder folder;
  sky.prepare(folder.path());
  for (int method : {1, 2}) {
    SCOPED_TRACE(method == 1 ? "Classic" : "SExtractor");
    struct Window {
      CalibrationState state;
      HeadlessUi ui;
    } windows[2];
    for (int w = 0; w < 2; ++w) {
      Window& win = windows[w];
      win.state.folders.programFolder = folder.path();
      win.state.folders.shippedFolder = std::filesystem::path(VELLUMAR_BINARY_DIR) / "bin";
      StartupOptions startup;
      startup.fetchNotices = false;
      ASSERT_TRUE(startUp(win.state, win.ui, startup));
      if (method == 2) chooseSExtractorMethod(win.state.settings, win.ui);
      win.ui.setText(Control::edMinMag, "16.0");
      win.ui.setText(Control::edMaxMag, "19.0");
      win.ui.setText(Control::minStar, "50");
      selectServer(win.state.settings, win.state.catalogue, win.ui, *serverEntry(w + 1));
      const synthetic::SyntheticField& f = sky.fields[w];
      loadRedImage(win.state.images, win.state.plate, win.state.solving, win.state.settings, win.ui,
                   f.red.string());
      loadGreenImage(win.state.images, win.ui, f.green.string());
      loadBlueImage(win.state.images, win.ui, f.blue.string());
      loadWcsImage(win.state.images, win.state.plate, win.state.solving, win.ui, f.wcs.string());
    }
    float first[2][2];
    size_t requestsBefore = sky.servers[0].requestCount();
    for (int round = 0; round < 2; ++round) {
      for (int w = 0; w < 2; ++w) {
        Window& win = windows[w];
        ASSERT_TRUE(calibrateImage(win.state, win.ui))
            << (win.ui.messages().empty() ? "" : win.ui.messages().back());
        float green = win.state.results.colorFactors[greenIndex];
        float blue = win.state.results.colorFactors[blueIndex];
        if (round == 0) {
          first[w][0] = green;
          first[w][1] = blue;
          EXPECT_NEAR(green, sky.fields[w].expectedGreenFactor, 0.05 * sky.fields[w].expectedGreenFactor);
        } else {
          EXPECT_EQ(green, first[w][0]) << "window " << w;
          EXPECT_EQ(blue, first[w][1]) << "window " << w;
        }
      }
    }
    // Window a's answer was replaced by b's in between: downloaded again.
    EXPECT_EQ(sky.servers[0].requestCount() - requestsBefore, 2u);
    for (Window& win : windows)
      shutDown(win.state.settings, win.state.images, win.state.pixels, win.state.folders, win.state.reuse,
               win.state.solving, win.ui, false);
  }
}

}  // namespace
}  // namespace vellumar::testing
