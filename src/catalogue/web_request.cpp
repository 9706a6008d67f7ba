#include "catalogue/web_request.h"

#include <chrono>
#include <mutex>

#include "core/time_limits.h"

namespace vellumar {

bool isWebAddress(const std::string& address) {
  auto startsWithNoCase = [&](std::string_view prefix) {
    if (address.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
      char c = address[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != prefix[i]) return false;
    }
    return true;
  };
  return startsWithNoCase("http://") || startsWithNoCase("https://");
}

WebRequest openWebRequest(const std::string& url, const WebRequestSettings& settings) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  WebRequest request(curl_easy_init(), curl_easy_cleanup);
  CURL* easy = request.get();
  if (!easy) return request;
  // libcurl copies every string option, so `url` need not outlive the call.
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_USERAGENT, settings.userAgent);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, settings.maxRedirects);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(timeLimit(std::chrono::seconds(settings.connectTimeoutSeconds)).count()));
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, settings.onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, settings.context);
  return request;
}

CURLcode performWebRequest(CURL* easy, const std::function<bool()>& tick, long interval) {
  // The session of this one request, let go of the request at every exit.
  struct Session {
    CURLM* multi = curl_multi_init();
    CURL* easy = nullptr;
    ~Session() {
      if (easy) curl_multi_remove_handle(multi, easy);
      if (multi) curl_multi_cleanup(multi);
    }
  } session;
  if (!session.multi || !easy || curl_multi_add_handle(session.multi, easy) != CURLM_OK) return CURLE_FAILED_INIT;
  session.easy = easy;
  int running = 1;
  while (running) {
    if (curl_multi_perform(session.multi, &running) != CURLM_OK) return CURLE_FAILED_INIT;
    if (!running) break;
    if (curl_multi_poll(session.multi, nullptr, 0, static_cast<int>(interval), nullptr) != CURLM_OK)
      return CURLE_FAILED_INIT;
    if (!tick()) return CURLE_ABORTED_BY_CALLBACK;
  }
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(session.multi, &queued)) {
    if (message->msg == CURLMSG_DONE) return message->data.result;
  }
  return CURLE_FAILED_INIT;
}

}  // namespace vellumar
