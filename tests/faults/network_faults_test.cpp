// The network fault matrix: the catalogue download and the two notices
// against loopback servers that refuse, reset, fall silent, trickle, loop,
// flood or answer in another character set. Every row records how long it
// took (the test property elapsed_ms) and must end within its bound.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "catalogue/catalogue_download.h"
#include "catalogue/server_menu.h"
#include "core/calibration_state.h"
#include "core/headless_ui.h"
#include "core/time_limits.h"
#include "run/notices.h"
#include "support/http_server.h"
#include "support/scratch_folder.h"
#include "support/short_time_limits.h"

namespace vellumar {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::LoopbackHttpServer;
using testing::ResettingServer;
using testing::ScratchFolder;

// Four times largestAnswer (2^30 against 2^28 bytes), so an answer of this size has to be cut off
// well before its end.
constexpr unsigned long long gigabyte = 1ull << 30;
// 256 * 1048576 = 268435456 bytes. The gigabyte download row uses it as the ceiling for the size
// of the saved file.
constexpr unsigned long long largestAnswer = 256ull << 20;

// A headless window that counts the progress captions, so that a row can
// press Cancel after a number of pieces.
class CountingUi : public HeadlessUi {
 public:
  // The base class runs first, so the text stays readable through the window as usual. An empty
  // caption is not counted, so clearing the label does not bring a row nearer to its Cancel.
  void setText(Control control, const std::string& text) override {
    HeadlessUi::setText(control, text);
    if (control == Control::FTPlabel && !text.empty()) ++pieces;
  }
  // Public because the test's onProcessMessages hook compares it with the row's afterPieces.
  int pieces = 0;
};

// The servers a row may stand up; each row makes the one it needs and gives
// the address of its mirror or site.
struct Servers {
  // Both pointers stay empty in rows that need no listener, such as RefusedConnection. The test
  // body owns the Servers object, so a server made by a row keeps answering until the test ends.
  std::unique_ptr<LoopbackHttpServer> http;
  std::unique_ptr<ResettingServer> resetting;
  // Made on first use and then kept. A row that sets the behaviour in one statement and asks for
  // the address in the next therefore speaks of the same server.
  LoopbackHttpServer& loopback() {
    if (!http) http = std::make_unique<LoopbackHttpServer>();
    return *http;
  }
};

// When a row presses Cancel: never, some time after the start, or once
// some pieces have arrived.
struct CancelRule {
  // Counted from the moment just before the download starts, after the row's server is set up.
  std::optional<std::chrono::milliseconds> after;
  // 0 switches this rule off. If both rules are set, the one met first cancels.
  int afterPieces = 0;
};

// ---------------------------------------------------------------- download

struct DownloadRow {
  // Also becomes the end of the test's name, so it must be unique in its table and hold only
  // letters, digits and underscores.
  const char* name;
  // Sets the servers up and gives the mirror's base address.
  std::function<std::string(Servers&)> mirror;
  CancelRule cancel;
  // An empty string means that success is expected: a true result and no message at all.
  const char* message;                 // the one message shown at the end
  // Compared after the download has returned. It does not interrupt anything, so a download that
  // hangs would hang the test too.
  std::chrono::milliseconds bound;     // the row must end within this
  // What the saved file holds afterwards (nullopt: no file), as bytes.
  std::optional<std::string> savedBytes;
  // For answers too large to compare: the saved file's largest size.
  unsigned long long savedAtMost = 0;
};

// GoogleTest prints the parameter when a row fails. With this operator it writes the row's name
// instead of a dump of the structure's bytes.
std::ostream& operator<<(std::ostream& out, const DownloadRow& row) { return out << row.name; }

// The lengths are given because the text holds zero bytes, at which a plain literal would end.
// Nine characters of two bytes each make 18, and with the two bytes of the byte order mark the
// answer is 20 bytes long.
const std::string utf16Answer = std::string("\xFF\xFE", 2) + std::string("#\0 \0N\0O\0M\0A\0D\0\r\0\n\0", 18);
// Longer than the 2048 bytes after which SilentInTheMiddleCancelled stops sending, so that row
// really breaks off inside the answer.
const std::string someRows = std::string(3000, 'r');

class DownloadFaults : public ::testing::TestWithParam<DownloadRow> {};

// The row's mirror function starts the server and its address goes into the state; downloadVizier
// then runs against it while the hook plays the user. The checks cover the result, the message,
// the time, the panel and the file left on disk.
TEST_P(DownloadFaults, EndsWithItsMessageWithinItsBound) {
  const DownloadRow& row = GetParam();
  ScratchFolder folder;
  CalibrationState state;
  CountingUi ui;
  Servers servers;
  state.folders.programFolder = folder.path();
  // The test relies on the selection of vizierFrance below picking this same slot, 2. With another
  // slot the download would not reach the row's server.
  state.addresses.serverAddress[2] = row.mirror(servers);
  state.plate.vizierPosition = "&-c=150.0+30.0&-c.rm=20.0";
  ui.setText(Control::Edit5, "/images/field_wcs.fit");
  selectServer(state.settings, state.catalogue, ui, Control::vizierFrance);

  // Taken after the server is up, so that the elapsed time covers the download alone. The hook
  // below measures from it as well.
  Clock::time_point start = Clock::now();
  // This hook is the one place where the test cancels, so a cancel row ends in time only if the
  // download keeps processing messages while it waits for the server.
  ui.onProcessMessages = [&] {
    // The optional is tested before it is read. With {300ms, 0} this turns true at the first call
    // 300 ms or more after the start.
    bool byTime = row.cancel.after && Clock::now() - start >= *row.cancel.after;
    // Without the test for more than 0, a row with no piece rule would cancel at the first call,
    // since 0 >= 0 holds.
    bool byPieces = row.cancel.afterPieces > 0 && ui.pieces >= row.cancel.afterPieces;
    if (byTime || byPieces) state.run.downloadCancel = true;
  };
  bool ok = downloadVizier(state.run, state.reuse, state.catalogue, state.folders, state.settings,
                           state.addresses, state.plate, ui);
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  RecordProperty("elapsed_ms", std::to_string(elapsed.count()));
  std::cout << "[ elapsed  ] " << row.name << ": " << elapsed.count() << " ms\n";

  bool expectSuccess = std::string(row.message).empty();
  EXPECT_EQ(ok, expectSuccess);
  if (expectSuccess) {
    EXPECT_TRUE(ui.messages().empty());
  } else {
    // Comparing the whole list also catches a second message or a repeated one.
    EXPECT_EQ(ui.messages(), std::vector<std::string>{row.message});
    // Expected after a cancel as well as after an error, since both kinds of row carry a message.
    EXPECT_EQ(state.reuse.lastDownloadKey, "failed");
  }
  EXPECT_LE(elapsed, row.bound);
  // The panel must be hidden and the animation stopped however the download ended; these two
  // checks stand outside the branches for that reason.
  EXPECT_FALSE(ui.visible(Control::ftpPanel));
  EXPECT_FALSE(ui.animating(Control::Animate));

  std::filesystem::path saved = folder.file("vizier.tsv");
  // This case comes first because the gigabyte row leaves savedBytes empty, which would otherwise
  // demand that no file exists.
  if (row.savedAtMost > 0) {
    // An assertion that ends the test here, because file_size throws when the file is missing.
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_LE(std::filesystem::file_size(saved), row.savedAtMost);
  } else if (row.savedBytes) {
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_EQ(testing::readFile(saved), *row.savedBytes);
  } else {
    EXPECT_FALSE(std::filesystem::exists(saved));
  }
}

const char* const errorDownloading = "Error downloading NOMAD data.";
// The three error page rows expect this body in the saved file although the download reports an
// error.
const char* const errorPageBody = "<html>the server cannot answer</html>";

// A mirror (or site) that answers every request with an error page.
std::function<std::string(Servers&)> errorPage(int status, bool mirror = true) {
  // Captured by value, because the function runs in the test body, long after errorPage has
  // returned. Download rows need the mirror's address, notice rows the plain base address.
  return [status, mirror](Servers& s) {
    s.loopback().reply(errorPageBody, status);
    return mirror ? s.loopback().mirrorAddress() : s.loopback().baseUrl();
  };
}
const char* const aborted = "Download aborted by the user.";

INSTANTIATE_TEST_SUITE_P(
    Matrix, DownloadFaults,
    ::testing::Values(
        DownloadRow{"RefusedConnection",
                    [](Servers&) {
                      // No server object exists in this row to give a mirror address, so the
                      // address is put together by hand with the query path.
                      return "http://127.0.0.1:" + std::to_string(testing::unusedLoopbackPort()) +
                             "/viz-bin/asu-tsv?";
                    },
                    {}, errorDownloading, 5s, std::nullopt},
        DownloadRow{"ResetBeforeTheAnswer",
                    [](Servers& s) {
                      s.resetting = std::make_unique<ResettingServer>();
                      return s.resetting->mirrorAddress();
                    },
                    {}, errorDownloading, 5s, std::nullopt},
        DownloadRow{"ResetInTheMiddleKeepsThePartialAnswer",
                    [](Servers& s) {
                      // The 11 bytes sent before the reset must remain in the file, even though
                      // the row ends with the error message.
                      s.resetting = std::make_unique<ResettingServer>("first rows\n", 5000);
                      return s.resetting->mirrorAddress();
                    },
                    {}, errorDownloading, 5s, std::string("first rows\n")},
        DownloadRow{"NotFoundPage", errorPage(404), {}, errorDownloading, 5s, std::string(errorPageBody)},
        DownloadRow{"ServerErrorPage", errorPage(500), {}, errorDownloading, 5s, std::string(errorPageBody)},
        DownloadRow{"UnavailablePage", errorPage(503), {}, errorDownloading, 5s, std::string(errorPageBody)},
        DownloadRow{"PermanentRedirectLoop",
                    [](Servers& s) {
                      s.loopback().redirectLoop(301);
                      return s.loopback().mirrorAddress();
                    },
                    {}, errorDownloading, 5s, std::nullopt},
        DownloadRow{"RedirectToARefusingPort",
                    [](Servers& s) {
                      s.loopback().redirectTo("http://127.0.0.1:" + std::to_string(testing::unusedLoopbackPort()));
                      return s.loopback().mirrorAddress();
                    },
                    {}, errorDownloading, 5s, std::nullopt},
        DownloadRow{"RedirectToALocalFileIsNotFollowed",
                    [](Servers& s) {
                      s.loopback().redirectTo("file://");
                      return s.loopback().mirrorAddress();
                    },
                    {}, errorDownloading, 5s, std::nullopt},
        DownloadRow{"SilentFromTheStartCancelled",
                    [](Servers& s) {
                      // No piece arrives here, so the cancel has to go by time. After 300 ms the
                      // download has 1.7 s left to notice it.
                      s.loopback().staySilent();
                      return s.loopback().mirrorAddress();
                    },
                    {300ms, 0}, aborted, 2s, std::nullopt},
        DownloadRow{"SilentInTheMiddleCancelled",
                    [](Servers& s) {
                      // The 500 ms before the cancel give the first 2048 bytes time to arrive;
                      // exactly those must be in the file.
                      s.loopback().fallSilentAfter(someRows, 2048);
                      return s.loopback().mirrorAddress();
                    },
                    {500ms, 0}, aborted, 3s, someRows.substr(0, 2048)},
        DownloadRow{"OneByteASecondCancelledAfterTwoBytes",
                    [](Servers& s) {
                      // Sending all ten letters would take about ten seconds. The row expects one
                      // caption for a byte and a cancel that takes effect before the third byte,
                      // which leaves "ab".
                      s.loopback().replySlowly("abcdefghij", 1, 1000ms);
                      return s.loopback().mirrorAddress();
                    },
                    {std::nullopt, 2}, aborted, 4s, std::string("ab")},
        DownloadRow{"OneByteASecondIsNotCutOff",
                    [](Servers& s) {
                      // About three seconds for three bytes, inside the bound of five. A slow
                      // answer that keeps coming must succeed.
                      s.loopback().replySlowly("abc", 1, 1000ms);
                      return s.loopback().mirrorAddress();
                    },
                    {}, "", 5s, std::string("abc")},
        DownloadRow{"AGigabyteAnswerStopsAtTheLargestAnswer",
                    [](Servers& s) {
                      // The size limit alone is checked, by savedAtMost; the nullopt before it
                      // does not mean "no file" in this row.
                      s.loopback().replyGenerated(gigabyte, "150.0\t30.0\t17.5\n");
                      return s.loopback().mirrorAddress();
                    },
                    {}, errorDownloading, 60s, std::nullopt, largestAnswer},
        DownloadRow{"AnotherCharacterSetIsSavedUnchanged",
                    [](Servers& s) {
                      s.loopback().replyWithContentType(utf16Answer, "text/plain; charset=UTF-16");
                      return s.loopback().mirrorAddress();
                    },
                    {}, "", 5s, utf16Answer}),
    [](const ::testing::TestParamInfo<DownloadRow>& info) { return std::string(info.param.name); });

// ----------------------------------------------------------------- notices

// What a notice row shows in the end: nothing, or the message panel with
// this memo text, and the update panel with this caption.
struct NoticeRow {
  const char* name;
  std::function<std::string(Servers&)> site;
  // When set, it is the text expected in Memo2, without the marker line that the server sends
  // before it.
  std::optional<std::string> shownMessage;  // nullopt: no message panel
  std::chrono::milliseconds bound;
  std::optional<std::string> shownUpdate = std::nullopt;  // Label27; nullopt: no update panel
  // The row waits out the fetch's limit: it runs with the limits shortened,
  // its bound shortened alike.
  bool waitsOutTheLimit = false;
};

std::ostream& operator<<(std::ostream& out, const NoticeRow& row) { return out << row.name; }

class NoticeFaults : public ::testing::TestWithParam<NoticeRow> {};

TEST_P(NoticeFaults, AreSilentUnlessANoticeArrivedAndEndWithinTheirBound) {
  const NoticeRow& row = GetParam();
  // Lives until the end of the test, so the shortened limits hold for both fetches and also when
  // timeLimit scales the bound below.
  std::optional<testing::ShortTimeLimits> shortLimits;
  if (row.waitsOutTheLimit) shortLimits.emplace();
  CalibrationState state;
  HeadlessUi ui;
  Servers servers;
  state.addresses.webSite = row.site(servers);

  // One measurement spans both fetches, so a row's bound has to cover the two together.
  Clock::time_point start = Clock::now();
  checkMessageNotice(state.addresses, ui);
  checkForUpdate(state.notices, state.addresses, ui, "1.0");
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  RecordProperty("elapsed_ms", std::to_string(elapsed.count()));
  std::cout << "[ elapsed  ] " << row.name << ": " << elapsed.count() << " ms\n";

  EXPECT_TRUE(ui.events().empty());
  // A row that waits out the limit ran with shortened limits, so its bound goes through timeLimit
  // too; the other rows keep their bound as written.
  EXPECT_LE(elapsed, row.waitsOutTheLimit ? timeLimit(row.bound) : row.bound);
  // Checked both ways: a panel that should have stayed hidden fails the row just as a missing one
  // does.
  EXPECT_EQ(ui.visible(Control::updatePanel), row.shownUpdate.has_value());
  if (row.shownUpdate) {
    EXPECT_EQ(ui.text(Control::Label27), *row.shownUpdate);
  }
  EXPECT_EQ(ui.visible(Control::messagePanel), row.shownMessage.has_value());
  if (row.shownMessage) {
    EXPECT_EQ(ui.text(Control::Memo2), *row.shownMessage);
  }
}

// Each notice fetch gives up after 6 seconds in all; two fetches per row.
INSTANTIATE_TEST_SUITE_P(
    Matrix, NoticeFaults,
    ::testing::Values(
        NoticeRow{"RefusedConnection",
                  [](Servers&) { return "http://127.0.0.1:" + std::to_string(testing::unusedLoopbackPort()); },
                  std::nullopt, 4s},
        NoticeRow{"ResetBeforeTheAnswer",
                  [](Servers& s) {
                    s.resetting = std::make_unique<ResettingServer>();
                    return "http://127.0.0.1:" + std::to_string(s.resetting->port());
                  },
                  std::nullopt, 4s},
        NoticeRow{"ResetInTheMiddleShowsNoHalfNotice",
                  [](Servers& s) {
                    // The marker line is complete, so the text after it could pass for a notice.
                    // Because the answer was broken off, neither panel may appear.
                    s.resetting = std::make_unique<ResettingServer>("//No Message\nhalf a", 500);
                    return "http://127.0.0.1:" + std::to_string(s.resetting->port());
                  },
                  std::nullopt, 4s},
        NoticeRow{"NotFoundPage", errorPage(404, false), std::nullopt, 4s},
        NoticeRow{"ServerErrorPage", errorPage(500, false), std::nullopt, 4s},
        NoticeRow{"UnavailablePage", errorPage(503, false), std::nullopt, 4s},
        NoticeRow{"SilentFromTheStart",
                  [](Servers& s) {
                    // Two fetches of 6 seconds make 12, and the bound of 16 leaves 4 to spare.
                    s.loopback().staySilent();
                    return s.loopback().baseUrl();
                  },
                  std::nullopt, 16s, std::nullopt, true},
        NoticeRow{"SilentInTheMiddle",
                  [](Servers& s) {
                    // The marker line with its line end is 13 bytes, so 20 bytes carry it and
                    // "half a " before the silence.
                    s.loopback().fallSilentAfter("//No Message\nhalf a notice and then nothing", 20);
                    return s.loopback().baseUrl();
                  },
                  std::nullopt, 16s, std::nullopt, true},
        NoticeRow{"OneByteASecond",
                  [](Servers& s) {
                    // 17 bytes at one a second outlast the limit of 6 seconds although data keeps
                    // arriving, so the limit must count the whole fetch and not the pauses.
                    s.loopback().replySlowly("//No Message\nslow", 1, 1000ms);
                    return s.loopback().baseUrl();
                  },
                  std::nullopt, 16s, std::nullopt, true},
        NoticeRow{"PermanentRedirectLoop",
                  [](Servers& s) {
                    // The bound of 4 seconds is shorter than a single fetch's limit, so the loop
                    // must be given up early and not merely time out.
                    s.loopback().redirectLoop(301);
                    return s.loopback().baseUrl();
                  },
                  std::nullopt, 4s},
        NoticeRow{"RedirectToALocalFileIsNotFollowed",
                  [](Servers& s) {
                    s.loopback().redirectTo("file://");
                    return s.loopback().baseUrl();
                  },
                  std::nullopt, 4s},
        NoticeRow{"AGigabyteNoticeIsNoNotice",
                  [](Servers& s) {
                    // The answer starts with the marker line, so it is its size that must keep it
                    // from being shown.
                    s.loopback().replyGenerated(gigabyte, "//No Message\n");
                    return s.loopback().baseUrl();
                  },
                  std::nullopt, 4s},
        NoticeRow{"ALatin1NoticeIsShownAsItsBytes",
                  [](Servers& s) {
                    // The accented letters are single bytes and must reach Memo2 as they are, not
                    // converted to UTF-8.
                    s.loopback().replyWithContentType("//No Message\n\xC9t\xE9 \xE0 Paris",
                                                      "text/plain; charset=ISO-8859-1");
                    return s.loopback().baseUrl();
                  },
                  std::string("\xC9t\xE9 \xE0 Paris"), 4s},
        // Notices are compared as bytes: UTF-16 text is not the marker line,
        // and its first piece (up to the first zero byte) is greater than "1.0".
        NoticeRow{"AUtf16NoticeIsComparedAsItsBytes",
                  [](Servers& s) {
                    // The length of 12 keeps the zero bytes: two for the byte order mark and ten
                    // for five characters. The first zero follows the first slash, so the caption
                    // ends in the three bytes FF FE 2F.
                    s.loopback().replyWithContentType(std::string("\xFF\xFE/\0/\0N\0o\0\n\0", 12),
                                                      "text/plain; charset=UTF-16");
                    return s.loopback().baseUrl();
                  },
                  std::nullopt, 4s, std::string("The latest version is \xFF\xFE/")}),
    [](const ::testing::TestParamInfo<NoticeRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumar
