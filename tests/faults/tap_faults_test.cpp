// The download fault matrix against a Gaia TAP service, through the
// "Calibrate Image" run with Gaia chosen: loopback services that refuse,
// reset, fall silent, trickle, loop, flood, send a TAP error document or an
// empty result. Each row ends with its one message and an empty result;
// every row records how long it took (the test property elapsed_ms) and must
// end within its bound.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "core/headless_ui.h"
#include "run/calibration_run.h"
#include "run/catalogue_choice.h"
#include "run/startup.h"
#include "selection/image_selection.h"
#include "support/http_server.h"
#include "support/scratch_folder.h"
#include "synthetic_sky/synthetic_sky.h"

namespace vellumar {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::LoopbackHttpServer;
using testing::ResettingServer;

// One small field for every row, made once: its images are only read.
const synthetic::SyntheticField& smallField() {
  // Declared before the field because the generator writes into it. Both are static, so the paths
  // kept in the field stay usable for every row that follows.
  static testing::ScratchFolder folder;
  // The lambda runs on the first call only; later calls return the same field, so all rows work on
  // identical images.
  static const synthetic::SyntheticField field = [] {
    synthetic::FieldOptions o;
    o.width = 320;
    o.height = 240;
    o.counts = {.solar = 25, .border = 2, .offImage = 2, .offColour = 3, .offMagnitude = 2, .crowded = 2};
    o.gaiaAnswer = true;
    return synthetic::generateField(o, folder.path());
  }();
  return field;
}
// Reads the file anew on each call. The row AnAnswer serves these bytes and the test body compares
// the saved file with them, so both sides come from one source.
std::string fieldAnswer() { return testing::readFile(smallField().gaiaAnswer); }

// Column names without a single data row: an answer that arrives whole but holds no stars.
const std::string emptyResult = "source_id,ra,dec,pmra,pmdec,ref_epoch,b_jkc_mag,v_jkc_mag,r_jkc_mag\n";
// Longer than the 2048 bytes after which its row falls silent, so the transfer is still unfinished
// at that point.
const std::string someRows = std::string(3000, 'r');

// The message goes in unescaped, so a row's text must not contain "<" or "&". Rows expect the same
// text back after "The TAP service answered: ".
std::string errorDocument(const std::string& message) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VOTABLE version=\"1.4\">\n<RESOURCE "
         "type=\"results\">\n"
         "<INFO name=\"QUERY_STATUS\" value=\"ERROR\">" +
         message + "</INFO>\n</RESOURCE>\n</VOTABLE>\n";
}

// The services a row stands up; `base` gives a TAP base address on one.
struct Services {
  // Both servers belong to this object, which lives in the test body until the row ends, so the
  // port keeps answering for the whole run. A row creates just the server it needs.
  std::unique_ptr<LoopbackHttpServer> http;
  std::unique_ptr<ResettingServer> resetting;
  // Makes the server on the first call and hands back the same one afterwards. Rows rely on this:
  // they set the reply with one call and ask for the port with the next.
  LoopbackHttpServer& loopback() {
    if (!http) http = std::make_unique<LoopbackHttpServer>();
    return *http;
  }
  static std::string base(int port) { return "http://127.0.0.1:" + std::to_string(port) + "/tap"; }
};

// A headless window that counts the pieces shown in the progress caption,
// so that a row can press Cancel after some of them.
class PieceCountingUi : public HeadlessUi {
 public:
  int pieces = 0;
  // Empty captions are not counted, since clearing the label is no piece. The text is still passed
  // on, because the test reads other controls back through the base class.
  void setText(Control control, const std::string& text) override {
    if (control == Control::FTPlabel && !text.empty()) ++pieces;
    HeadlessUi::setText(control, text);
  }
};

// Rows fill this by position, so the order of the fields matters. Fields left out at the end keep
// their defaults: no size limit, and not downloaded.
struct TapRow {
  const char* name;
  // Called from the test body and not while the table is built, so a server exists only during its
  // own row.
  std::function<std::string(Services&)> service;         // sets the service up, gives its base address
  std::optional<std::chrono::milliseconds> cancelAfter;  // Cancel pressed this long after the start
  int cancelAfterPieces = 0;                             // or once this many pieces arrived
  std::string message;                                   // the one message at the end; "" for success
  // Compared once the run has returned: it reports a run that took too long but cannot stop one
  // that hangs.
  std::chrono::milliseconds bound;
  // What "gaia.csv" holds afterwards; nothing: no file (the field's answer
  // when `downloaded`).
  std::optional<std::string> saved;
  unsigned long long savedAtMost = 0;  // for answers too large to compare: the file's largest size
  bool downloaded = false;             // the answer arrived (the message is the parser's)
};
// GoogleTest finds this by its name and prints the row's name in failures instead of the raw bytes
// of the struct.
void PrintTo(const TapRow& row, std::ostream* out) { *out << row.name; }

class TapFaults : public ::testing::TestWithParam<TapRow> {};

TEST_P(TapFaults, EndWithTheirMessageWithinTheirBound) {
  const TapRow& row = GetParam();
  testing::ScratchFolder folder;
  CalibrationState state;
  PieceCountingUi ui;
  Services services;
  state.folders.programFolder = folder.path();
  StartupOptions options;
  options.fetchNotices = false;
  ASSERT_TRUE(startUp(state, ui, options));
  chooseGaiaCatalogue(state.settings, state.catalogue, state.results, ui);
  state.settings.tryOtherMirrors = false;
  // The service is set up here, before the clock starts, so its set-up time does not count against
  // the bound. The list holds this one service, so the ending depends on it alone.
  state.addresses.gaiaTapServices = {{row.service(services), "", ""}};
  const synthetic::SyntheticField& field = smallField();
  ui.queueFiles({field.red.string(), field.green.string(), field.blue.string()});
  askAndChooseRedImages(state.images, state.plate, state.solving, state.settings, ui);
  ui.queueFiles({field.wcs.string()});
  askAndChooseWcsFile(state.images, state.plate, state.solving, ui);
  // Nothing may have been reported so far; otherwise the comparison of the whole message list
  // after the run would blame the run for a message from the set-up.
  ASSERT_EQ(ui.messages(), std::vector<std::string>{});

  const Clock::time_point start = Clock::now();
  // Installed only after the set-up, so a cancel can only fall into the run itself. The run sees
  // Cancel when it processes messages, so a row with a silent service also checks that this goes
  // on while no data arrives.
  ui.onProcessMessages = [&] {
    if ((row.cancelAfter && Clock::now() - start >= *row.cancelAfter) ||
        (row.cancelAfterPieces > 0 && ui.pieces >= row.cancelAfterPieces))
      state.run.downloadCancel = true;
  };
  const bool ok = calibrateImage(state, ui);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  RecordProperty("elapsed_ms", std::to_string(elapsed.count()));
  std::cout << "[ elapsed  ] " << row.name << ": " << elapsed.count() << " ms\n";

  EXPECT_EQ(ok, row.message.empty());
  // The whole list is compared, so a second message fails the row just as a wrong one does.
  EXPECT_EQ(ui.messages(),
            row.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.message});
  // A message alone does not mean a failed download: the empty result ends with a message but did
  // arrive, so its key must not be "failed". A refused connection must leave "failed".
  EXPECT_EQ(state.reuse.lastDownloadKey == "failed", !row.message.empty() && !row.downloaded);
  EXPECT_LE(elapsed, row.bound);
  // The panel, the animation and the busy cursor must be put back on every ending, success,
  // failure or cancel.
  EXPECT_FALSE(ui.visible(Control::ftpPanel));
  EXPECT_FALSE(ui.animating(Control::Animate));
  EXPECT_FALSE(ui.busyCursor());
  if (!ok) {
    EXPECT_EQ(ui.text(Control::gFact), "") << "a failed run shows no result";
  }

  const std::filesystem::path saved = folder.file("gaia.csv");
  // Tested first because rows with a size limit leave `saved` empty, which the last branch would
  // take to mean that no file may exist.
  if (row.savedAtMost > 0) {
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_LE(std::filesystem::file_size(saved), row.savedAtMost);
  } else if (row.saved || row.downloaded) {
    ASSERT_TRUE(std::filesystem::exists(saved));
    // A downloaded row without its own text, such as AnAnswer, falls back to the field's answer;
    // the empty result brings its own.
    EXPECT_EQ(testing::readFile(saved), row.saved.value_or(fieldAnswer()));
  } else {
    // No value and an empty string differ: a refused connection must leave no file, while
    // AnUnfollowedRedirect expects a file of zero bytes.
    EXPECT_FALSE(std::filesystem::exists(saved));
  }
}

const std::string errorDownloading = "Error downloading Gaia data.";
const std::string aborted = "Download aborted by the user.";

// A service that answers every query with this status and body.
std::function<std::string(Services&)> answering(std::string body, int status = 200) {
  // Captured by value, because the parameters are gone by the time the test calls the returned
  // function.
  return [body, status](Services& s) {
    s.loopback().reply(body, status);
    return Services::base(s.loopback().port());
  };
}

INSTANTIATE_TEST_SUITE_P(
    Matrix, TapFaults,
    ::testing::Values(
        TapRow{"AnAnswer",
               [](Services& s) {
                 s.loopback().reply(fieldAnswer());
                 return Services::base(s.loopback().port());
               },
               {},
               0,
               "",
               5s,
               std::nullopt,
               0,
               true},
        TapRow{"AnEmptyResultIsAnAnswerWithoutStars",
               answering(emptyResult),
               {},
               0,
               "No Gaia DR3 star with synthetic photometry lies in the search circle within the magnitude "
               "window.\nGaia's synthetic photometry holds only stars brighter than about V = 17.9.",
               5s,
               emptyResult,
               0,
               true},
        TapRow{"RefusedConnection",
               [](Services&) { return Services::base(testing::unusedLoopbackPort()); },
               {},
               0,
               errorDownloading,
               5s,
               std::nullopt},
        TapRow{"ResetBeforeTheAnswer",
               [](Services& s) {
                 s.resetting = std::make_unique<ResettingServer>();
                 return Services::base(s.resetting->port());
               },
               {},
               0,
               errorDownloading,
               5s,
               std::nullopt},
        TapRow{"ResetInTheMiddleKeepsThePartialAnswer",
               [](Services& s) {
                 // The text sent before the reset is also the expected content of the file: what
                 // arrived is kept, though the run fails.
                 s.resetting = std::make_unique<ResettingServer>("source_id,ra\n", 5000);
                 return Services::base(s.resetting->port());
               },
               {},
               0,
               errorDownloading,
               5s,
               std::string("source_id,ra\n")},
        TapRow{"TapErrorDocumentWithStatus400",
               answering(errorDocument("Unknown table gaiadr3.gaia_sourc"), 400),
               {},
               0,
               errorDownloading + "\nThe TAP service answered: Unknown table gaiadr3.gaia_sourc",
               5s,
               errorDocument("Unknown table gaiadr3.gaia_sourc")},
        TapRow{"TapErrorDocumentWithStatus200",
               answering(errorDocument("Query aborted: timeout"), 200),
               {},
               0,
               errorDownloading + "\nThe TAP service answered: Query aborted: timeout",
               5s,
               errorDocument("Query aborted: timeout")},
        TapRow{"UnavailablePage",
               answering("<html>down for maintenance</html>", 503),
               {},
               0,
               errorDownloading,
               5s,
               std::string("<html>down for maintenance</html>")},
        TapRow{"PermanentRedirectLoop",
               [](Services& s) {
                 s.loopback().redirectLoop(301);
                 return Services::base(s.loopback().port());
               },
               {},
               0,
               errorDownloading,
               5s,
               std::nullopt},
        TapRow{"RedirectToARefusingPort",
               [](Services& s) {
                 s.loopback().redirectTo("http://127.0.0.1:" + std::to_string(testing::unusedLoopbackPort()));
                 return Services::base(s.loopback().port());
               },
               {},
               0,
               errorDownloading,
               5s,
               std::nullopt},
        TapRow{"RedirectToALocalFileIsNotFollowed",
               [](Services& s) {
                 // Had the redirect been followed, something local could end up as the answer; the
                 // row therefore expects no saved file.
                 s.loopback().redirectTo("file://");
                 return Services::base(s.loopback().port());
               },
               {},
               0,
               errorDownloading,
               5s,
               std::nullopt},
        TapRow{"AnUnfollowedRedirect", answering("", 302), {}, 0, errorDownloading, 5s, std::string()},
        TapRow{"SilentFromTheStartCancelled",
               [](Services& s) {
                 // Cancel comes at 300 ms and the bound is 2 s, so the run has 1.7 s to stop
                 // although not one byte arrives.
                 s.loopback().staySilent();
                 return Services::base(s.loopback().port());
               },
               300ms, 0, aborted, 2s, std::nullopt},
        TapRow{"SilentInTheMiddleCancelled",
               [](Services& s) {
                 // Of 3000 bytes 2048 are sent and 952 never come. Cancel at 500 ms must leave
                 // exactly the first 2048 in the file.
                 s.loopback().fallSilentAfter(someRows, 2048);
                 return Services::base(s.loopback().port());
               },
               500ms, 0, aborted, 3s, someRows.substr(0, 2048)},
        TapRow{"OneByteASecondCancelledAfterTwoBytes",
               [](Services& s) {
                 // The second piece brings the count to 2 and sets Cancel; "c" would follow a
                 // second later, so the file must end at "ab".
                 s.loopback().replySlowly("abcdefghij", 1, 1000ms);
                 return Services::base(s.loopback().port());
               },
               {},
               2,
               aborted,
               4s,
               std::string("ab")},
        TapRow{"SilentForThirtySeconds",
               [](Services& s) {
                 // Nobody presses Cancel here: the run must give up by itself after 30 seconds,
                 // with 6 seconds to spare within the bound.
                 s.loopback().staySilent();
                 return Services::base(s.loopback().port());
               },
               {},
               0,
               errorDownloading + "\nThe TAP service sent nothing for 30 seconds: try again later.",
               36s,
               std::nullopt},
        TapRow{"ByteByByteForThirtySeconds",
               [](Services& s) {
                 // At one byte a second this body would last an hour. The run must stop after
                 // about 30 seconds with about 30 bytes saved, hence a size limit of 40 and not an
                 // exact text.
                 s.loopback().replySlowly(std::string(3600, 'x'), 1, 1000ms);
                 return Services::base(s.loopback().port());
               },
               {},
               0,
               errorDownloading +
                   "\nThe TAP service sent less than 100 bytes a second for 30 seconds: try again later.",
               36s,
               std::nullopt,
               40},
        TapRow{"AGigabyteAnswerStopsAtTheLargestAnswer",
               [](Services& s) {
                 // Offers 1073741824 bytes, while the saved file may hold at most 256 << 20 =
                 // 268435456, a quarter of that.
                 s.loopback().replyGenerated(1ull << 30, "1,150.0,30.0,,,2016.0,17.65,17.0,16.6\n");
                 return Services::base(s.loopback().port());
               },
               {},
               0,
               errorDownloading,
               60s,
               std::nullopt,
               256ull << 20}),
    [](const ::testing::TestParamInfo<TapRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vellumar
