#include "support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace vellumar::testing {

namespace {

enum class Mode { reply, pieces, silent, silentAfter, generated, redirectLoop, redirectTo };

struct Behaviour {
  Mode mode = Mode::reply;
  int status = 200;
  std::string body;
  std::vector<size_t> pieces;  // sizes of the pieces of the body, in order
  std::chrono::milliseconds pause{0};
  std::string redirectBase;
  std::string contentType = "text/tab-separated-values";
  size_t sentBeforeSilence = 0;        // silentAfter: bytes of the body sent
  unsigned long long generatedBytes = 0;  // generated: length of the answer
};

// The piece sizes that cover the whole body: the given ones (cut at the end
// of the body), then the rest as one last piece.
std::vector<size_t> coveringPieces(const std::string& body, const std::vector<size_t>& sizes) {
  std::vector<size_t> pieces;
  size_t covered = 0;
  for (size_t size : sizes) {
    if (covered >= body.size()) break;
    size_t take = std::min(size, body.size() - covered);
    if (take == 0) continue;
    pieces.push_back(take);
    covered += take;
  }
  if (covered < body.size()) pieces.push_back(body.size() - covered);
  return pieces;
}

}  // namespace

struct LoopbackHttpServer::Impl {
  httplib::Server server;
  std::thread thread;
  int port = 0;

  mutable std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  Behaviour behaviour;
  std::vector<ReceivedRequest> requests;

  // Waits for the pause or until the server stops; false when it stops.
  bool pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex);
    return !wake.wait_for(lock, duration, [this] { return stopping; });
  }

  void handle(const httplib::Request& request, httplib::Response& response) {
    Behaviour b;
    {
      std::lock_guard lock(mutex);
      requests.push_back({request.target, request.get_header_value("User-Agent")});
      b = behaviour;
    }
    switch (b.mode) {
      case Mode::reply:
        response.status = b.status;
        response.set_content(b.body, b.contentType);
        break;
      case Mode::silentAfter: {
        auto body = std::make_shared<std::string>(std::move(b.body));
        size_t sent = std::min(b.sentBeforeSilence, body->size());
        response.status = 200;
        response.set_content_provider(
            body->size(), b.contentType,
            [this, body, sent](size_t offset, size_t, httplib::DataSink& sink) {
              if (offset < sent) return sink.write(body->data() + offset, sent - offset);
              std::unique_lock lock(mutex);
              wake.wait(lock, [this] { return stopping; });
              return false;
            });
        break;
      }
      case Mode::generated: {
        auto pattern = std::make_shared<std::string>(b.body.empty() ? std::string("x") : b.body);
        // One piece of the answer, the pattern repeated up to 64 KB, reused
        // for every write.
        auto piece = std::make_shared<std::string>();
        while (piece->size() < 65536) *piece += *pattern;
        piece->resize(65536 - 65536 % pattern->size());
        response.status = 200;
        response.set_content_provider(
            static_cast<size_t>(b.generatedBytes), b.contentType,
            [this, pattern, piece](size_t offset, size_t length, httplib::DataSink& sink) {
              {
                std::lock_guard lock(mutex);
                if (stopping) return false;
              }
              size_t phase = offset % pattern->size();
              size_t take = std::min(length, piece->size() - phase);
              return sink.write(piece->data() + phase, take);
            });
        break;
      }
      case Mode::pieces: {
        auto body = std::make_shared<std::string>(std::move(b.body));
        auto pieces = std::make_shared<std::vector<size_t>>(coveringPieces(*body, b.pieces));
        auto pauseLength = b.pause;
        response.status = 200;
        response.set_content_provider(
            body->size(), "text/tab-separated-values",
            [this, body, pieces, pauseLength](size_t offset, size_t, httplib::DataSink& sink) {
              // The piece that starts at this offset.
              size_t start = 0;
              size_t index = 0;
              while (index < pieces->size() && start + (*pieces)[index] <= offset)
                start += (*pieces)[index++];
              if (index >= pieces->size()) return false;
              if (offset > 0 && !pause(pauseLength)) return false;
              if (!sink.is_writable()) return false;
              size_t length = start + (*pieces)[index] - offset;
              return sink.write(body->data() + offset, length);
            });
        break;
      }
      case Mode::silent: {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return stopping; });
        response.status = 503;
        break;
      }
      case Mode::redirectLoop:
        response.set_redirect("http://127.0.0.1:" + std::to_string(port) + request.target, b.status);
        break;
      case Mode::redirectTo:
        response.set_redirect(b.redirectBase + request.target, 302);
        break;
    }
  }

  void set(Behaviour b) {
    std::lock_guard lock(mutex);
    behaviour = std::move(b);
  }
};

LoopbackHttpServer::LoopbackHttpServer() : impl_(std::make_unique<Impl>()) {
  Impl& impl = *impl_;
  impl.server.Get(".*", [&impl](const httplib::Request& request, httplib::Response& response) {
    impl.handle(request, response);
  });
  impl.port = impl.server.bind_to_any_port("127.0.0.1");
  if (impl.port <= 0) throw std::runtime_error("cannot listen on a loopback port");
  impl.thread = std::thread([&impl] { impl.server.listen_after_bind(); });
  // Stopping a server that has not begun to accept would leave it running.
  while (!impl.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackHttpServer::~LoopbackHttpServer() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

int LoopbackHttpServer::port() const { return impl_->port; }

std::string LoopbackHttpServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

std::string LoopbackHttpServer::mirrorAddress() const { return baseUrl() + "/viz-bin/asu-tsv?"; }

void LoopbackHttpServer::reply(std::string body, int status) {
  Behaviour b;
  b.mode = Mode::reply;
  b.status = status;
  b.body = std::move(body);
  impl_->set(std::move(b));
}

void LoopbackHttpServer::replyInPieces(std::string body, std::vector<size_t> pieceSizes,
                                       std::chrono::milliseconds pause) {
  Behaviour b;
  b.mode = Mode::pieces;
  b.body = std::move(body);
  b.pieces = std::move(pieceSizes);
  b.pause = pause;
  impl_->set(std::move(b));
}

void LoopbackHttpServer::replySlowly(std::string body, size_t pieceSize, std::chrono::milliseconds pause) {
  if (pieceSize == 0) throw std::invalid_argument("pieces must hold at least one byte");
  std::vector<size_t> sizes((body.size() + pieceSize - 1) / pieceSize, pieceSize);
  replyInPieces(std::move(body), std::move(sizes), pause);
}

void LoopbackHttpServer::staySilent() {
  Behaviour b;
  b.mode = Mode::silent;
  impl_->set(std::move(b));
}

void LoopbackHttpServer::fallSilentAfter(std::string body, size_t sentBytes) {
  Behaviour b;
  b.mode = Mode::silentAfter;
  b.body = std::move(body);
  b.sentBeforeSilence = sentBytes;
  impl_->set(std::move(b));
}

void LoopbackHttpServer::replyGenerated(unsigned long long totalBytes, std::string pattern) {
  Behaviour b;
  b.mode = Mode::generated;
  b.body = std::move(pattern);
  b.generatedBytes = totalBytes;
  impl_->set(std::move(b));
}

void LoopbackHttpServer::replyWithContentType(std::string body, std::string contentType) {
  Behaviour b;
  b.mode = Mode::reply;
  b.body = std::move(body);
  b.contentType = std::move(contentType);
  impl_->set(std::move(b));
}

void LoopbackHttpServer::redirectLoop(int status) {
  Behaviour b;
  b.mode = Mode::redirectLoop;
  b.status = status;
  impl_->set(std::move(b));
}

void LoopbackHttpServer::redirectTo(std::string otherBaseUrl) {
  Behaviour b;
  b.mode = Mode::redirectTo;
  b.redirectBase = std::move(otherBaseUrl);
  impl_->set(std::move(b));
}

std::vector<ReceivedRequest> LoopbackHttpServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

size_t LoopbackHttpServer::requestCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests.size();
}

// --- a server that breaks connections

struct ResettingServer::Impl {
  int listener = -1;
  int port = 0;
  bool partial = false;
  std::string body;
  size_t announced = 0;
  std::atomic<bool> stopping{false};
  std::atomic<size_t> requests{0};
  std::thread thread;

  void listen() {
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) throw std::runtime_error("cannot open a socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 8) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ::close(listener);
      throw std::runtime_error("cannot listen on a loopback port");
    }
    port = ntohs(address.sin_port);
  }

  // Reads the request head (up to the blank line), giving up after a while.
  void readRequest(int connection) {
    std::string head;
    char buffer[4096];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (head.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline &&
           !stopping) {
      pollfd waiting{connection, POLLIN, 0};
      if (::poll(&waiting, 1, 50) <= 0) continue;
      ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
      if (got <= 0) return;
      head.append(buffer, static_cast<size_t>(got));
    }
  }

  void breakConnection(int connection) {
    linger abortive{1, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    ::close(connection);
  }

  void serve() {
    while (!stopping) {
      pollfd waiting{listener, POLLIN, 0};
      if (::poll(&waiting, 1, 50) <= 0) continue;
      int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      readRequest(connection);
      ++requests;
      if (partial) {
        std::string answer =
            "HTTP/1.1 200 OK\r\nContent-Type: text/tab-separated-values\r\n"
            "Content-Length: " +
            std::to_string(announced) + "\r\n\r\n" + body;
        ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
        // Give the client time to take the first bytes before the reset.
        for (int i = 0; i < 4 && !stopping; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      breakConnection(connection);
    }
  }
};

ResettingServer::ResettingServer() : impl_(std::make_unique<Impl>()) {
  impl_->listen();
  impl_->thread = std::thread([this] { impl_->serve(); });
}

ResettingServer::ResettingServer(std::string partialBody, size_t announcedLength)
    : impl_(std::make_unique<Impl>()) {
  impl_->partial = true;
  impl_->body = std::move(partialBody);
  impl_->announced = std::max(announcedLength, impl_->body.size() + 1);
  impl_->listen();
  impl_->thread = std::thread([this] { impl_->serve(); });
}

ResettingServer::~ResettingServer() {
  impl_->stopping = true;
  if (impl_->thread.joinable()) impl_->thread.join();
  if (impl_->listener >= 0) ::close(impl_->listener);
}

int ResettingServer::port() const { return impl_->port; }

std::string ResettingServer::mirrorAddress() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + "/viz-bin/asu-tsv?";
}

size_t ResettingServer::requestCount() const { return impl_->requests; }

int unusedLoopbackPort() {
  int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) throw std::runtime_error("cannot open a socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(probe);
    throw std::runtime_error("cannot find a free loopback port");
  }
  // The probe stays bound, never listening, for the rest of the test
  // process: a connection to its port is refused, and no server that another
  // test starts meanwhile (on a port the system picks) is given the port.
  static std::vector<int> heldPorts;
  heldPorts.push_back(probe);
  return ntohs(address.sin_port);
}

}  // namespace vellumar::testing
