// kelmfare-hostd's HTTP/1.1 front. One thread waits on every socket at once (epoll) and reads
// each request's head and body under size limits and one deadline for the whole request; only
// complete, admitted requests go to a pool of worker threads, and their answers are written by
// the waiting thread again. An idle kept-alive connection, or a client that trickles its bytes,
// therefore holds a socket and a small buffer, never a thread: a classroom's idle connections
// and a hostile client's slow ones cannot keep a trainee's call from a worker.
//
// A request is admitted (or refused) from its head alone, before its body is read, so a
// request without a valid token costs no more memory than its head. Bodies come with a
// Content-Length or chunked, both held to the body limit. Plain HTTP or TLS (OpenSSL, driven
// without blocking).
//
// Why not the HTTP library's own server (the client still uses the library): it gives every
// open connection a thread of its pool, restarts its read time-out with each byte that comes,
// and has no deadline for a whole request, so a few dozen trickling sockets took every thread.
#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kf::hostd {

struct HttpRequest {
  std::string method, target, path, query;                   // target = path ["?" query]
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case, in order
  std::string body;                                          // empty when the head is admitted
  std::string peer;                                          // the client's address
  std::vector<std::string> matches;                          // the route's groups; [0] the whole path

  // The first header of that name ("" when none); lowerName in lower case.
  std::string Header(std::string_view lowerName) const;
  // A query parameter, %-decoded ("" when none).
  std::string Param(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // more headers (Set-Cookie, Cache-Control, ...)
  bool close = false;                                        // close the connection after it
};

// The reason text of a status ("Not Found").
const char* StatusReason(int status);

struct FrontLimits {
  size_t maxHeadBytes = 16 * 1024;  // request line and headers (then 431)
  size_t maxHeaders = 64;           // header lines (then 431)
  size_t maxBody = 1024 * 1024;     // after transfer decoding, however it comes (then 413)
  int requestSeconds = 10;          // the whole head and body of one request, bytes trickled or not (408)
  int idleSeconds = 60;             // a kept-alive connection between requests
  int writeSeconds = 30;            // an answer to be taken by its client
  int maxConnections = 4096;        // in all (then 503)
  int maxPerAddress = 256;          // from one address (then 503)
  int workers = 64;                 // calls served at once
  // After failuresFree refused admissions from one address within a minute, each further
  // request from it waits its turn, failureDelayMs apart, before its head is even looked at.
  int failuresFree = 10;
  int failureDelayMs = 250;
};

// The verdict on a request's head, before its body is read.
struct Admission {
  bool admitted = true;
  HttpResponse refusal;  // when not admitted; the connection closes after it
  bool failure = false;  // a failed credential: counts towards slowing its address down
  std::string note;      // for the log (never a secret)

  static Admission Admit() { return {}; }
  static Admission Refuse(HttpResponse r, bool failure, std::string note) {
    Admission a;
    a.admitted = false;
    a.refusal = std::move(r);
    a.failure = failure;
    a.note = std::move(note);
    return a;
  }
};

// Reads one request from a connection's bytes as they come: its head, then (once the head is
// admitted) its body, however it is sent. No sockets: it is tested and fuzzed on its own.
class RequestParser {
 public:
  enum class Result { NeedMore, Ready, Refused };

  explicit RequestParser(const FrontLimits& limits) : limits_(limits) {}
  // Starts the next request.
  void Reset();
  // Takes the head from the front of `in` (blank lines before it are skipped). Ready: request()
  // holds it; Refused: status() and problem() say why.
  Result TakeHead(std::string& in);
  // Takes body bytes from the front of `in`; Ready when the body is whole.
  Result TakeBody(std::string& in);

  HttpRequest& request() { return request_; }
  int status() const { return status_; }
  const std::string& problem() const { return problem_; }
  bool keepAlive() const { return keepAlive_; }
  bool expectContinue() const { return expectContinue_; }
  // Bytes worth reading before the next step can go on (the head's limit, the body's rest).
  size_t Wanted(size_t have) const;
  bool BodyComplete() const { return !chunked_ && bodyLeft_ == 0; }

 private:
  Result Refuse(int status, std::string problem);
  bool ReadHead(const std::string& head);

  FrontLimits limits_;
  HttpRequest request_;
  int status_ = 0;
  std::string problem_;
  bool keepAlive_ = true, expectContinue_ = false, chunked_ = false;
  size_t bodyLeft_ = 0;   // Content-Length bytes still to come
  size_t chunkLeft_ = 0;  // bytes of the current chunk still to come
  int chunkStep_ = 0;     // 0 size line, 1 data, 2 the CRLF after the data, 3 trailers
  size_t trailerBytes_ = 0;
};

class HttpFront {
 public:
  using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;
  using Admit = std::function<Admission(const HttpRequest& head)>;
  // The answer to a request the front refuses itself (400, 408, 413, 431, 501, 503...).
  using Refusal = std::function<HttpResponse(int status, const std::string& text)>;
  using Log = std::function<void(const std::string&)>;

  HttpFront(FrontLimits limits, Admit admit, Refusal refusal, Log log);
  ~HttpFront();  // Stop(0)
  HttpFront(const HttpFront&) = delete;
  HttpFront& operator=(const HttpFront&) = delete;

  // A route: the method and a regular expression that must match the whole path; its groups
  // become HttpRequest::matches. Routes are tried in the order given; a path no route takes
  // goes to the fallback (404 unless set). Set routes before Start.
  void Route(const std::string& method, const std::string& pathPattern, Handler handler);
  void Fallback(Handler handler);

  // TLS with a PEM certificate (chain) and key; false with error set when unusable.
  bool UseTls(const std::string& certFile, const std::string& keyFile, std::string& error);
  // Binds and listens (port 0: any free port); false with error set.
  bool Bind(const std::string& address, int port, std::string& error);
  int Port() const;
  // Starts the waiting thread and the workers.
  void Start();
  // Stops accepting at once and reads no further requests; calls under way may finish and
  // their answers be written within grace; then every connection is closed, the waiting
  // thread ends and the workers are joined (the handlers must end their own waits when the
  // server stops). False when calls were still running at the end of the grace.
  bool Stop(std::chrono::milliseconds grace);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kf::hostd
