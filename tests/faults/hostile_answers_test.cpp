// Hostile catalogue mirrors, met as a user meets them: vellumar-cli
// calibrating a small field against a loopback mirror that floods it with
// blank lines, answers with a redirect it does not follow, or trickles a
// byte a second. Each row ends within its bound with its message; the
// floods are measured by the program's peak memory.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "catalogue/catalogue_download.h"
#include "catalogue/server_menu.h"
#include "cli/cli_harness.h"
#include "cli_process.h"
#include "core/calibration_state.h"
#include "core/headless_ui.h"
#include "core/time_limits.h"
#include "support/http_server.h"
#include "support/scratch_folder.h"
#include "support/short_time_limits.h"
#include "synthetic_sky/synthetic_sky.h"

namespace vellumar::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const char* const errorDownloading = "Error downloading NOMAD data.";
const char* const noUsefulStars =
    "No useful stars where found.\nTo increase the star count try...\n\nIncreasing the range for Magnitude "
    "Min/Max... or\nLowering the Dead Zone Border size... or\nLowering the Min. Star Value... or\nTry changing "
    "the \"Flip Data Vertically\" setting. ";

// A small field, a program folder whose mirrors are `server`, and the
// command line that calibrates the field there.
struct Calibration {
  explicit Calibration(const LoopbackHttpServer& server) {
    synthetic::FieldOptions options;
    options.width = 320;
    options.height = 240;
    options.counts = {.solar = 20, .border = 2, .offImage = 2, .offColour = 3, .offMagnitude = 2, .crowded = 2};
    field = synthetic::generateField(options, images.path());
    writeMirrorSettings(program.path(), server.mirrorAddress());
  }
  std::vector<std::string> arguments() const {
    return {"--folder", program.path().string(), "--red", field.red.string(), "--green", field.green.string(),
            "--blue", field.blue.string(), "--wcs", field.wcs.string(), "--calibrate", "--json"};
  }
  ScratchFolder images, program;
  synthetic::SyntheticField field;
};

// --------------------------------------------------------------- floods

struct FloodRow {
  const char* name;
  unsigned long long bytes;  // of line feeds
  long allowedGrowthKb;      // over a run on the field's own answer
  double allowedSeconds;
};

std::ostream& operator<<(std::ostream& out, const FloodRow& row) { return out << row.name; }

class AnswerFlood : public ::testing::TestWithParam<FloodRow> {};

TEST_P(AnswerFlood, IsParsedLineByLineInBoundedMemory) {
  const FloodRow& row = GetParam();
  LoopbackHttpServer server;
  Calibration calibration(server);
  server.reply(readFile(calibration.field.answer));
  CliProcess normal(calibration.arguments());
  ASSERT_TRUE(normal.waitFor(120s));
  ASSERT_EQ(normal.exitStatus, 0) << normal.output;

  server.replyGenerated(row.bytes, "\n");
  CliProcess flooded(calibration.arguments());
  ASSERT_TRUE(flooded.waitFor(std::chrono::seconds(static_cast<long>(row.allowedSeconds) + 60)));
  long growth = flooded.peakKb - normal.peakKb;
  std::cout << "[ memory   ] " << row.name << ": peak " << flooded.peakKb << " kB (" << growth
            << " kB over the field's own answer) in " << flooded.seconds << " s\n";
  RecordProperty("peak_growth_kb", std::to_string(growth));
  RecordProperty("seconds", std::to_string(flooded.seconds));
  EXPECT_EQ(flooded.exitStatus, 1);
  // Blank lines hold no star: the answer was read to its end and said so.
  EXPECT_EQ(jsonMessages(flooded.output), std::vector<std::string>{noUsefulStars});
  EXPECT_LE(growth, row.allowedGrowthKb);
  EXPECT_LE(flooded.seconds, row.allowedSeconds);
}

INSTANTIATE_TEST_SUITE_P(BlankLines, AnswerFlood,
                         ::testing::Values(FloodRow{"SixtyFourMegabytes", 64ull << 20, 32 * 1024, 120},
                                           // Just below the largest answer taken (256 MB).
                                           FloodRow{"TwoHundredFiftyMegabytes", 250ull << 20, 32 * 1024, 300}),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------- redirects

struct RedirectRow {
  const char* name;
  int status;
};

std::ostream& operator<<(std::ostream& out, const RedirectRow& row) { return out << row.name; }

class UnfollowedRedirect : public ::testing::TestWithParam<RedirectRow> {};

TEST_P(UnfollowedRedirect, IsAFailedDownloadNotAnAnswer) {
  LoopbackHttpServer server;
  Calibration calibration(server);
  // A redirect without a Location to follow; its page is no catalogue.
  server.reply(std::string(5000, '\n'), GetParam().status);
  CliProcess run(calibration.arguments());
  ASSERT_TRUE(run.waitFor(60s));
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(jsonMessages(run.output), std::vector<std::string>{errorDownloading});
  EXPECT_EQ(jsonStateValue(run.output, "lastDownloadKey"), "failed");
}

INSTANTIATE_TEST_SUITE_P(Statuses, UnfollowedRedirect,
                         ::testing::Values(RedirectRow{"MultipleChoices300", 300},
                                           RedirectRow{"FoundWithoutLocation302", 302},
                                           RedirectRow{"NotModified304", 304},
                                           RedirectRow{"TemporaryWithoutLocation307", 307}),
                         [](const auto& info) { return std::string(info.param.name); });

// -------------------------------------------------------------- trickle

// A byte a second keeps the connection open for ever; below 100 bytes a
// second over 30 s the mirror counts as gone, as a silent one does.
TEST(TricklingMirror, IsGivenUpAfterThirtySlowSecondsLikeASilentOne) {
  ShortTimeLimits shortLimits;
  const double limit = std::chrono::duration<double>(timeLimit(30s)).count();
  LoopbackHttpServer trickling, silent;
  trickling.replySlowly(std::string(3600, 'x'), 1, 1000ms);
  silent.staySilent();
  Calibration byTrickle(trickling), bySilence(silent);
  CliProcess trickle(byTrickle.arguments());
  CliProcess quiet(bySilence.arguments());
  ASSERT_TRUE(trickle.waitFor(120s)) << "never given up";
  ASSERT_TRUE(quiet.waitFor(120s)) << "never given up";
  std::cout << "[ elapsed  ] a byte a second: given up after " << trickle.seconds
            << " s; silent: given up after " << quiet.seconds << " s\n";
  RecordProperty("trickle_seconds", std::to_string(trickle.seconds));
  EXPECT_EQ(jsonMessages(trickle.output),
            std::vector<std::string>{std::string(errorDownloading) +
                                     "\nThe mirror sent less than 100 bytes a second for 30 seconds: try another "
                                     "one in the Server menu."});
  EXPECT_EQ(jsonMessages(quiet.output),
            std::vector<std::string>{std::string(errorDownloading) +
                                     "\nThe mirror sent nothing for 30 seconds: try another one in the Server menu."});
  for (const CliProcess* run : {&trickle, &quiet}) {
    EXPECT_EQ(run->exitStatus, 1);
    EXPECT_GE(run->seconds, limit);
    EXPECT_LE(run->seconds, 2 * limit + 2.0);
  }
}

// Cancel Download works all through a trickle, to its last second.
TEST(TricklingMirror, CancelWorksThroughout) {
  ShortTimeLimits shortLimits(0.2);
  LoopbackHttpServer server;
  server.replySlowly(std::string(3600, 'x'), 1, 1000ms);
  ScratchFolder folder;
  CalibrationState state;
  HeadlessUi ui;
  state.folders.programFolder = folder.path();
  state.addresses.serverAddress[2] = server.mirrorAddress();
  state.plate.vizierPosition = "&-c=150.0+30.0&-c.rm=20.0";
  ui.setText(Control::Edit5, "/images/field_wcs.fit");
  selectServer(state.settings, state.catalogue, ui, Control::vizierFrance);
  Clock::time_point start = Clock::now();
  ui.onProcessMessages = [&] {
    if (Clock::now() - start >= timeLimit(27s)) state.run.downloadCancel = true;
  };
  EXPECT_FALSE(downloadVizier(state.run, state.reuse, state.catalogue, state.folders, state.settings,
                              state.addresses, state.plate, ui));
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::cout << "[ elapsed  ] cancelled at 9/10 of the limit: ended after " << seconds << " s\n";
  EXPECT_EQ(ui.messages(), std::vector<std::string>{"Download aborted by the user."});
  EXPECT_LE(seconds, std::chrono::duration<double>(timeLimit(29s)).count());
}

}  // namespace
}  // namespace vellumar::testing
