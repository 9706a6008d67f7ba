#include <gtest/gtest.h>

#include <chrono>

#include "core/calibration_state.h"
#include "core/headless_ui.h"
#include "core/time_limits.h"
#include "run/notices.h"
#include "run/viewers.h"
#include "support/http_server.h"
#include "support/scratch_folder.h"
#include "support/short_time_limits.h"

namespace vellumar {
namespace {

using testing::LoopbackHttpServer;
using testing::ScratchFolder;

TEST(Viewers, NothingToShowBeforeAnyImageOrDownload) {
  CalibrationState state;
  HeadlessUi ui;
  showWcsHeader(state.images, ui);
  showLastDownload(state.catalogue, ui);
  EXPECT_EQ(ui.messages(), (std::vector<std::string>{"Cannot find the FITS header.", "No file available."}));
  EXPECT_FALSE(ui.visible(Control::Form3));
}

TEST(Viewers, TheHeaderMemoIsACacheUntilTheWindowCloses) {
  CalibrationState state;
  HeadlessUi ui;
  state.images.fitsHeaders[wcsIndex] = std::vector<std::string>{"SIMPLE  =                    T", "END"};
  ui.setText(Control::Edit5, "/a/first.fit");
  showWcsHeader(state.images, ui);
  EXPECT_TRUE(ui.visible(Control::Form3));
  EXPECT_EQ(ui.text(Control::Form3), "/a/first.fit");
  EXPECT_EQ(ui.text(Control::Form3_Memo1), "SIMPLE  =                    T\nEND");

  // Left open: another image changes the caption, the memo keeps the first header.
  state.images.fitsHeaders[wcsIndex] = std::vector<std::string>{"SECOND", "END"};
  ui.setText(Control::Edit5, "/a/second.fit");
  showWcsHeader(state.images, ui);
  EXPECT_EQ(ui.text(Control::Form3), "/a/second.fit");
  EXPECT_EQ(ui.text(Control::Form3_Memo1), "SIMPLE  =                    T\nEND");

  // Closed and shown again: the new header.
  closeHeaderViewer(ui);
  showWcsHeader(state.images, ui);
  EXPECT_EQ(ui.text(Control::Form3_Memo1), "SECOND\nEND");
}

TEST(Viewers, TheLastDownloadIsShownByItsPath) {
  ScratchFolder folder;
  CalibrationState state;
  HeadlessUi ui;
  state.catalogue.dataFileName = folder.file("vizier.tsv").string();
  testing::writeFile(state.catalogue.dataFileName, "#line one\r\nrow\ttwo\r\n");
  showLastDownload(state.catalogue, ui);
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_EQ(ui.text(Control::Form3), state.catalogue.dataFileName);
  EXPECT_EQ(ui.text(Control::Form3_Memo1), "#line one\nrow\ttwo");
}

TEST(Viewers, ThePositionCopyIsOneBlankBeforeAnyImage) {
  HeadlessUi ui;
  copyPositionToClipboard(ui);
  EXPECT_EQ(ui.clipboard(), " ");
  EXPECT_EQ(ui.messages(),
            (std::vector<std::string>{"RA and DEC added to the clipboard.\nUse CTRL-V to paste into the Aladin Sky Atlas."}));
}

struct NoticeCase {
  const char* name;
  const char* body;
  bool panel;
  const char* memo;
};

class MessageNotice : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(MessageNotice, ShowsThePanelOnlyAfterTheMarkerLine) {
  LoopbackHttpServer server;
  server.reply(GetParam().body);
  CalibrationState state;
  state.addresses.webSite = server.baseUrl();
  HeadlessUi ui;
  checkMessageNotice(state.addresses, ui);
  EXPECT_EQ(ui.visible(Control::messagePanel), GetParam().panel);
  if (GetParam().panel) {
    EXPECT_EQ(ui.text(Control::Memo2), GetParam().memo);
  }
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].target, "/Vellumar/vellNomadMsg.txt");
  EXPECT_EQ(server.requests()[0].userAgent, "MyApp");
  EXPECT_TRUE(ui.events().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Notices, MessageNotice,
    ::testing::Values(NoticeCase{"NoMessage", "No Message\r\nignored\r\n", false, ""},
                      NoticeCase{"Marker", "//No Message\r\nClear skies!\r\nVersion 1.1 soon.\r\n", true,
                                 "Clear skies!\nVersion 1.1 soon."},
                      NoticeCase{"Empty", "", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct UpdateCase {
  const char* name;
  const char* firstLine;
  bool panel;
};

class UpdateNotice : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(UpdateNotice, ComparesTheVersionAsAByteString) {
  LoopbackHttpServer server;
  server.reply(std::string(GetParam().firstLine) + "\r\n https://example.org/vell.zip \r\nNew star table.\r\n");
  CalibrationState state;
  state.addresses.webSite = server.baseUrl();
  HeadlessUi ui;
  checkForUpdate(state.notices, state.addresses, ui, "1.0");
  EXPECT_EQ(ui.visible(Control::updatePanel), GetParam().panel);
  if (GetParam().panel) {
    EXPECT_EQ(ui.text(Control::Label27), "The latest version is " + std::string(GetParam().firstLine));
    EXPECT_EQ(state.notices.updateUrl, "https://example.org/vell.zip");
    EXPECT_EQ(ui.text(Control::Memo1), "New star table.");
  }
  EXPECT_TRUE(ui.events().empty());
}

INSTANTIATE_TEST_SUITE_P(Notices, UpdateNotice,
                         ::testing::Values(UpdateCase{"SameVersionInBlanks", " 1.0 ", false},
                                           UpdateCase{"Newer", "1.4", true},
                                           UpdateCase{"TenIsNewerAsText", "10.0", true},
                                           UpdateCase{"Older", "0.9", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Notices, AnUnreachableOrSilentSiteIsSilentAndBounded) {
  testing::ShortTimeLimits shortLimits;
  CalibrationState state;
  HeadlessUi ui;
  state.addresses.webSite = "http://127.0.0.1:" + std::to_string(testing::unusedLoopbackPort());
  checkMessageNotice(state.addresses, ui);
  checkForUpdate(state.notices, state.addresses, ui, "1.0");

  LoopbackHttpServer silent;
  silent.staySilent();
  state.addresses.webSite = silent.baseUrl();
  auto start = std::chrono::steady_clock::now();
  checkMessageNotice(state.addresses, ui);
  checkForUpdate(state.notices, state.addresses, ui, "1.0");
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_LT(elapsed, timeLimit(std::chrono::seconds(15)));
  EXPECT_FALSE(ui.visible(Control::messagePanel));
  EXPECT_FALSE(ui.visible(Control::updatePanel));
  EXPECT_TRUE(ui.events().empty());
}

TEST(Notices, AnErrorPageIsNoNotice) {
  LoopbackHttpServer server;
  server.reply("//No Message\r\nNot found\r\n", 404);
  CalibrationState state;
  state.addresses.webSite = server.baseUrl();
  HeadlessUi ui;
  checkMessageNotice(state.addresses, ui);
  EXPECT_FALSE(ui.visible(Control::messagePanel));
}

TEST(Notices, TheUpdateLinkOpensOnlyWebAddresses) {
  CalibrationState state;
  HeadlessUi ui;
  ui.setVisible(Control::updatePanel, true);
  state.notices.updateUrl = "https://example.org/vell.zip";
  openUpdateDownload(state.notices, ui);
  EXPECT_EQ(ui.openedAddresses(), (std::vector<std::string>{"https://example.org/vell.zip"}));
  EXPECT_FALSE(ui.visible(Control::updatePanel));

  state.notices.updateUrl = "/usr/bin/xterm";
  openUpdateDownload(state.notices, ui);
  EXPECT_EQ(ui.openedAddresses().size(), 1u);
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_NE(ui.messages()[0].find("/usr/bin/xterm"), std::string::npos);
}

TEST(HelpMenu, OpensTheMakersPagesAndMail) {
  CalibrationState state;
  state.addresses.webSite = "http://site.example";
  state.addresses.supportMail = "help@site.example";
  HeadlessUi ui;
  openVellumarWebPage(state.addresses, ui);
  openSupportMail(state.addresses, ui);
  ui.queueAnswer(true);
  showPixInsightDataHelp(state.addresses, ui);
  EXPECT_EQ(ui.openedAddresses(),
            (std::vector<std::string>{"http://site.example/Vellumar/vellumar2.htm",
                                      "mailto:help@site.example?subject=Vellumar...",
                                      "http://site.example/Vellumar/vellPixInsight2.htm"}));
  showForcePixInsightHelp(ui);
  EXPECT_EQ(ui.messages().back(),
            "If Vellumar fails to detect PixInsight data,\nyou can force the use of PI routines by  \n"
            "checking the \"Force PixInsight Routines\"\ncheck box.");
}

}  // namespace
}  // namespace vellumar
