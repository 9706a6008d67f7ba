/*
 * Runs downloadVizier against local test servers and checks the request sent, the file written,
 * the messages, the panel state and the reuse key left behind. Fixture points one mirror slot at a
 * server and owns the answer's folder, so a test starts its server first and passes the address
 * in. RecordingUi snapshots the panel at progress captions, and the onProcessMessages hook lets a
 * test act in mid-transfer, for instance to cancel. The reuse key links successive runs: a success
 * stores field and mirror, a failed transfer stores "failed", and a later run with an equal key
 * sends no request.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue_download.h"
#include "catalogue/nomad_parser.h"
#include "core/calibration_state.h"
#include "core/headless_ui.h"
#include "core/time_limits.h"
#include "support/http_server.h"
#include "support/scratch_folder.h"
#include "support/short_time_limits.h"

namespace vellumar {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackHttpServer;
using testing::readFile;
using testing::ResettingServer;
using testing::ScratchFolder;

// The same text must close expectedTarget below, because the query ends with the plate's position
// string unchanged. Edit both together.
constexpr const char* position = "&-c=123.456787+12.345678&-c.rm=23.456";
// Compared as one whole string, so the order of the parameters and their escaping count too: the
// comma in the column list travels as %2C, while the plus signs stay as they are.
constexpr const char* expectedTarget =
    "/viz-bin/asu-tsv?-source=+NOMAD&-out.add=_RAJ%2C_DEJ&-to=&-out.max=100000&-meta.ucd=2"
    "&-meta.foot=1&Bmag=10..20&Vmag=10..20&Rmag=10..20&-c=123.456787+12.345678&-c.rm=23.456";

// A headless window that also keeps every caption written to FTPlabel and
// what the panel showed at that moment.
class RecordingUi : public HeadlessUi {
 public:
  // The three flags are copied when the caption is written. Reading them after the run would be
  // too late, since the panel is closed again by then.
  struct Caption {
    std::string text;
    bool cancelEnabled;
    bool panelVisible;
    bool animating;
  };
  // The base class stores the text first, so the window already shows the new caption when the
  // snapshot is taken. Other controls pass through unrecorded.
  void setText(Control control, const std::string& text) override {
    HeadlessUi::setText(control, text);
    if (control == Control::FTPlabel)
      captions.push_back(
          {text, enabled(Control::Button8), visible(Control::ftpPanel), animating(Control::Animate)});
  }
  std::vector<Caption> captions;
  // Drops the flags so that a test can compare the whole sequence of captions with a plain list of
  // strings, repeats included.
  std::vector<std::string> captionTexts() const {
    std::vector<std::string> texts;
    for (const Caption& c : captions) texts.push_back(c.text);
    return texts;
  }
};

// A program folder, a WCS field and the Strasbourg entry pointed at `mirror`,
// with Button8 disabled as the run leaves it before the download.
struct Fixture {
  // Declared first, so the folder exists before the state that refers to its path and is destroyed
  // last.
  ScratchFolder folder;
  CalibrationState state;
  RecordingUi ui;

  // The mirror goes into slot 2 because that is the index vizierFrance selects, which also gives
  // the 2 in the key "/images/m42_wcs.fit23". The text of Edit5 is the field part of that key, so
  // it has to be set before a download runs.
  explicit Fixture(const std::string& mirror) {
    state.folders.programFolder = folder.path();
    state.addresses.serverAddress[2] = mirror;
    state.plate.vizierPosition = position;
    ui.setText(Control::Edit5, "/images/m42_wcs.fit");
    selectServer(state.settings, state.catalogue, ui, Control::vizierFrance);
    // Starting from a disabled button makes a later enabled state proof that the download itself
    // switched it on.
    ui.setEnabled(Control::Button8, false);
  }
  // Built from the scratch folder and not from state.folders, so it keeps naming the original
  // place even when a test redirects programFolder.
  std::filesystem::path answer() const { return folder.file("vizier.tsv"); }
  // Holds after success and after failure alike. EXPECT is used so that a panel left open doesn't
  // hide the checks that follow the call.
  void expectPanelClosed() const {
    EXPECT_FALSE(ui.visible(Control::ftpPanel));
    EXPECT_FALSE(ui.animating(Control::Animate));
  }
};

// Every byte value, CR and LF in several combinations: nothing may be changed.
std::string awkwardBytes(size_t size) {
  // The counter i runs separately from the length, since line ends are slipped in after i = 0, 97,
  // 194 and so on. All 256 values have appeared after 268 bytes: 256 from the counter and three
  // groups of four. Shorter results lack the high values.
  std::string bytes;
  for (size_t i = 0; bytes.size() < size; ++i) {
    bytes += static_cast<char>(i % 256);
    if (i % 97 == 0) bytes += "\r\n\n\r";
  }
  // The last round may overshoot by up to four bytes: for size 1 the first round already adds
  // five. Cutting back gives exactly the requested length.
  bytes.resize(size);
  return bytes;
}

// The plain successful run, which fixes everything a success leaves behind: the file, its name in
// the catalogue state, the key, no messages, a closed panel and an enabled Button8.
TEST(DownloadVizier, SavesTheAnswerByteForByteFromTheExactQuery) {
  LoopbackHttpServer server;
  std::string body = awkwardBytes(5000);
  server.reply(body);
  Fixture f(server.mirrorAddress());

  ASSERT_TRUE(downloadVizier(f.state.run, f.state.reuse, f.state.catalogue, f.state.folders, f.state.settings,
                             f.state.addresses, f.state.plate, f.ui));
  EXPECT_EQ(readFile(f.answer()), body);
  EXPECT_EQ(f.state.catalogue.dataFileName, f.answer().string());
  // ASSERT and not EXPECT, because the next lines index the first request and would read past the
  // end of an empty list.
  ASSERT_EQ(server.requestCount(), 1u);
  EXPECT_EQ(server.requests()[0].target, expectedTarget);
  EXPECT_EQ(server.requests()[0].userAgent, "Vellumar");
  // The key is the field text, then the server index 2, then a 3. With the mirror at index 8 the
  // same field gives "83" at the end.
  EXPECT_EQ(f.state.reuse.lastDownloadKey, "/images/m42_wcs.fit23");
  EXPECT_TRUE(f.ui.messages().empty());
  f.expectPanelClosed();
  EXPECT_TRUE(f.ui.enabled(Control::Button8));
}

// With no body there is no piece to write, so the file has to be created independently of arriving
// data. Existence is asserted first because file_size throws for a missing file.
TEST(DownloadVizier, AnEmptyAnswerStillLeavesItsFile) {
  LoopbackHttpServer server;
  server.reply("");
  Fixture f(server.mirrorAddress());
  ASSERT_TRUE(downloadVizier(f.state.run, f.state.reuse, f.state.catalogue, f.state.folders, f.state.settings,
                             f.state.addresses, f.state.plate, f.ui));
  ASSERT_TRUE(std::filesystem::exists(f.answer()));
  EXPECT_EQ(std::filesystem::file_size(f.answer()), 0u);
  EXPECT_TRUE(f.ui.enabled(Control::Button8));  // enabled with the panel, before any piece
}

// The first server only redirects, so the saved text can come from nowhere but the second one. The
// target check there shows that path and query survive the redirect in full.
TEST(DownloadVizier, FollowsARedirectToAnotherServer) {
  LoopbackHttpServer moved;
  LoopbackHttpServer current;
  moved.redirectTo(current.baseUrl());
  current.reply("the answer");
  Fixture f(moved.mirrorAddress());
  ASSERT_TRUE(downloadVizier(f.state.run, f.state.reuse, f.state.catalogue, f.state.folders, f.state.settings,
                             f.state.addresses, f.state.plate, f.ui));
  EXPECT_EQ(readFile(f.answer()), "the answer");
  ASSERT_EQ(current.requestCount(), 1u);
  EXPECT_EQ(current.requests()[0].target, expectedTarget);
}

// The running count after each piece: written / 1024 rounded, halves to
// even, so 512 bytes add nothing and 513 add one.
struct PieceCase {
  // Also becomes the test's name through the generator at the instantiation, so it may hold only
  // letters, digits and underscores and must be unique in the list.
  const char* name;
  // Sizes in bytes as the server sends them, not as the download hands them on: a single block of
  // 2560 yields three captions.
  std::vector<size_t> pieces;
  std::vector<std::string> captions;  // after the cleared caption
};

// GoogleTest finds this overload through the namespace of PieceCase, so it must stay beside the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const PieceCase& c, std::ostream* os) { *os << c.name; }

class ProgressCount : public ::testing::TestWithParam<PieceCase> {};

// Compares the complete caption list, so a missing, additional or reordered count fails. The panel
// flags are then checked for the captions written while data was arriving.
TEST_P(ProgressCount, ShowsTheRunningKilobytesAfterEachPiece) {
  const PieceCase& c = GetParam();
  // The body length is derived from the piece sizes, so a new case needs no separate total that
  // could disagree with them.
  size_t total = 0;
  for (size_t size : c.pieces) total += size;
  LoopbackHttpServer server;
  server.replyInPieces(awkwardBytes(total), c.pieces, 40ms);
  Fixture f(server.mirrorAddress());

  ASSERT_TRUE(downloadVizier(f.state.run, f.state.reuse, f.state.catalogue, f.state.folders, f.state.settings,
                             f.state.addresses, f.state.plate, f.ui));
  // The run first clears the caption, which is recorded as an empty text ahead of the counts.
  std::vector<std::string> expected = {""};
  expected.insert(expected.end(), c.captions.begin(), c.captions.end());
  EXPECT_EQ(f.ui.captionTexts(), expected);
  // Guards the access to the first caption and makes sure the loop below has at least one progress
  // caption to check.
  ASSERT_GE(f.ui.captions.size(), 2u);
  EXPECT_FALSE(f.ui.captions[0].cancelEnabled);  // cleared before anything arrived
  for (size_t i = 1; i < f.ui.captions.size(); ++i) {
    EXPECT_TRUE(f.ui.captions[i].cancelEnabled);
    EXPECT_TRUE(f.ui.captions[i].panelVisible);
    EXPECT_TRUE(f.ui.captions[i].animating);
  }
  EXPECT_EQ(readFile(f.answer()).size(), total);
  f.expectPanelClosed();
}

// Counts follow the running total, not the piece. 1500 bytes are 1.46 KB, so the second caption
// repeats "1 KB". The block of 2560 is counted at 1024, 2048 and 2560 bytes, where 2.5 rounds to
// the even 2. The three pieces end at 2561 bytes, just above 2.5, which gives 3.
INSTANTIATE_TEST_SUITE_P(
    Pieces, ProgressCount,
    ::testing::Values(PieceCase{"FullThenRest1500", {1024, 476}, {"1 KB", "1 KB"}},
                      PieceCase{"HalfKilobyteAddsNothing", {512}, {"0 KB"}},
                      PieceCase{"JustOverHalfAddsOne", {513}, {"1 KB"}},
                      PieceCase{"LargeBlockIsHandedOnInKilobytes", {2560}, {"1 KB", "2 KB", "2 KB"}},
                      PieceCase{"ThreePieces", {1024, 1024, 513}, {"1 KB", "2 KB", "3 KB"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Two runs on one fixture. The first is stopped part way and must leave "failed" as its key, since
// a key that matched the field would make the second run reuse the partial file.
TEST(DownloadCancel, DuringASlowAnswerKeepsThePartialFileUntilTheNextRun) {
  LoopbackHttpServer server;
  std::string body = awkwardBytes(40 * 1024);
  server.replySlowly(body, 1024, 30ms);
  Fixture f(server.mirrorAddress());
  // Runs whenever the download lets the window process its messages. The caption reads "2 KB" once
  // 2048 bytes are written, so the cancel falls at a known point and the file length can be
  // checked exactly.
  f.ui.onProcessMessages = [&] {
    if (f.ui.text(Control::FTPlabel) == "2 KB") f.state.run.downloadCancel = true;  // Cancel clicked
  };

  EXPECT_FALSE(downloadVizier(f.state.run, f.state.reuse, f.state.catalogue, f.state.folders,
                              f.state.settings, f.state.addresses, f.state.plate, f.ui));
  EXPECT_EQ(f.ui.messages(), std::vector<std::string>{"Download aborted by the user."});
  EXPECT_EQ(f.state.reuse.lastDownloadKey, "failed");
  f.expectPanelClosed();
  ASSERT_TRUE(std::filesystem::exists(f.answer()));
  // Comparing with a prefix of the body, and not only the length, shows that the kept part is
  // unaltered.
  EXPECT_EQ(readFile(f.answer()), body.substr(0, 2048));  // stopped after the piece in hand

  // The next run starts afresh: the flag is reset, the partial file replaced.
  f.ui.onProcessMessages = nullptr;
  // The hook is removed first, because a caption of "2 KB" in the second run would cancel it
  // again. Old messages are cleared so that the final check sees only what the second run reports.
  f.ui.clearEvents();
  server.reply(body);
  ASSERT_TRUE(downloadVizier(f.state.run, f.state.reuse, f.state.catalogue, f.state.folders, f.state.settings,
                             f.state.addresses, f.state.plate, f.ui));
  // The test never resets the flag itself, so a false value here shows that the run did.
  EXPECT_FALSE(f.state.run.downloadCancel);
  EXPECT_EQ(readFile(f.answer()), body);
  EXPECT_EQ(server.requestCount(), 2u);
  EXPECT_TRUE(f.ui.messages().empty());
}

// Cancelling must not depend on data arriving. The server accepts the request and stays quiet, so
// the window hook is the only place where the flag can be set.
TEST(DownloadCancel, WorksWithinASecondWhileTheServerSendsNothing) {
  LoopbackHttpServer server;
  server.staySilent();
  Fixture f(server.mirrorAddress());
  auto start = std::chrono::steady_clock::now();
  // The zero time point means "not pressed yet". It is checked after the run, since otherwise a
  // download that failed by itself would pass for a cancelled one.
  std::chrono::steady_clock::time_point pressed{};
  bool cancelEnabled = false;
  f.ui.onProcessMessages = [&] {
    auto now = std::chrono::steady_clock::now();
    // Presses once, and only after 300 ms with the request at the server, so the cancel hits the
    // wait for an answer and not the connecting phase.
    if (!f.state.run.downloadCancel && now - start > 300ms && server.requestCount() == 1) {
      // Not a byte has come, and "Cancel Download" (which Esc clicks) works.
      cancelEnabled = f.ui.enabled(Control::Button8);
      f.state.run.downloadCancel = true;
      pressed = now;
    }
  };

  EXPECT_FALSE(downloadVizier(f.state.run, f.state.reuse, f.state.catalogue, f.state.folders,
                              f.state.settings, f.state.addresses, f.state.plate, f.ui));
  auto ended = std::chrono::steady_clock::now();
  ASSERT_NE(pressed, std::chrono::steady_clock::time_point{});
  EXPECT_LT(ended - pressed, 1s);
  EXPECT_EQ(f.ui.messages(), std::vector<std::string>{"Download aborted by the user."});
  EXPECT_EQ(f.state.reuse.lastDownloadKey, "failed");
  EXPECT_TRUE(cancelEnabled);
  f.expectPanelClosed();
}

// Here nobody cancels and the download has to give up by itself, with a message of its own that
// differs from other transfer errors.
TEST(DownloadSilentMirror, IsGivenUpOn30SecondsWithoutAByte) {
  // Declared before the server and the fixture, so it stays in force until both are gone. The
  // bounds below pass through timeLimit as well, while the message keeps naming the nominal 30
  // seconds.
  testing::ShortTimeLimits shortLimits;
  LoopbackHttpServer server;
  server.staySilent();
  Fixture f(server.mirrorAddress());
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(downloadVizier(f.state.run, f.state.reuse, f.state.catalogue, f.state.folders,
                              f.state.settings, f.state.addresses, f.state.plate, f.ui));
  auto waited = std::chrono::steady_clock::now() - start;
  // Two-sided on purpose: the lower bound catches giving up too early, the upper one a limit that
  // is noticed late.
  EXPECT_GE(waited, timeLimit(30s));
  EXPECT_LT(waited, timeLimit(35s));
  EXPECT_EQ(f.ui.messages(), std::vector<std::string>{"Error downloading NOMAD data.\nThe mirror sent nothing for "
                                                      "30 seconds: try another one in the Server menu."});
  EXPECT_EQ(f.state.reuse.lastDownloadKey, "failed");
  f.expectPanelClosed();
}

// Transfers that fail: each keeps its server alive for the test.
struct FailureCase {
  const char* name;
  // Writes the address to use into mirror and returns the owner of the server, or null when the
  // case needs none. A shared_ptr<void> made from a typed one still runs the right destructor, so
  // different server classes fit one signature.
  std::function<std::shared_ptr<void>(std::string& mirror)> start;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Adds nothing to the base but the parameter type. The instantiated suite is named
// Transfers/DownloadFailure, so the plain TEST cases further down can use the bare name without a
// clash.
class DownloadFailure : public ::testing::TestWithParam<FailureCase> {};

// Whatever goes wrong in the transfer, the user sees one and the same message and the key becomes
// "failed".
TEST_P(DownloadFailure, ReportsErrorDownloadingAndMarksTheKeyFailed) {
  std::string mirror;
  // Must stay in a local variable although it is not used again: dropping the pointer would
  // destroy the server before the download starts.
  std::shared_ptr<void> server = GetParam().start(mirror);
  Fixture f(mirror);
  // A recognisable earlier value, so the check for "failed" proves that the key was overwritten.
  f.state.reuse.lastDownloadKey = "an older key";

  EXPECT_FALSE(downloadVizier(f.state.run, f.state.reuse, f.state.catalogue, f.state.folders,
                              f.state.settings, f.state.addresses, f.state.plate, f.ui));
  EXPECT_EQ(f.ui.messages(), std::vector<std::string>{"Error downloading NOMAD data."});
  EXPECT_EQ(f.state.reuse.lastDownloadKey, "failed");
  f.expectPanelClosed();
}

INSTANTIATE_TEST_SUITE_P(Transfers, DownloadFailure,
                         ::testing::Values(FailureCase{"ConnectionRefused",
                                                       [](std::string& mirror) {
                                                         // Nothing listens on this port, so connecting fails
                                                         // at once and there is no server to keep alive.
                                                         mirror =
                                                             "http://127.0.0.1:" +
                                                             std::to_string(testing::unusedLoopbackPort()) +
                                                             "/viz-bin/asu-tsv?";
                                                         return std::shared_ptr<void>();
                                                       }},
                                           FailureCase{"ResetBeforeTheFirstByte",
                                                       [](std::string& mirror) {
                                                         // The address is read while the server is already
                                                         // running, and the returned pointer shares
                                                         // ownership, so the server outlives this function.
                                                         auto server = std::make_shared<ResettingServer>();
                                                         mirror = server->mirrorAddress();
                                                         return std::shared_ptr<void>(server);
                                                       }},
                                           FailureCase{"ResetInMidAnswer",
                                                       [](std::string& mirror) {
                                                         // Part of the answer gets through before the reset,
                                                         // unlike the case above. Bytes already received must
                                                         // not turn the transfer into a success.
                                                         auto server = std::make_shared<ResettingServer>(
                                                             std::string(1500, 'x'), 6000);
                                                         mirror = server->mirrorAddress();
                                                         return std::shared_ptr<void>(server);
                                                       }},
                                           FailureCase{"ServerErrorPage",
                                                       [](std::string& mirror) {
                                                         auto server = std::make_shared<LoopbackHttpServer>();
                                                         // The body arrives completely here, so only the
                                                         // status code can tell that the transfer failed.
                                                         server->reply("<html>Internal Server Error</html>",
                                                                       500);
                                                         mirror = server->mirrorAddress();
                                                         return std::shared_ptr<void>(server);
                                                       }},
                                           FailureCase{"NotFoundPage",
                                                       [](std::string& mirror) {
                                                         auto server = std::make_shared<LoopbackHttpServer>();
                                                         server->reply("no such service", 404);
                                                         mirror = server->mirrorAddress();
                                                         return std::shared_ptr<void>(server);
                                                       }},
                                           FailureCase{"RedirectLoop",
                                                       [](std::string& mirror) {
                                                         auto server = std::make_shared<LoopbackHttpServer>();
                                                         // A redirect without an end has to finish as an
                                                         // ordinary error and not keep the run busy.
                                                         server->redirectLoop();
                                                         mirror = server->mirrorAddress();
                                                         return std::shared_ptr<void>(server);
                                                       }},
                                           FailureCase{"AddressWithoutScheme",
                                                       [](std::string& mirror) {
                                                         mirror = "127.0.0.1/viz-bin/asu-tsv?";
                                                         return std::shared_ptr<void>();
                                                       }},
                                           FailureCase{"NonWebScheme",
                                                       [](std::string& mirror) {
                                                         // A local file address must fail as well, so that a
                                                         // mirror entry cannot make the download read from
                                                         // the disk.
                                                         mirror = "file:///etc/passwd?";
                                                         return std::shared_ptr<void>();
                                                       }}),
                         [](const auto& info) { return std::string(info.param.name); });

// The failed run writes the error body to the answer's name and leaves it there. The second run on
// the same fixture then fetches again and replaces the page.
TEST(DownloadFailure, AnErrorPageStaysOnDiskLikeAPartialAnswer) {
  LoopbackHttpServer server;
  server.reply("<html>503 Service Unavailable</html>", 503);
  Fixture f(server.mirrorAddress());
  EXPECT_FALSE(downloadVizier(f.state.run, f.state.reuse, f.state.catalogue, f.state.folders,
                              f.state.settings, f.state.addresses, f.state.plate, f.ui));
  EXPECT_EQ(readFile(f.answer()), "<html>503 Service Unavailable</html>");

  // The parser is not reached by the run, but the kept page is no FOV verdict.
  server.reply("answer");
  f.ui.clearEvents();
  EXPECT_TRUE(downloadVizier(f.state.run, f.state.reuse, f.state.catalogue, f.state.folders, f.state.settings,
                             f.state.addresses, f.state.plate, f.ui));
  EXPECT_EQ(readFile(f.answer()), "answer");
}

// The mirror in slot 2 would answer, so zero requests show that a wrong index is refused and not
// replaced by a valid one.
TEST(DownloadFailure, AnIndexOutsideTheMirrorsReachesNoServer) {
  LoopbackHttpServer server;
  server.reply("answer");
  for (int index : {0, 1, 10, -3}) {
    Fixture f(server.mirrorAddress());
    // Set after the constructor, because selectServer has put 2 there. A new fixture for each
    // index keeps messages and keys of earlier rounds out of the checks.
    f.state.catalogue.serverIndex = index;
    EXPECT_FALSE(downloadVizier(f.state.run, f.state.reuse, f.state.catalogue, f.state.folders,
                                f.state.settings, f.state.addresses, f.state.plate, f.ui))
        << index;
    EXPECT_EQ(f.ui.messages(), std::vector<std::string>{"Error downloading NOMAD data."}) << index;
    EXPECT_EQ(f.state.reuse.lastDownloadKey, "failed");
  }
  EXPECT_EQ(server.requestCount(), 0u);
}

// This error comes before any transfer, which is why the older key survives here while failed
// transfers overwrite it with "failed".
TEST(DownloadFailure, AFileThatCannotBeCreatedIsReportedWithTheSuffixAndKeepsTheKey) {
  LoopbackHttpServer server;
  server.reply("answer");
  Fixture f(server.mirrorAddress());
  // Points inside the scratch folder at a directory nobody creates, so opening the file fails on
  // any machine.
  f.state.folders.programFolder = f.folder.file("no such folder");
  f.state.reuse.lastDownloadKey = "an older key";
  EXPECT_FALSE(downloadVizier(f.state.run, f.state.reuse, f.state.catalogue, f.state.folders,
                              f.state.settings, f.state.addresses, f.state.plate, f.ui));
  std::string expected = "Cannot open file \"" + (f.folder.file("no such folder") / "vizier.tsv").string() +
                         "\". No such file or directory... in function downloadVizier";
  EXPECT_EQ(f.ui.messages(), std::vector<std::string>{expected});
  EXPECT_EQ(f.state.reuse.lastDownloadKey, "an older key");
  f.expectPanelClosed();
}

// A transfer that ends well is not enough: when the written file has vanished by then, the run
// returns false, asks for another try and marks the key.
TEST(DownloadFailure, AnswerGoneAfterTheTransferAsksToTryAgain) {
  LoopbackHttpServer server;
  server.replySlowly(std::string(3000, 'a'), 1024, 20ms);
  Fixture f(server.mirrorAddress());
  // The answer being written, under its fresh name, removed meanwhile.
  f.ui.onProcessMessages = [&] {
    // The rfind with position 0 is a test for "starts with". The part after the prefix differs
    // from run to run, so the folder is searched instead of naming the file.
    for (const auto& entry : std::filesystem::directory_iterator(f.folder.path()))
      if (entry.path().filename().string().rfind("vizier.tsv.tmp-", 0) == 0) std::filesystem::remove(entry.path());
  };
  EXPECT_FALSE(downloadVizier(f.state.run, f.state.reuse, f.state.catalogue, f.state.folders,
                              f.state.settings, f.state.addresses, f.state.plate, f.ui));
  EXPECT_EQ(f.ui.messages(), std::vector<std::string>{"Download failed... try again."});
  EXPECT_EQ(f.state.reuse.lastDownloadKey, "failed");
}

// A link planted at the answer's name while the answer arrives (as often as
// the window runs) is replaced by the answer; the file it leads to is never
// written, and the download succeeds.
TEST(DownloadVizier, ALinkPlantedDuringTheTransferIsReplacedNeverWrittenThrough) {
  LoopbackHttpServer server;
  server.replySlowly(std::string(3000, 'a'), 1024, 20ms);
  Fixture f(server.mirrorAddress());
  // A folder of its own, so the file the link leads to does not show up in the listing of the
  // program folder at the end.
  ScratchFolder victim;
  std::filesystem::path precious = victim.file("precious.txt");
  testing::writeFile(precious, "the user's own");
  int planted = 0;
  f.ui.onProcessMessages = [&] {
    std::error_code ec;
    // The error_code overloads keep a missing file from throwing inside the hook. Whatever stands
    // at the name is removed first, since create_symlink fails on an existing entry.
    if (!std::filesystem::is_symlink(f.answer(), ec)) {
      std::filesystem::remove(f.answer(), ec);
      std::filesystem::create_symlink(precious, f.answer(), ec);
      if (!ec) ++planted;
    }
  };
  EXPECT_TRUE(downloadVizier(f.state.run, f.state.reuse, f.state.catalogue, f.state.folders, f.state.settings,
                             f.state.addresses, f.state.plate, f.ui))
      << (f.ui.messages().empty() ? "" : f.ui.messages()[0]);
  // The hook refers to locals declared after the fixture, which are destroyed before it, so it is
  // taken out as soon as the run is over.
  f.ui.onProcessMessages = nullptr;
  // Without this check the test could pass although no link was ever in place. Only successful
  // creations were counted.
  EXPECT_GT(planted, 0);
  EXPECT_FALSE(std::filesystem::is_symlink(f.answer()));
  EXPECT_EQ(readFile(f.answer()), std::string(3000, 'a'));
  EXPECT_EQ(readFile(precious), "the user's own");
  // Anything besides the answer, such as a leftover temporary file, fails here.
  for (const auto& entry : std::filesystem::directory_iterator(f.folder.path()))
    EXPECT_EQ(entry.path().filename(), "vizier.tsv") << "left behind: " << entry.path();
}

// Reuse is decided by the key alone and not by the disk. With the file deleted the run still
// returns true without a request, and it is loadAladinData that reports the missing file.
TEST(DownloadReuse, TheSameFieldAndMirrorAreFetchedOnceEvenWhenTheFileWentAway) {
  LoopbackHttpServer server;
  server.reply("answer");
  Fixture f(server.mirrorAddress());
  ASSERT_TRUE(downloadVizier(f.state.run, f.state.reuse, f.state.catalogue, f.state.folders, f.state.settings,
                             f.state.addresses, f.state.plate, f.ui));
  f.state.plate.vizierPosition = "&-c=1.000000+1.000000&-c.rm=1.000";  // the position is no part of the key
  ASSERT_TRUE(downloadVizier(f.state.run, f.state.reuse, f.state.catalogue, f.state.folders, f.state.settings,
                             f.state.addresses, f.state.plate, f.ui));
  EXPECT_EQ(server.requestCount(), 1u);

  std::filesystem::remove(f.answer());
  ASSERT_TRUE(downloadVizier(f.state.run, f.state.reuse, f.state.catalogue, f.state.folders, f.state.settings,
                             f.state.addresses, f.state.plate, f.ui));
  EXPECT_EQ(server.requestCount(), 1u);
  EXPECT_FALSE(loadAladinData(f.state.pixels, f.state.catalogue, f.state.results, f.state.scratch,
                              f.state.folders, f.state.reuse, f.ui));
  EXPECT_EQ(f.ui.messages(),
            std::vector<std::string>{"Data file not found.\nSelecting a different server may help."});
}

// Changes one part of the key at a time, first the mirror and then the field, and expects one more
// request after each.
TEST(DownloadReuse, AnotherMirrorOrAnotherWcsFieldFetchesAgain) {
  LoopbackHttpServer server;
  server.reply("answer");
  Fixture f(server.mirrorAddress());
  // Both slots lead to the same server, so its request count covers both mirrors and the index is
  // the only difference.
  f.state.addresses.serverAddress[8] = server.mirrorAddress();
  ASSERT_TRUE(downloadVizier(f.state.run, f.state.reuse, f.state.catalogue, f.state.folders, f.state.settings,
                             f.state.addresses, f.state.plate, f.ui));
  selectServer(f.state.settings, f.state.catalogue, f.ui, Control::CambridgeUSA1);
  ASSERT_TRUE(downloadVizier(f.state.run, f.state.reuse, f.state.catalogue, f.state.folders, f.state.settings,
                             f.state.addresses, f.state.plate, f.ui));
  EXPECT_EQ(server.requestCount(), 2u);
  EXPECT_EQ(f.state.reuse.lastDownloadKey, "/images/m42_wcs.fit83");
  f.ui.setText(Control::Edit5, "Using Red File");
  ASSERT_TRUE(downloadVizier(f.state.run, f.state.reuse, f.state.catalogue, f.state.folders, f.state.settings,
                             f.state.addresses, f.state.plate, f.ui));
  EXPECT_EQ(server.requestCount(), 3u);
}

// The hook changes Edit5 while the first answer is arriving. The key must still name the field the
// query was sent for, otherwise the next run would take the old answer for the new field.
TEST(DownloadReuse, AFieldChosenDuringTheTransferIsNotCreditedWithItsAnswer) {
  LoopbackHttpServer server;
  server.replySlowly(std::string(3000, 'a'), 1024, 20ms);
  Fixture f(server.mirrorAddress());
  f.ui.onProcessMessages = [&] { f.ui.setText(Control::Edit5, "/images/other_field.fit"); };
  ASSERT_TRUE(downloadVizier(f.state.run, f.state.reuse, f.state.catalogue, f.state.folders, f.state.settings,
                             f.state.addresses, f.state.plate, f.ui));
  EXPECT_EQ(f.state.reuse.lastDownloadKey, "/images/m42_wcs.fit23");
  f.ui.onProcessMessages = nullptr;
  server.reply("the other field");
  ASSERT_TRUE(downloadVizier(f.state.run, f.state.reuse, f.state.catalogue, f.state.folders, f.state.settings,
                             f.state.addresses, f.state.plate, f.ui));
  EXPECT_EQ(readFile(f.answer()), "the other field");
  EXPECT_EQ(server.requestCount(), 2u);
}

}  // namespace
}  // namespace vellumar

namespace vellumar {
namespace {

// Sets an environment variable for the time of a test.
class ScopedEnvironment {
 public:
  // The old value is copied into a string before setenv, because the pointer from getenv may no
  // longer be valid after the variable changes.
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  // An empty optional means the variable was not set, which differs from being set to an empty
  // text, so it is removed and not blanked.
  ~ScopedEnvironment() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object. The callers pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

// The .invalid domain is reserved and never resolves, so an answer can only have come through the
// proxy.
TEST(DownloadProxy, TheSystemProxyCarriesTheQueryToARemoteMirror) {
  LoopbackHttpServer proxy;
  proxy.reply("answer through the proxy");
  ScopedEnvironment setting("http_proxy", proxy.baseUrl());
  // Overrides a list from the machine's own environment that might exempt the mirror. Both
  // settings are restored in reverse order when the test ends.
  ScopedEnvironment noBypass("no_proxy", "");
  Fixture f("http://vizier.mirror.invalid/viz-bin/asu-tsv?");
  ASSERT_TRUE(downloadVizier(f.state.run, f.state.reuse, f.state.catalogue, f.state.folders, f.state.settings,
                             f.state.addresses, f.state.plate, f.ui))
      << ::testing::PrintToString(f.ui.messages());
  EXPECT_EQ(readFile(f.answer()), "answer through the proxy");
  ASSERT_EQ(proxy.requestCount(), 1u);
  // A request to an HTTP proxy names scheme and host in its target, whereas a direct request
  // carries only path and query.
  EXPECT_EQ(proxy.requests()[0].target, std::string("http://vizier.mirror.invalid") + expectedTarget);
}

// The proxy setting leads to a port where nothing listens, so the download can succeed only by
// leaving the proxy out.
TEST(DownloadProxy, ALoopbackMirrorIsReachedDirectly) {
  LoopbackHttpServer mirror;
  mirror.reply("direct answer");
  ScopedEnvironment setting("http_proxy",
                            "http://127.0.0.1:" + std::to_string(testing::unusedLoopbackPort()));
  Fixture f(mirror.mirrorAddress());
  ASSERT_TRUE(downloadVizier(f.state.run, f.state.reuse, f.state.catalogue, f.state.folders, f.state.settings,
                             f.state.addresses, f.state.plate, f.ui))
      << ::testing::PrintToString(f.ui.messages());
  EXPECT_EQ(readFile(f.answer()), "direct answer");
}

}  // namespace
}  // namespace vellumar
