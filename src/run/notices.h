// The maker's message and update notices fetched at start-up, and the menu
// commands that open the maker's pages, a mail message or help texts.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/state/notices_state.h"
#include "core/state/site_addresses.h"
#include "core/ui.h"

namespace vellumar {

// makerAddress: the maker's site (addresses.webSite) without its trailing
// slashes, followed by `path` ("/Vellumar/..."). Never fails.
std::string makerAddress(const SiteAddresses& addresses, const std::string& path);

// The notices' addresses on the maker's site.
std::string messageNoticeAddress(const SiteAddresses& addresses);  // .../Vellumar/vellNomadMsg.txt
std::string updateNoticeAddress(const SiteAddresses& addresses);   // .../Vellumar/updateNomad.txt

// fetchNotice: GET `address` (http or https) with agent "MyApp", the
// system's proxy settings and a request that bypasses caches; the body goes
// to `onPiece` in pieces of at most 1024 bytes as it arrives. Bounded: 3 s
// to connect, 6 s in all, 64 KB of body. `stop`, when given and set (from
// another thread), ends the fetch within about 50 ms. Touches no state and
// no window: it may run on a thread of its own.
// Fails: false, with nothing reported, on any network failure, an HTTP
// status of 400 or more, a body beyond 64 KB, the time-out or a stop; pieces
// already handed on stay handed on.
bool fetchNotice(const std::string& address, const std::function<void(const std::string&)>& onPiece,
                 const std::atomic<bool>* stop = nullptr);

// NoticeAnswer: a notice as fetched, its pieces in the order received and
// whether the whole answer arrived (fetchNotice's result).
struct NoticeAnswer {
  bool received = false;
  std::vector<std::string> pieces;
};
// fetchNoticeAnswer: fetchNotice into a NoticeAnswer. Never fails.
NoticeAnswer fetchNoticeAnswer(const std::string& address, const std::atomic<bool>* stop = nullptr);

// appendPieceToMemo: `piece` up to its first zero byte as one more line of
// the memo's text; its CR LF, LF and CR line breaks make further lines, one
// at its very end none. Never fails.
void appendPieceToMemo(Ui& ui, Control memo, const std::string& piece);

// showMessageNotice: the message notice as fetched into Memo2 (emptied
// first); when the answer arrived whole and its first line is "//No
// Message", that line is removed and messagePanel shown (a notice without
// that first line is not shown). Errors raised propagate.
void showMessageNotice(Ui& ui, const NoticeAnswer& answer);

// showUpdateNotice: hides updatePanel, then the update notice as fetched
// into Memo1 (emptied first). When the answer arrived whole and its first
// line, trimmed, is greater than currentVersion as a byte string: Label27
// "The latest version is " + that line, updateUrl the second line trimmed
// ("" without one), both lines removed from the memo, updatePanel shown.
// Silent on every failure.
void showUpdateNotice(NoticeState& notices, Ui& ui, const NoticeAnswer& answer,
                      const std::string& currentVersion);

// checkMessageNotice, checkForUpdate: fetch (fetchNoticeAnswer) and show in
// one step, holding the calling thread up to the fetch's bound.
void checkMessageNotice(const SiteAddresses& addresses, Ui& ui);
void checkForUpdate(NoticeState& notices, const SiteAddresses& addresses, Ui& ui,
                    const std::string& currentVersion);

// NoticeFetch: the two notices fetched beside the window, the message
// notice and then the update notice, on a thread of its own that touches
// neither the state nor the window. `arrived` is called on that thread once
// per notice, in that order, with its answer; the caller hands it to the
// window's thread, which shows it (showMessageNotice, showUpdateNotice).
// Destroying the fetch stops one in progress within about 50 ms and waits
// for its thread; `arrived` is not called for a stopped notice.
class NoticeFetch {
 public:
  enum class Notice { message, update };
  NoticeFetch(std::string messageAddress, std::string updateAddress,
              std::function<void(Notice, NoticeAnswer)> arrived);
  ~NoticeFetch();
  NoticeFetch(const NoticeFetch&) = delete;
  NoticeFetch& operator=(const NoticeFetch&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// openUpdateDownload ("&DownLoad Update", Button5): opens updateUrl in the
// default handler when it is an http or https address (isWebAddress);
// anything else, a local program or file, comes from the web too and is only
// shown, in the message "The update address is not a web address, so it was
// not opened:\n" + updateUrl. Then hides updatePanel. An error raised shows
// its text followed by "... Update download failed.".
void openUpdateDownload(const NoticeState& notices, Ui& ui);
// dismissUpdateNotice ("Download &Later", Button6): hides updatePanel.
void dismissUpdateNotice(Ui& ui);

// The Help menu.
// showPixInsightDataHelp: the PixInsight help text as a yes/no question;
// yes opens makerAddress("/Vellumar/vellPixInsight2.htm").
void showPixInsightDataHelp(const SiteAddresses& addresses, Ui& ui);
// showForcePixInsightHelp: the help text on "Force PixInsight Routines".
void showForcePixInsightHelp(Ui& ui);
// openVellumarWebPage: opens makerAddress("/Vellumar/vellumar2.htm"); an
// error raised shows its text followed by "... in procedure CheclForUpdates1Click.".
void openVellumarWebPage(const SiteAddresses& addresses, Ui& ui);
// openSupportMail: opens "mailto:" + supportMail +
// "?subject=Vellumar...".
void openSupportMail(const SiteAddresses& addresses, Ui& ui);

}  // namespace vellumar
