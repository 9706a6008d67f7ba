/*
 * Answers GET requests from a map of texts, on an HTTP server running in its own thread. The
 * test's thread sets texts and delay while server threads read them and log requests, so one mutex
 * guards all three. The constructor returns once the server runs, so baseUrl() is usable at once.
 */
#include "notice_site.h"

#include <httplib.h>

#include <mutex>
#include <stdexcept>
#include <thread>

namespace vellumar::testing {

struct NoticeSite::Impl {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  mutable std::mutex mutex;
  std::map<std::string, std::string> bodies;
  std::vector<Request> requests;
  std::chrono::milliseconds delay{0};
};

NoticeSite::NoticeSite() : impl_(std::make_unique<Impl>()) {
  Impl& impl = *impl_;
  impl.server.Get(".*", [&impl](const httplib::Request& request, httplib::Response& response) {
    std::chrono::milliseconds delay;
    {
      // Copied under the lock but slept without it, so a waiting answer blocks neither serve() nor
      // requests().
      std::lock_guard lock(impl.mutex);
      delay = impl.delay;
    }
    std::this_thread::sleep_for(delay);
    // Logged and looked up after the delay: a request still waiting is not yet in requests(), and
    // gets a text served meanwhile.
    std::lock_guard lock(impl.mutex);
    impl.requests.push_back({request.path, request.get_header_value("User-Agent"),
                             request.get_header_value("Cache-Control"), request.get_header_value("Pragma")});
    auto found = impl.bodies.find(request.path);
    if (found == impl.bodies.end()) {
      response.status = 404;
      response.set_content("not here", "text/plain");
    } else {
      response.set_content(found->second, "text/plain");
    }
  });
  impl.port = impl.server.bind_to_any_port("127.0.0.1");
  if (impl.port <= 0) throw std::runtime_error("cannot listen on a loopback port");
  impl.thread = std::thread([&impl] { impl.server.listen_after_bind(); });
  while (!impl.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

NoticeSite::~NoticeSite() {
  // Makes listen_after_bind() return so the join can end; the handler refers to Impl, which must
  // outlive the thread.
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::string NoticeSite::baseUrl() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

void NoticeSite::serve(const std::string& path, std::string body) {
  std::lock_guard lock(impl_->mutex);
  impl_->bodies[path] = std::move(body);
}

void NoticeSite::answerAfter(std::chrono::milliseconds delay) {
  std::lock_guard lock(impl_->mutex);
  impl_->delay = delay;
}

std::vector<NoticeSite::Request> NoticeSite::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

}  // namespace vellumar::testing
