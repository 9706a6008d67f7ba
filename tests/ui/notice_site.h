// The maker's site on loopback for the notice tests: each path answers with
// its own text (a path without one answers 404), and every request is kept
// with the headers that say how it was asked for.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vellumar::testing {

class NoticeSite {
 public:
  struct Request {
    std::string path;
    std::string userAgent;
    std::string cacheControl;
    std::string pragma;
  };

  NoticeSite();
  ~NoticeSite();
  NoticeSite(const NoticeSite&) = delete;
  NoticeSite& operator=(const NoticeSite&) = delete;

  // "http://127.0.0.1:PORT"
  std::string baseUrl() const;
  // What `path` answers from now on (status 200).
  void serve(const std::string& path, std::string body);
  // Every answer from now on comes this long after its request.
  void answerAfter(std::chrono::milliseconds delay);
  std::vector<Request> requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vellumar::testing
