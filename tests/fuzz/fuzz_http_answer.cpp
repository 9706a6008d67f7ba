// What comes back from the web: the input is the raw HTTP answer (status
// line, headers, body) that a loopback server sends for every request, to
// the catalogue download and to both notices. The server closes the
// connection after the answer, so every transfer ends.
//
// Redirects in an input may name any host: the process's proxy settings
// point every host but loopback at a loopback port where nothing listens,
// so that no request ever leaves this machine.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "catalogue/catalogue_download.h"
#include "run/notices.h"
#include "fuzz_world.h"

using namespace vellumar;

namespace {

class RawAnswerServer {
 public:
  RawAnswerServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 16) != 0)
      throw std::runtime_error("cannot listen on loopback");
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
    thread_.detach();
  }

  int port() const { return port_; }

  void setAnswer(std::string answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answer_ = std::move(answer);
  }

 private:
  void serve() {
    for (;;) {
      int connection = accept(listener_, nullptr, nullptr);
      if (connection < 0) continue;
      readRequest(connection);
      std::string answer;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        answer = answer_;
      }
      size_t sent = 0;
      while (sent < answer.size()) {
        ssize_t n = send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      shutdown(connection, SHUT_RDWR);
      close(connection);
    }
  }

  // Reads up to the blank line that ends the request's headers (GET has no
  // body), giving up after a short wait.
  static void readRequest(int connection) {
    std::string request;
    char buffer[2048];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
      pollfd ready{connection, POLLIN, 0};
      if (poll(&ready, 1, 1000) <= 0) return;
      ssize_t n = recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      request.append(buffer, static_cast<size_t>(n));
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::string answer_;
};

RawAnswerServer* server = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    setenv(name, "http://127.0.0.1:9", 1);
  setenv("no_proxy", "127.0.0.1", 1);
  unsetenv("NO_PROXY");
  server = new RawAnswerServer();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  server->setAnswer(std::string(reinterpret_cast<const char*>(data), size));
  std::string base = "http://127.0.0.1:" + std::to_string(server->port());

  fuzz::World world;
  CalibrationState& state = world.state;
  HeadlessUi& ui = world.ui;
  state.catalogue.serverIndex = 2;
  state.addresses.serverAddress[2] = base + "/viz-bin/asu-tsv?";
  state.plate.vizierPosition = "&-c=150.0+30.0&-c.rm=2.0";
  ui.setText(Control::Edit5, "/images/field_wcs.fit");
  downloadVizier(state.run, state.reuse, state.catalogue, state.folders, state.settings, state.addresses,
                 state.plate, ui);

  state.addresses.webSite = base;
  checkMessageNotice(state.addresses, ui);
  checkForUpdate(state.notices, state.addresses, ui, "1.0");
  return 0;
}
