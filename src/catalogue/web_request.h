// One HTTP GET through libcurl, set up alike for the catalogue download and
// the maker's notices, and the test for a web address.
#pragma once

#include <curl/curl.h>

#include <functional>
#include <memory>
#include <string>

namespace vellumar {

// isWebAddress: true when `address` starts with "http://" or "https://",
// letter case ignored. Never fails.
bool isWebAddress(const std::string& address);

// What differs between the requests of the program.
struct WebRequestSettings {
  const char* userAgent;
  long maxRedirects;           // redirects followed at the most
  long connectTimeoutSeconds;  // giving up on a host that does not accept the connection
  curl_write_callback onBody;  // receives the body as it arrives (libcurl's write callback)
  void* context;               // handed to onBody
};

using WebRequest = std::unique_ptr<CURL, void (*)(CURL*)>;

// openWebRequest: a libcurl easy handle for a GET of `url` (libcurl set up
// once per process first): http and https only, for the address and for
// every redirect; redirects followed up to settings.maxRedirects; the
// system's proxy settings; no signals; the body to settings.onBody. The
// caller adds its own options and performs the request. A null handle when
// libcurl cannot make one; nothing is raised.
WebRequest openWebRequest(const std::string& url, const WebRequestSettings& settings);

// performWebRequest: runs the request of `easy` to its end through libcurl's
// multi interface, calling `tick` about every `interval` (milliseconds) in
// whatever phase the transfer is, a silent server included; `tick` returning
// false ends the request. Gives libcurl's result of the transfer,
// CURLE_ABORTED_BY_CALLBACK when `tick` (or one of the request's own
// callbacks) ended it, CURLE_FAILED_INIT when libcurl cannot run it. An
// exception of `tick` passes through with the request stopped.
CURLcode performWebRequest(CURL* easy, const std::function<bool()>& tick, long interval);

}  // namespace vellumar
