// The Gaia download against loopback TAP services: the request as sent, the
// answer re-used on the same terms as NOMAD's, and the failover from one
// service to the next.
#include "catalogue/gaia_download.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/gaia_query.h"
#include "core/calibration_state.h"
#include "core/headless_ui.h"
#include "support/http_server.h"
#include "support/scratch_folder.h"

namespace vellumar {
namespace {

using testing::LoopbackHttpServer;
using testing::readFile;
using testing::ScratchFolder;

// One star with empty proper motion fields. It is a std::string so that a test can append a second
// row to it.
const std::string answer =
    "source_id,ra,dec,pmra,pmdec,ref_epoch,b_jkc_mag,v_jkc_mag,r_jkc_mag\n1,83.8,-5.39,,,2016.0,17.65,17.0,"
    "16.6\n";
// The declination is negative, so its minus sign is also what separates it from the right
// ascension.
constexpr const char* position = "&-c=83.822083-5.391111&-c.rm=12.000";

// Ends without a slash. The first test adds one and still expects "/tap/sync", so both spellings
// of a base have to work.
std::string tapBase(int port) { return "http://127.0.0.1:" + std::to_string(port) + "/tap"; }

// The failure is told by the QUERY_STATUS entry and its text is what the user gets to read. The
// message is inserted without escaping, so it must not contain markup characters.
std::string errorDocument(const std::string& message) {
  return "<VOTABLE><RESOURCE type=\"results\"><INFO name=\"QUERY_STATUS\" value=\"ERROR\">" + message +
         "</INFO></RESOURCE></VOTABLE>";
}

// The NOMAD tests have a struct of the same name. The unnamed namespaces keep the two apart when
// both files are linked into one program.
struct Fixture {
  ScratchFolder folder;
  CalibrationState state;
  HeadlessUi ui;
  GaiaTapServices services;
  Fixture() {
    state.folders.programFolder = folder.path();
    state.plate.vizierPosition = position;
    state.settings.tryOtherMirrors = true;
    ui.setText(Control::Edit5, "/images/m42_wcs.fit");
  }
  // Passes the members as they are at the moment of the call, so a test may change services,
  // settings or window text between two downloads.
  bool download() {
    return downloadGaia(state.run, state.reuse, state.catalogue, state.folders, state.settings, state.plate,
                        ui, services);
  }
};

TEST(GaiaDownload, SendsTheSynchronousQueryAndKeepsTheAnswer) {
  LoopbackHttpServer server;
  server.reply(answer);
  Fixture f;
  f.services.bases[0] = tapBase(server.port()) + "/";
  ASSERT_TRUE(f.download()) << ::testing::PrintToString(f.ui.messages());

  ASSERT_EQ(server.requestCount(), 1u);
  // The fixture types no magnitudes, so 16 to 19 is the window the user interface starts with. The
  // expected target and key are built from this query with the program's own functions.
  const GaiaQuery query = *gaiaQueryOfField(position, 16.0f, 19.0f);
  EXPECT_EQ(server.requests()[0].target,
            "/tap/sync?REQUEST=doQuery&LANG=ADQL&FORMAT=csv&QUERY=" + percentEncode(gaiaAdqlQuery(query)));
  EXPECT_EQ(server.requests()[0].userAgent, "Vellumar");
  EXPECT_EQ(readFile(f.folder.file("gaia.csv")), answer);
  EXPECT_EQ(f.state.catalogue.dataFileName, f.folder.file("gaia.csv").string());
  EXPECT_EQ(f.state.reuse.lastDownloadKey, gaiaDownloadKey(f.ui, query));
  EXPECT_EQ(f.ui.text(Control::serverLabel), "Downloading from 127.0.0.1:" + std::to_string(server.port()));
  EXPECT_TRUE(f.ui.messages().empty());
}

// Repeats the download on one fixture and counts requests, which go up by one for each change that
// makes the stored answer unusable.
TEST(GaiaDownload, IsReusedForTheSameFieldAndWindowOnly) {
  LoopbackHttpServer server;
  server.reply(answer);
  Fixture f;
  f.services.bases[0] = tapBase(server.port());
  ASSERT_TRUE(f.download());
  ASSERT_TRUE(f.download());
  EXPECT_EQ(server.requestCount(), 1u) << "the same field and window";

  // Unlike NOMAD's, the answer holds the window's stars only.
  f.ui.setText(Control::edMaxMag, "18.0");
  ASSERT_TRUE(f.download());
  EXPECT_EQ(server.requestCount(), 2u) << "another magnitude window";

  // Another window or script in the folder wrote the file since.
  testing::writeFile(f.folder.file("gaia.csv"), answer + "2,83.9,-5.4,,,2016.0,17.65,17.0,16.6\n");
  ASSERT_TRUE(f.download());
  EXPECT_EQ(server.requestCount(), 3u) << "a file this window did not write";

  // A NOMAD download in between asks again.
  f.state.reuse.lastDownloadKey = "/images/m42_wcs.fit23";
  ASSERT_TRUE(f.download());
  EXPECT_EQ(server.requestCount(), 4u);
  EXPECT_EQ(readFile(f.folder.file("gaia.csv")), answer);
}

TEST(GaiaDownload, NothingTypedOrReadChangesTheQuery) {
  LoopbackHttpServer server;
  server.reply(answer);
  Fixture f;
  f.services.bases[0] = tapBase(server.port());
  // Starts with a valid number on purpose: the whole text has to be a number, and reading just the
  // leading 16 would hide the rest.
  f.ui.setText(Control::edMinMag, "16 OR 1=1");
  EXPECT_FALSE(f.download());
  EXPECT_EQ(f.ui.messages(), std::vector<std::string>{"Min magnitude is not a number."});

  f.ui.setText(Control::edMinMag, "16.0");
  // The same idea for the position string, where text follows a complete circle. The magnitude is
  // made valid first, so that this refusal is reached.
  f.state.plate.vizierPosition = "&-c=83.822083-5.391111&-c.rm=12.000')) OR (1=1";
  EXPECT_FALSE(f.download());
  EXPECT_EQ(f.ui.messages().back(),
            "Error downloading Gaia data.\nThe plate-solved image gives no search circle: choose it again.");
  // Both refusals come before any contact with a service, and the key keeps its initial value
  // instead of becoming "failed".
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_EQ(f.state.reuse.lastDownloadKey, "");
}

struct FailoverCase {
  const char* name;
  // Status and body vary separately, since a service can report an error with status 200 and only
  // the document tells.
  int firstStatus;
  std::string firstBody;
};
void PrintTo(const FailoverCase& c, std::ostream* out) { *out << c.name; }

class GaiaFailover : public ::testing::TestWithParam<FailoverCase> {};

// A failure that another service makes good leaves no message, and the label ends up naming the
// service that delivered.
TEST_P(GaiaFailover, TakesTheNextServiceWhenOneFails) {
  LoopbackHttpServer first, second;
  first.reply(GetParam().firstBody, GetParam().firstStatus);
  second.reply(answer);
  Fixture f;
  // The failing service stands twice in front, so one request to it shows that duplicates are
  // dropped before asking.
  f.services.bases = {tapBase(first.port()), tapBase(first.port()), tapBase(second.port())};
  ASSERT_TRUE(f.download()) << ::testing::PrintToString(f.ui.messages());
  EXPECT_EQ(first.requestCount(), 1u) << "a service named twice is asked once";
  EXPECT_EQ(second.requestCount(), 1u);
  EXPECT_EQ(first.requests()[0].target, second.requests()[0].target);
  EXPECT_EQ(readFile(f.folder.file("gaia.csv")), answer);
  EXPECT_EQ(f.ui.text(Control::serverLabel), "Downloading from 127.0.0.1:" + std::to_string(second.port()));
  EXPECT_TRUE(f.ui.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Failures, GaiaFailover,
                         ::testing::Values(FailoverCase{"Unavailable", 503, "<html>busy</html>"},
                                           FailoverCase{"TapErrorDocument", 400, errorDocument("overloaded")},
                                           FailoverCase{"TapErrorDocumentWithStatus200", 200,
                                                        errorDocument("overloaded")}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GaiaFailover, AServiceThatCannotBeReachedIsPassedOver) {
  LoopbackHttpServer second;
  second.reply(answer);
  Fixture f;
  // An empty entry and a port without a listener come first. Neither may stop the run before the
  // third service is asked.
  f.services.bases = {"", tapBase(testing::unusedLoopbackPort()), tapBase(second.port())};
  ASSERT_TRUE(f.download());
  EXPECT_EQ(second.requestCount(), 1u);
}

// The second service would answer, so its zero requests show that the setting is what stops the
// search.
TEST(GaiaFailover, WithoutTryOtherMirrorsOnlyTheFirstServiceIsAsked) {
  LoopbackHttpServer first, second;
  first.reply(errorDocument("quota exceeded"), 403);
  second.reply(answer);
  Fixture f;
  f.state.settings.tryOtherMirrors = false;
  f.services.bases = {tapBase(first.port()), tapBase(second.port()), ""};
  EXPECT_FALSE(f.download());
  EXPECT_EQ(second.requestCount(), 0u);
  EXPECT_EQ(f.ui.messages(), std::vector<std::string>{
                                 "Error downloading Gaia data.\nThe TAP service answered: quota exceeded"});
  EXPECT_EQ(f.state.reuse.lastDownloadKey, "failed");
}

TEST(GaiaFailover, WhenEveryServiceFailsTheLastOneTriedSaysWhy) {
  LoopbackHttpServer first, second;
  first.reply(errorDocument("first reason"), 500);
  second.reply("<html>gateway</html>", 502);
  Fixture f;
  // The order is reversed against the names: the server called first is asked last, so its reason
  // must be the one reported. The empty third entry doesn't count as a try.
  f.services.bases = {tapBase(second.port()), tapBase(first.port()), ""};
  EXPECT_FALSE(f.download());
  EXPECT_EQ(f.ui.messages(),
            std::vector<std::string>{"Error downloading Gaia data.\nThe TAP service answered: first reason"});
  // No service at all: the empty address alone, which cannot be opened.
  Fixture none;
  none.services.bases = {"", "", ""};
  EXPECT_FALSE(none.download());
  EXPECT_EQ(none.ui.messages(), std::vector<std::string>{"Error downloading Gaia data."});
}

// With mirrors allowed the list equals the defaults unchanged, so these hold no empty or repeated
// entry. Without them one service remains, and the last line shows that empty entries are skipped
// before it is picked.
TEST(GaiaServices, TheDefaultsAreTheArchiveAndItsMirrors) {
  const GaiaTapServices services = defaultGaiaTapServices();
  EXPECT_EQ(services.bases[0], "https://gea.esac.esa.int/tap-server/tap");
  EXPECT_EQ(gaiaServicesToTry(services, true),
            std::vector<std::string>(services.bases.begin(), services.bases.end()));
  EXPECT_EQ(gaiaServicesToTry(services, false), std::vector<std::string>{services.bases[0]});
  EXPECT_EQ(gaiaServicesToTry({{"", "b", "b"}}, false), std::vector<std::string>{"b"});
}

}  // namespace
}  // namespace vellumar
