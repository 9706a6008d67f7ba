// Web servers on loopback (127.0.0.1, a port the system picks) for tests of
// downloads: a well-behaved one with modes (a reply, an error page, a reply
// sent slowly in pieces, silence, redirects), one that breaks the connection,
// and a port on which nothing listens.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vellumar::testing {

// One request as the server saw it.
struct ReceivedRequest {
  std::string target;     // path and query exactly as sent, "/viz-bin/asu-tsv?-source=..."
  std::string userAgent;  // the User-Agent header, empty when absent
};

// An HTTP server running on its own threads from construction to destruction.
// The mode may be changed between requests; it applies to every request
// that arrives after the change. The default mode answers 200 with an empty
// body.
class LoopbackHttpServer {
 public:
  LoopbackHttpServer();
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int port() const;
  // "http://127.0.0.1:PORT"
  std::string baseUrl() const;
  // A mirror base address on this server: baseUrl() + "/viz-bin/asu-tsv?".
  std::string mirrorAddress() const;

  // Answers with the status and the body (Content-Length set), at once.
  void reply(std::string body, int status = 200);
  // Answers 200 with the body cut into pieces of the given sizes (the rest
  // of the body, if any, as one last piece), sent one by one with a pause
  // before each piece after the first. Content-Length is set.
  void replyInPieces(std::string body, std::vector<size_t> pieceSizes, std::chrono::milliseconds pause);
  // Answers 200 with the body sent as `pieceSize` pieces, pausing before
  // each one after the first: an answer that keeps coming slowly.
  void replySlowly(std::string body, size_t pieceSize, std::chrono::milliseconds pause);
  // Accepts the request and never answers (until the server is destroyed).
  void staySilent();
  // Answers 200 announcing the whole body (Content-Length), sends its first
  // `sentBytes` bytes and then nothing more until the server is destroyed:
  // a server that falls silent in the middle of an answer.
  void fallSilentAfter(std::string body, size_t sentBytes);
  // Answers 200 with `totalBytes` bytes of `pattern` repeated (Content-Length
  // set), made piece by piece as they are sent, so that even an answer of a
  // gigabyte never lies in the server's memory.
  void replyGenerated(unsigned long long totalBytes, std::string pattern);
  // Answers 200 with the body and the given Content-Type header, such as a
  // text in another character set ("text/plain; charset=UTF-16").
  void replyWithContentType(std::string body, std::string contentType);
  // Answers every request with a redirect (302, or the given 3xx status) to
  // the same address: a redirect loop.
  void redirectLoop(int status = 302);
  // Answers with 302 to `otherBaseUrl` followed by the request's own target.
  void redirectTo(std::string otherBaseUrl);

  std::vector<ReceivedRequest> requests() const;
  size_t requestCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A server that reads each request and then breaks the connection with a TCP
// reset (cpp-httplib always ends a connection in order, hence plain sockets).
class ResettingServer {
 public:
  // Resets before the first byte of the answer.
  ResettingServer();
  // Sends a 200 status line, headers announcing `announcedLength` body bytes
  // (at least one more than it sends) and `partialBody`, waits 200 ms so the
  // client takes them, then resets.
  ResettingServer(std::string partialBody, size_t announcedLength);
  ~ResettingServer();
  ResettingServer(const ResettingServer&) = delete;
  ResettingServer& operator=(const ResettingServer&) = delete;

  int port() const;
  std::string mirrorAddress() const;
  size_t requestCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A loopback port on which nothing listens: a connection to it is refused.
// The port stays held (bound, not listening) until the test process ends, so
// that no server started meanwhile is given it.
int unusedLoopbackPort();

}  // namespace vellumar::testing
