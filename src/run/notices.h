// The maker's message and update notices fetched at start-up, and the menu
// commands that open the maker's pages, a mail message or help texts.
#pragma once

#include <functional>
#include <string>

#include "core/calibration_state.h"
#include "core/ui.h"

namespace vellumar {

// The maker's site (state.webSite) with `path` ("/Vellumar/...") appended;
// the site's own trailing slashes are dropped first.
std::string makerAddress(const CalibrationState& state, const std::string& path);

// Addresses on the maker's site (state.webSite).
std::string messageNoticeAddress(const CalibrationState& state);  // .../Vellumar/vellNomadMsg.txt
std::string updateNoticeAddress(const CalibrationState& state);   // .../Vellumar/updateNomad.txt

// Fetches a notice with agent "MyApp", the system's proxy settings and a
// request that bypasses caches, handing on pieces of at most 1024 bytes. The
// fetch is bounded (a few seconds to connect, a few more in all) so that an
// unreachable or silent site never holds up the start. False on any network
// failure, an HTTP error status, an answer beyond 64 KB (no notice is that
// long) or the time-out; nothing is reported.
bool fetchNotice(const std::string& address, const std::function<void(const std::string&)>& onPiece);

// Adds one received piece to a memo's text as one more line (ending at its
// first zero byte); the line breaks inside it make further lines.
void appendPieceToMemo(Ui& ui, Control memo, const std::string& piece);

// The message notice into Memo2; when its first line is "//No Message" that
// line is removed and messagePanel shown. Silent on every failure.
void checkMessageNotice(CalibrationState& state, Ui& ui);

// The update notice into Memo1 (updatePanel hidden first); when its first
// line, trimmed, is greater than currentVersion as a byte string, Label27
// reads "The latest version is " + that line, updateUrl takes the second
// line trimmed, both lines leave the memo and updatePanel is shown. Silent on
// every failure.
void checkForUpdate(CalibrationState& state, Ui& ui, const std::string& currentVersion);

// "&DownLoad Update": opens updateUrl in the default handler when it is an
// http or https address (the address comes from the web: anything else, a
// local program or file, is shown and not opened); hides updatePanel.
void Button5Click(CalibrationState& state, Ui& ui);
// "Download &Later": hides updatePanel.
void Button6Click(Ui& ui);

// The Help menu.
void UsingPixInsightData1Click(CalibrationState& state, Ui& ui);
void ForcingPixInsightRoutines1Click(Ui& ui);
void GoToVellumarWebPage1Click(CalibrationState& state, Ui& ui);
void SuggestionsReportingBugs1Click(CalibrationState& state, Ui& ui);

}  // namespace vellumar
