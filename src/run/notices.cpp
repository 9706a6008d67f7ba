#include "run/notices.h"

#include <curl/curl.h>

#include <chrono>
#include <vector>

#include "catalogue/web_request.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "core/time_limits.h"
#include "core/text_lines.h"

namespace vellumar {

namespace {

constexpr long connectTimeoutSeconds = 3;
constexpr long totalTimeoutSeconds = 6;
constexpr size_t pieceSize = 1024;
// A notice is a few lines; a site that sends more is not sending a notice,
// and the memo it would fill is not kept.
constexpr size_t maxNoticeBytes = 64 * 1024;
// A site that moved its notices needs a redirect or two, never more.
constexpr long maxRedirects = 5;
// How soon a fetch beside the window ends when the window goes.
constexpr std::chrono::milliseconds stopInterval(50);

struct Fetch {
  const std::function<void(const std::string&)>* onPiece;
  size_t received = 0;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* fetch = static_cast<Fetch*>(user);
  size_t bytes = size * count;
  fetch->received += bytes;
  if (fetch->received > maxNoticeBytes) return 0;
  for (size_t offset = 0; offset < bytes; offset += pieceSize) {
    size_t n = std::min(pieceSize, bytes - offset);
    (*fetch->onPiece)(std::string(data + offset, n));
  }
  return bytes;
}

std::vector<std::string> memoLines(const Ui& ui, Control memo) {
  std::vector<std::string> lines;
  std::string text = ui.text(memo);
  if (text.empty()) return lines;
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

void setMemoLines(Ui& ui, Control memo, const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  ui.setText(memo, text);
}

// A fetched notice into a memo, emptied first; whether it arrived whole.
bool putIntoMemo(Ui& ui, Control memo, const NoticeAnswer& answer) {
  ui.setText(memo, "");
  for (const std::string& piece : answer.pieces) appendPieceToMemo(ui, memo, piece);
  return answer.received;
}

}  // namespace

std::string makerAddress(const SiteAddresses& addresses, const std::string& path) {
  std::string site = addresses.webSite;
  while (!site.empty() && site.back() == '/') site.pop_back();
  return site + path;
}

std::string messageNoticeAddress(const SiteAddresses& addresses) {
  return makerAddress(addresses, "/Vellumar/vellNomadMsg.txt");
}

std::string updateNoticeAddress(const SiteAddresses& addresses) {
  return makerAddress(addresses, "/Vellumar/updateNomad.txt");
}

bool fetchNotice(const std::string& address, const std::function<void(const std::string&)>& onPiece,
                 const std::atomic<bool>* stop) {
  Fetch fetch{&onPiece};
  WebRequest request = openWebRequest(address, {"MyApp", maxRedirects, connectTimeoutSeconds, onBody, &fetch});
  CURL* easy = request.get();
  if (!easy) return false;
  struct curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Cache-Control: no-cache");
  headers = curl_slist_append(headers, "Pragma: no-cache");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                   static_cast<long>(timeLimit(std::chrono::seconds(totalTimeoutSeconds)).count()));
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  CURLcode result =
      performWebRequest(easy, [stop] { return !stop || !stop->load(); }, stopInterval.count());
  request.reset();
  curl_slist_free_all(headers);
  return result == CURLE_OK;
}

void appendPieceToMemo(Ui& ui, Control memo, const std::string& piece) {
  // The memo's own line breaks: CR LF, LF or CR; a break that ends the piece
  // starts no further line.
  std::string text = joinLines(splitTextLines(piece.substr(0, piece.find('\0'))));
  std::string current = ui.text(memo);
  ui.setText(memo, current.empty() && memoLines(ui, memo).empty() ? text : current + "\n" + text);
}

NoticeAnswer fetchNoticeAnswer(const std::string& address, const std::atomic<bool>* stop) {
  NoticeAnswer answer;
  answer.received =
      fetchNotice(address, [&answer](const std::string& piece) { answer.pieces.push_back(piece); }, stop);
  return answer;
}

void checkMessageNotice(const SiteAddresses& addresses, Ui& ui) {
  showMessageNotice(ui, fetchNoticeAnswer(messageNoticeAddress(addresses)));
}

void checkForUpdate(NoticeState& notices, const SiteAddresses& addresses, Ui& ui,
                    const std::string& currentVersion) {
  showUpdateNotice(notices, ui, fetchNoticeAnswer(updateNoticeAddress(addresses)), currentVersion);
}

NoticeFetch::NoticeFetch(std::string messageAddress, std::string updateAddress,
                         std::function<void(Notice, NoticeAnswer)> arrived)
    : thread_([this, messageAddress = std::move(messageAddress), updateAddress = std::move(updateAddress),
               arrived = std::move(arrived)] {
        // The same order as the fetches in one step: message, then update.
        NoticeAnswer message = fetchNoticeAnswer(messageAddress, &stop_);
        if (stop_) return;
        arrived(Notice::message, std::move(message));
        NoticeAnswer update = fetchNoticeAnswer(updateAddress, &stop_);
        if (stop_) return;
        arrived(Notice::update, std::move(update));
      }) {}

NoticeFetch::~NoticeFetch() {
  stop_ = true;
  thread_.join();
}

void showMessageNotice(Ui& ui, const NoticeAnswer& answer) {
  if (!putIntoMemo(ui, Control::Memo2, answer)) return;
  std::vector<std::string> lines = memoLines(ui, Control::Memo2);
  if (lines.empty() || lines[0] != "//No Message") return;
  lines.erase(lines.begin());
  setMemoLines(ui, Control::Memo2, lines);
  ui.setVisible(Control::messagePanel, true);
}

void showUpdateNotice(NoticeState& notices, Ui& ui, const NoticeAnswer& answer,
                      const std::string& currentVersion) {
  try {
    ui.setVisible(Control::updatePanel, false);
    if (!putIntoMemo(ui, Control::Memo1, answer)) return;
    std::vector<std::string> lines = memoLines(ui, Control::Memo1);
    if (lines.empty()) return;
    std::string latest(trimBlanks(lines[0]));
    if (!(latest > currentVersion)) return;
    ui.setText(Control::Label27, "The latest version is " + latest);
    notices.updateUrl = lines.size() > 1 ? std::string(trimBlanks(lines[1])) : std::string();
    for (int i = 0; i < 2 && !lines.empty(); ++i) {
      lines.erase(lines.begin());
      setMemoLines(ui, Control::Memo1, lines);
      ui.processMessages();
    }
    ui.setVisible(Control::updatePanel, true);
  } catch (const std::exception&) {
    // The update notice is a courtesy: its failures are never reported.
  }
}

void openUpdateDownload(const NoticeState& notices, Ui& ui) {
  try {
    if (isWebAddress(notices.updateUrl)) {
      ui.openInDefaultHandler(notices.updateUrl);
    } else {
      ui.showMessage("The update address is not a web address, so it was not opened:\n" + notices.updateUrl);
    }
    ui.processMessages();
    ui.setVisible(Control::updatePanel, false);
  } catch (const std::exception& e) {
    reportError(ui, e, "... Update download failed.");
  }
}

void dismissUpdateNotice(Ui& ui) { ui.setVisible(Control::updatePanel, false); }

void showPixInsightDataHelp(const SiteAddresses& addresses, Ui& ui) {
  const char* text =
      "With version 4.2, Vellumar supports PixInsight\n"
      "32-bit floating point and both 16-bit signed and\n"
      "unsigned FITS files.\n"
      "\n"
      "The default PixInsight settings are assumed.\n"
      "Vellumar rescales the 32-bit floating point\n"
      "files to a range of 0 to 65535. \n"
      "\n"
      "PixInsight's Image Solver introduces a vertical\n"
      "flip.  If the WCS File is plate solved by PixInsight,\n"
      "Vellumar flips the RGB data to match. There\n"
      "is a check box to turn this feature ON and OFF.\n"
      "\n"
      "It is suggested to run Vellumar with the\n"
      "vertical flip ON and OFF. The run with the most\n"
      "useable calibration stars is the correct choice.\n"
      "\n"
      "Click YES for more detailed information.";
  if (ui.askYesNo(text)) ui.openInDefaultHandler(makerAddress(addresses, "/Vellumar/vellPixInsight2.htm"));
}

void showForcePixInsightHelp(Ui& ui) {
  ui.showMessage(
      "If Vellumar fails to detect PixInsight data,\n"
      "you can force the use of PI routines by  \n"
      "checking the \"Force PixInsight Routines\"\n"
      "check box.");
}

void openVellumarWebPage(const SiteAddresses& addresses, Ui& ui) {
  try {
    ui.openInDefaultHandler(makerAddress(addresses, "/Vellumar/vellumar2.htm"));
  } catch (const std::exception& e) {
    reportError(ui, e, "... in procedure CheclForUpdates1Click.");
  }
}

void openSupportMail(const SiteAddresses& addresses, Ui& ui) {
  ui.openInDefaultHandler("mailto:" + addresses.supportMail + "?subject=Vellumar...");
}

}  // namespace vellumar
