// The message and update notices fetched by the window's start-up from a
// maker's site served on loopback, and their panels' buttons.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <functional>
#include <memory>

#include "notice_site.h"
#include "core/time_limits.h"
#include "support/http_server.h"
#include "support/short_time_limits.h"
#include "ui_harness.h"

namespace vellumar::testing {
namespace {

using Names = std::vector<std::string>;

constexpr const char* messagePath = "/Vellumar/vellNomadMsg.txt";
constexpr const char* updatePath = "/Vellumar/updateNomad.txt";

class NoticePanels : public WindowFixture {
 protected:
  // Starts the window with the notices fetched from the loopback site, which
  // answers each notice file given here with its text (404 otherwise).
  void startWith(const char* message, const char* update) {
    if (message) site.serve(messagePath, message);
    if (update) site.serve(updatePath, update);
    noticeSite = site.baseUrl();
    fetchNotices = true;
    open();
  }
  bool panelShown(Control panel) { return w<QWidget>(panel)->isVisible(); }
  // Whether the panel stands above each of these controls where they overlap.
  void expectAbove(Control panel, std::initializer_list<Control> below) {
    QWidget* top = w<QWidget>(panel);
    QWidget* client = top->parentWidget();
    for (Control c : below) {
      QWidget* other = w<QWidget>(c);
      QRect overlap = top->geometry() & other->geometry();
      ASSERT_FALSE(overlap.isEmpty()) << controlName(c);
      QWidget* at = client->childAt(overlap.center());
      EXPECT_TRUE(at == top || top->isAncestorOf(at)) << controlName(panel) << " under " << controlName(c);
    }
  }
  std::string text(Control c) { return port().text(c); }
  void click(Control button) { QTest::mouseClick(w<QPushButton>(button), Qt::LeftButton); }
  // Starts the window while the site accepts the connection and never
  // answers, without waiting for the fetch.
  void startBesideASilentSite() {
    silent.staySilent();
    noticeSite = silent.baseUrl();
    fetchNotices = true;
    waitForNotices = false;
    open();
  }

  NoticeSite site;
  LoopbackHttpServer silent;
};

TEST_F(NoticePanels, BothNoticesAreAskedForInOrderAndPastAnyCache) {
  startWith("No Message\r\n", "1.0\r\n");
  const std::vector<NoticeSite::Request> requests = site.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, messagePath);
  EXPECT_EQ(requests[1].path, updatePath);
  for (const NoticeSite::Request& request : requests) {
    EXPECT_EQ(request.userAgent, "MyApp");
    EXPECT_EQ(request.cacheControl, "no-cache");
    EXPECT_EQ(request.pragma, "no-cache");
  }
}

// One pair of notice texts per row (nullptr: the file is missing): which
// panels come up and what they show.
struct NoticeCase {
  const char* name;
  const char* message;
  const char* update;
  bool messagePanel;
  const char* memo2;  // when the message panel is shown
  bool updatePanel;
  const char* version;  // Label27 when the update panel is shown
};

void PrintTo(const NoticeCase& c, std::ostream* out) { *out << c.name; }

class Notices : public NoticePanels, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(Notices, StartUpShowsThePanelTheNoticeAsksFor) {
  const NoticeCase& c = GetParam();
  startWith(c.message, c.update);
  EXPECT_EQ(panelShown(Control::messagePanel), c.messagePanel);
  EXPECT_EQ(panelShown(Control::updatePanel), c.updatePanel);
  if (c.messagePanel) {
    EXPECT_EQ(text(Control::Memo2), c.memo2);
    if (!c.updatePanel) expectAbove(Control::messagePanel, {Control::Edit5, Control::bvPanel, Control::gbPanel});
  }
  if (c.updatePanel) {
    // Shown last, it stands above the message panel too.
    expectAbove(Control::updatePanel, {Control::Edit5, Control::bvPanel, Control::gbPanel, Control::nomadBtn,
                                       Control::StringGrid1});
    EXPECT_EQ(text(Control::Label27), c.version);
    EXPECT_EQ(state().notices.updateUrl, "http://127.0.0.1:9/vell.zip");
    EXPECT_EQ(text(Control::Memo1), "A faster star table.\nFixes.");
  }
  EXPECT_EQ(dialogs->texts(), Names{});
  EXPECT_TRUE(win().isVisible());
}

#define UPDATE_REST "\r\n  http://127.0.0.1:9/vell.zip \r\nA faster star table.\r\nFixes.\r\n"

INSTANTIATE_TEST_SUITE_P(
    Texts, Notices,
    ::testing::Values(
        NoticeCase{"NoMessageShowsNoPanel", "No Message\r\nignored line\r\n", nullptr, false, "", false, ""},
        NoticeCase{"MarkerShowsTheTwoLinesAfterIt",
                   "//No Message\r\nClear skies for the star party.\r\nVersion 1.1 comes soon.\r\n", nullptr,
                   true, "Clear skies for the star party.\nVersion 1.1 comes soon.", false, ""},
        NoticeCase{"MarkerMustBeTheWholeFirstLine", " //No Message\r\nhello\r\n", nullptr, false, "", false,
                   ""},
        NoticeCase{"SameVersionInBlanksIsNotNewer", nullptr, " 1.0 " UPDATE_REST, false, "", false, ""},
        NoticeCase{"NewerVersion", nullptr, "1.4" UPDATE_REST, false, "", true, "The latest version is 1.4"},
        NoticeCase{"TenIsNewerAsText", nullptr, "10.0" UPDATE_REST, false, "", true,
                   "The latest version is 10.0"},
        NoticeCase{"OlderVersion", nullptr, "0.9" UPDATE_REST, false, "", false, ""},
        NoticeCase{"BothPanelsTheUpdateOnTop", "//No Message\r\nHello.\r\n", "1.4" UPDATE_REST, true, "Hello.", true,
                   "The latest version is 1.4"},
        NoticeCase{"EmptyAnswers", "", "", false, "", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A site that gives no notice: start-up completes within the fetches' bound
// (two fetches of a few seconds each at most), silently, without panels.
struct DeadSiteCase {
  const char* name;
  // Sets the site up and gives its address; the servers live in the fixture.
  std::function<std::string(std::unique_ptr<LoopbackHttpServer>&, std::unique_ptr<ResettingServer>&)> site;
};

void PrintTo(const DeadSiteCase& c, std::ostream* out) { *out << c.name; }

class DeadSite : public WindowFixture, public ::testing::WithParamInterface<DeadSiteCase> {
 protected:
  std::unique_ptr<LoopbackHttpServer> http;
  std::unique_ptr<ResettingServer> resetting;
};

TEST_P(DeadSite, StartUpCompletesWithinTheBoundWithoutPanelsOrMessages) {
  ShortTimeLimits shortLimits;  // the silent site is waited for to the fetches' limit
  noticeSite = GetParam().site(http, resetting);
  fetchNotices = true;
  open();
  // The window does not wait for the site.
  EXPECT_LT(shownTime, std::chrono::seconds(2));
  EXPECT_TRUE(win().isVisible());
  EXPECT_FALSE(w<QWidget>(Control::messagePanel)->isVisible());
  EXPECT_FALSE(w<QWidget>(Control::updatePanel)->isVisible());
  EXPECT_EQ(dialogs->texts(), Names{});
  // The rest of the start-up ran: the window is ready for its first files.
  EXPECT_EQ(port().text(Control::nomadBtn), "Turn NOMAD Adj OFF");
  EXPECT_TRUE(w<QWidget>(Control::gbPanel)->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Sites, DeadSite,
    ::testing::Values(
        DeadSiteCase{"NothingListens",
                     [](auto&, auto&) { return "http://127.0.0.1:" + std::to_string(unusedLoopbackPort()); }},
        DeadSiteCase{"ConnectionReset",
                     [](auto&, std::unique_ptr<ResettingServer>& r) {
                       r = std::make_unique<ResettingServer>();
                       return "http://127.0.0.1:" + std::to_string(r->port());
                     }},
        DeadSiteCase{"ErrorPageWithAMarker",
                     [](std::unique_ptr<LoopbackHttpServer>& h, auto&) {
                       h = std::make_unique<LoopbackHttpServer>();
                       h->reply("//No Message\r\nService unavailable\r\n", 503);
                       return h->baseUrl();
                     }},
        DeadSiteCase{"SilentServer",
                     [](std::unique_ptr<LoopbackHttpServer>& h, auto&) {
                       h = std::make_unique<LoopbackHttpServer>();
                       h->staySilent();
                       return h->baseUrl();
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

// The notices are fetched beside the window: it is on the screen at once,
// and takes clicks, while the site says nothing; the panels come when the
// answers do.
TEST_F(NoticePanels, TheWindowShowsAtOnceWhileTheSiteAcceptsAndNeverAnswers) {
  ShortTimeLimits shortLimits;
  startBesideASilentSite();
  EXPECT_LT(shownTime, std::chrono::seconds(2));
  EXPECT_TRUE(win().noticesPending());
  // The window answers while the fetch waits: a menu command runs at once.
  auto before = std::chrono::steady_clock::now();
  w<QAction>(Control::Grid14x141)->trigger();
  settle();
  EXPECT_EQ(state().settings.GridSize, 14);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
  // The fetches give up within their bound, silently.
  ASSERT_TRUE(QTest::qWaitFor([this] { return !win().noticesPending(); }, 20000));
  settle();
  EXPECT_FALSE(panelShown(Control::messagePanel));
  EXPECT_FALSE(panelShown(Control::updatePanel));
  EXPECT_EQ(dialogs->texts(), Names{});
}

TEST_F(NoticePanels, ThePanelsAppearWhenASlowSiteAnswersAfterFiveSeconds) {
  // Five of the fetch's six seconds, shortened alike.
  ShortTimeLimits shortLimits(0.4);
  const auto answerAfter = timeLimit(std::chrono::seconds(5));
  site.answerAfter(answerAfter);
  site.serve(messagePath, "//No Message\r\nClear skies.\r\n");
  site.serve(updatePath, "1.4" UPDATE_REST);
  noticeSite = site.baseUrl();
  fetchNotices = true;
  waitForNotices = false;
  auto begin = std::chrono::steady_clock::now();
  open();
  EXPECT_LT(shownTime, std::chrono::seconds(2));
  EXPECT_FALSE(panelShown(Control::messagePanel));
  ASSERT_TRUE(QTest::qWaitFor([this] { return panelShown(Control::messagePanel); }, 15000));
  EXPECT_GE(std::chrono::steady_clock::now() - begin, answerAfter);
  EXPECT_EQ(text(Control::Memo2), "Clear skies.");
  ASSERT_TRUE(QTest::qWaitFor([this] { return panelShown(Control::updatePanel); }, 15000));
  EXPECT_EQ(text(Control::Label27), "The latest version is 1.4");
  expectAbove(Control::updatePanel, {Control::Edit5, Control::bvPanel, Control::gbPanel});
  EXPECT_EQ(dialogs->texts(), Names{});
}

TEST_F(NoticePanels, ClosingTheWindowDoesNotWaitForTheSite) {
  startBesideASilentSite();
  ASSERT_TRUE(win().noticesPending());
  auto before = std::chrono::steady_clock::now();
  ASSERT_TRUE(win().close());
  window.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
}

TEST_F(NoticePanels, CloseMessageHidesTheMessagePanel) {
  startWith("//No Message\r\nOne line.\r\n", nullptr);
  ASSERT_TRUE(panelShown(Control::messagePanel));
  EXPECT_EQ(w<QWidget>(Control::messagePanel)->pos(), QPoint(123, 84));
  EXPECT_EQ(text(Control::messagePanel), "Vell_NOMAD Message");
  click(Control::Button9);
  EXPECT_FALSE(panelShown(Control::messagePanel));
}

// The update panel's buttons: the address of the notice's second line, what
// is opened and what is said.
struct UpdateButtonCase {
  const char* name;
  const char* address;
  Control button;
  Names opened;
  Names messages;
};

void PrintTo(const UpdateButtonCase& c, std::ostream* out) { *out << c.name; }

class UpdateButtons : public NoticePanels, public ::testing::WithParamInterface<UpdateButtonCase> {};

TEST_P(UpdateButtons, HideThePanelAndOpenOnlyWebAddresses) {
  const UpdateButtonCase& c = GetParam();
  const std::string update = std::string("1.4\r\n") + c.address + "\r\nNew.\r\n";
  startWith(nullptr, update.c_str());
  ASSERT_TRUE(panelShown(Control::updatePanel));
  UrlCatcher catcher({"http", "https", "file", "ftp", "smb"});
  click(c.button);
  settle();
  EXPECT_FALSE(panelShown(Control::updatePanel));
  EXPECT_EQ(catcher.opened, c.opened);
  EXPECT_EQ(dialogs->texts(), c.messages);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, UpdateButtons,
    ::testing::Values(
        UpdateButtonCase{"DownloadOpensTheWebAddress", "https://127.0.0.1:9/vell.zip", Control::Button5,
                         {"https://127.0.0.1:9/vell.zip"}, {}},
        UpdateButtonCase{"DownloadShowsALocalProgramAndOpensNothing", "/usr/bin/xterm", Control::Button5, {},
                         {"The update address is not a web address, so it was not opened:\n/usr/bin/xterm"}},
        UpdateButtonCase{"DownloadShowsAFileAddressAndOpensNothing", "file:///etc/passwd", Control::Button5, {},
                         {"The update address is not a web address, so it was not opened:\nfile:///etc/passwd"}},
        UpdateButtonCase{"LaterOpensNothing", "https://127.0.0.1:9/vell.zip", Control::Button6, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NoticePanels, Screenshot) {
  startWith(nullptr,
            "1.4\r\nhttps://127.0.0.1:9/vell.zip\r\n"
            "Version 1.4 sorts the star table by value and keeps the\r\n"
            "NOMAD constants per mirror.\r\n");
  ASSERT_TRUE(panelShown(Control::updatePanel));
  settle();
  saveScreenshot(win(), "update-panel.png");
}

}  // namespace
}  // namespace vellumar::testing
