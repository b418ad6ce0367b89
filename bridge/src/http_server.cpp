/*
 * Serves HTTP/1.1 over Winsock. Bind resolves the address and listens, and Serve loops on accept,
 * handing each socket to Impl::Start, which admits it under the connection cap and runs
 * Impl::Connection on a detached thread. Connection reads a head, parses the request line and
 * headers, reads a Content-Length body and passes the request to the handler, repeating on the
 * same socket while keep-alive holds. The set of open sockets, guarded by the mutex, is shared by
 * the accepting thread, the connection threads and Stop. The destructor waits on allClosed until
 * every connection thread has taken its socket out of that set.
 */
#include "http_server.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace kf::bridge {

namespace {

using Clock = std::chrono::steady_clock;

// Copies and lower-cases byte by byte through unsigned char, so bytes above 127 never reach
// tolower as negative values; header names are stored this way so lookups by lower-case name match
// however the client spelled them.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Strips spaces and tabs at the front, and spaces, tabs and carriage returns at the back; an
// all-blank string gives an empty result, e.g. " Keep-Alive\r" becomes "Keep-Alive".
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Receives what has arrived, waiting at most the socket's receive time-out; 0 when the
// peer closed or failed, -1 when the time-out passed.
int Receive(SOCKET s, char* buf, int size) {
  // recv returns 0 on an orderly close and SOCKET_ERROR otherwise; only WSAETIMEDOUT, which the
  // SO_RCVTIMEO set in Start produces, is told apart, so callers can keep waiting toward their own
  // deadline.
  int n = recv(s, buf, size, 0);
  if (n > 0) return n;
  return n < 0 && WSAGetLastError() == WSAETIMEDOUT ? -1 : 0;
}

bool SendAll(SOCKET s, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    // Each send is capped at 1 GiB so the length fits send's int parameter; a partial send loops
    // on the rest, and a send that fails or times out under SO_SNDTIMEO ends with false.
    int n = send(s, data.data() + sent, static_cast<int>(std::min<size_t>(data.size() - sent, 1 << 30)), 0);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// Reason phrases for the status line; a status not listed gets the generic "Error".
const char* StatusText(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 409:
      return "Conflict";
    case 413:
      return "Payload Too Large";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    default:
      return "Error";
  }
}

struct HttpServer::Impl {
  Handler handler;
  RefusalBody refusal;
  HttpLimits limits;
  SOCKET listener = INVALID_SOCKET;
  int port = 0;
  bool wsa = false;
  // stopping is read by connection threads and the accept loop without the mutex, hence atomic;
  // open holds every admitted socket until its thread finishes, and allClosed is signalled each
  // time one is removed.
  std::atomic<bool> stopping{false};
  std::mutex mutex;
  std::condition_variable allClosed;
  std::set<SOCKET> open;

  static std::string Reply(int status, const std::string& body, bool close) {
    // Content-Length is always set from the body, which lets the client find the end of the reply
    // and reuse the connection; close picks the Connection header so the client knows whether the
    // server will read again.
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + StatusText(status) +
                       "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                       (close ? "\r\nConnection: close\r\n\r\n" : "\r\nConnection: keep-alive\r\n\r\n");
    return head + body;  // one send: head and body together
  }

  // Refusals always announce close, since every caller returns right after and the thread then
  // closes the socket; the send result is ignored because nothing more can be done.
  void Refuse(SOCKET s, int status, const std::string& text) { SendAll(s, Reply(status, refusal(status, text), true)); }

  // Serves one connection's requests until it closes, idles out or breaks the rules.
  void Connection(SOCKET s) {
    // buf outlives each request: bytes after one request's body, such as a pipelined next request,
    // stay in it and are parsed on the next pass.
    std::string buf;
    bool first = true;
    while (!stopping) {
      // The head. Waiting for it uses the socket's short receive time-out: a kept-alive
      // connection ends when idle that long; a new one, or a request under way, may take up
      // to the request time-out in all.
      auto deadline = Clock::now() + std::chrono::seconds(limits.requestTimeoutSeconds);
      size_t headEnd;
      bool ok = true;
      while ((headEnd = buf.find("\r\n\r\n")) == std::string::npos) {
        // The size is checked before each read, so buf may pass maxHead by up to one chunk before
        // the refusal.
        if (buf.size() > limits.maxHead) {
          Refuse(s, 400, "the request head is too large");
          return;
        }
        char chunk[16384];
        int n = Receive(s, chunk, sizeof chunk);
        if (n > 0) {
          buf.append(chunk, static_cast<size_t>(n));
          continue;
        }
        // A time-out (-1) ends the wait only when nothing of a later request has arrived, or when
        // the request deadline has passed; with partial bytes, or on the first request, it keeps
        // waiting. With limits of 5 s and 30 s, a first request silent for 12 s is still read,
        // while a second request with nothing for 5 s closes the connection.
        if (n == 0 || (buf.empty() && !first) || Clock::now() >= deadline || stopping) {
          ok = false;
          break;
        }
      }
      if (!ok) return;
      first = false;
      HttpRequest req;
      std::string head = buf.substr(0, headEnd);
      // Drops the head and its blank line (4 bytes) from buf, leaving any body bytes that came in
      // the same reads.
      buf.erase(0, headEnd + 4);
      size_t lineEnd = head.find("\r\n");
      std::string requestLine = head.substr(0, lineEnd);
      // sp1 is the first space and sp2 the last, so the target is everything between them; a line
      // with one space or none is refused.
      size_t sp1 = requestLine.find(' '), sp2 = requestLine.rfind(' ');
      if (sp1 == std::string::npos || sp2 == sp1) {
        Refuse(s, 400, "not an HTTP request");
        return;
      }
      req.method = requestLine.substr(0, sp1);
      std::string target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
      std::string version = requestLine.substr(sp2 + 1);
      size_t q = target.find('?');
      req.path = target.substr(0, q);
      if (q != std::string::npos) req.query = target.substr(q + 1);
      // pos sits on each CRLF and the line is the text up to the next one; with no header lines
      // lineEnd is npos and the loop does not run. Lines without a colon are skipped, and a
      // repeated header keeps its last value.
      for (size_t pos = lineEnd; pos != std::string::npos && pos < head.size();) {
        size_t next = head.find("\r\n", pos + 2);
        std::string line = head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
        pos = next;
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        req.headers[Lower(Trim(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
      }
      std::string connection = Lower(req.Header("connection"));
      // HTTP/1.1 keeps the connection unless the client says close; HTTP/1.0 closes unless it asks
      // for keep-alive.
      bool close = connection == "close" || (version == "HTTP/1.0" && connection != "keep-alive");
      // Any transfer coding is refused outright, since bodies are framed only by Content-Length.
      if (!req.Header("transfer-encoding").empty()) {
        Refuse(s, 400, "a request body needs a Content-Length");
        return;
      }
      std::string lengthText = req.Header("content-length");
      size_t length = 0;
      if (!lengthText.empty()) {
        // At most 12 digits keeps stoull far from overflow, and digits only refuses signs, spaces
        // and hex; no header means no body.
        if (lengthText.size() > 12 || lengthText.find_first_not_of("0123456789") != std::string::npos) {
          Refuse(s, 400, "the Content-Length is not a number");
          return;
        }
        length = std::stoull(lengthText);
      }
      // Too large is refused before the body is read, and before its token is looked at.
      if (length > limits.maxBody) {
        Refuse(s, 413, "the request body is larger than 1 MiB");
        return;
      }
      // The interim 100 Continue goes out only when the body has not already arrived, so a client
      // waiting for it starts sending.
      if (Lower(req.Header("expect")) == "100-continue" && buf.size() < length)
        SendAll(s, "HTTP/1.1 100 Continue\r\n\r\n");
      // The body shares the head's deadline; a keep-alive time-out here just retries, while a
      // close, the deadline or a stop drops the connection without a reply.
      while (buf.size() < length) {
        char chunk[65536];
        int n = Receive(s, chunk, sizeof chunk);
        if (n > 0)
          buf.append(chunk, static_cast<size_t>(n));
        else if (n == 0 || Clock::now() >= deadline || stopping)
          return;
      }
      req.body = buf.substr(0, length);
      buf.erase(0, length);
      HttpResponse res;
      handler(req, res);
      // Once stopping, the reply announces close so the client does not send again; a failed send
      // or a close request ends the connection.
      if (!SendAll(s, Reply(res.status, res.body, close || stopping)) || close) return;
    }
  }

  void Start(SOCKET s) {
    bool full;
    {
      std::lock_guard lock(mutex);
      // The cap test and the insertion share one lock, so removals by finishing threads are
      // counted right; a refused socket is never added to open.
      full = static_cast<int>(open.size()) >= limits.maxConnections;
      if (!full) open.insert(s);
    }
    if (full) {
      DWORD quick = 1000;  // a refusal must not hold up the accepting thread
      setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&quick), sizeof quick);
      // The socket is closed here on the accepting thread, since no connection thread exists for
      // it.
      Refuse(s, 409, "the bridge has too many open connections; try again");
      closesocket(s);
      return;
    }
    BOOL yes = TRUE;
    // TCP_NODELAY sends each reply without waiting to coalesce; the send time-out bounds a stalled
    // client, and the receive time-out is the keep-alive idle limit that Receive reports as -1.
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
    DWORD sendTimeout = static_cast<DWORD>(limits.requestTimeoutSeconds) * 1000;
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&sendTimeout), sizeof sendTimeout);
    DWORD receiveTimeout = static_cast<DWORD>(limits.keepAliveSeconds) * 1000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&receiveTimeout), sizeof receiveTimeout);
    // The detached thread owns the socket: it shuts it down, closes it, then removes it from open
    // and notifies under the mutex, the condition the destructor waits for before Impl goes away.
    std::thread([this, s] {
      Connection(s);
      shutdown(s, SD_BOTH);
      closesocket(s);
      std::lock_guard lock(mutex);
      open.erase(s);
      allClosed.notify_all();
    }).detach();
  }
};

HttpServer::HttpServer(Handler handler, RefusalBody refusal, HttpLimits limits) : impl_(std::make_unique<Impl>()) {
  impl_->handler = std::move(handler);
  impl_->refusal = std::move(refusal);
  impl_->limits = limits;
  WSADATA data;
  // wsa records whether WSAStartup succeeded, so Bind can report it and WSACleanup runs only to
  // match a successful start.
  impl_->wsa = WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

HttpServer::~HttpServer() {
  Stop();
  std::unique_lock lock(impl_->mutex);
  // Blocks until every connection thread has left open, since those threads still use impl_; Stop
  // has shut their sockets down, so their receives return.
  impl_->allClosed.wait(lock, [this] { return impl_->open.empty(); });
  lock.unlock();
  if (impl_->wsa) WSACleanup();
}

bool HttpServer::Bind(const std::string& address, int port, std::string& error) {
  Impl& m = *impl_;
  if (!m.wsa) {
    error = "Windows sockets cannot start";
    return false;
  }
  addrinfo hints{}, *found = nullptr;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // AF_UNSPEC accepts IPv4 or IPv6 addresses, and AI_NUMERICSERV takes the port as digits; only
  // the first resolved address is bound.
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  std::string portText = std::to_string(port);
  if (getaddrinfo(address.c_str(), portText.c_str(), &hints, &found) != 0 || !found) {
    error = "cannot resolve the address " + address;
    return false;
  }
  SOCKET s = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
  if (s == INVALID_SOCKET) {
    freeaddrinfo(found);
    error = "cannot open a socket";
    return false;
  }
  // Another program must not take over the port while the bridge holds it.
  BOOL yes = TRUE;
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
  int rc = bind(s, found->ai_addr, static_cast<int>(found->ai_addrlen));
  freeaddrinfo(found);
  if (rc != 0 || listen(s, 128) != 0) {
    closesocket(s);
    error = "cannot listen on " + address + ":" + portText + " (is another program using the port?)";
    return false;
  }
  sockaddr_storage bound{};
  int len = sizeof bound;
  // Reads back the bound port, so a requested port 0 reports the port the system chose; the family
  // decides which structure holds it.
  getsockname(s, reinterpret_cast<sockaddr*>(&bound), &len);
  m.port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                             : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  m.listener = s;
  return true;
}

int HttpServer::Port() const { return impl_->port; }

void HttpServer::Serve() {
  Impl& m = *impl_;
  while (!m.stopping) {
    // An accept failure outside a stop is retried after 10 ms, so a passing error neither ends the
    // loop nor spins the CPU.
    SOCKET c = accept(m.listener, nullptr, nullptr);
    if (c == INVALID_SOCKET) {
      if (m.stopping) break;
      Sleep(10);
      continue;
    }
    m.Start(c);
  }
}

void HttpServer::Stop() {
  Impl& m = *impl_;
  // exchange makes the rest run once, even when Stop comes from several threads or again from the
  // destructor.
  if (m.stopping.exchange(true)) return;
  if (m.listener != INVALID_SOCKET) closesocket(m.listener);
  std::lock_guard lock(m.mutex);
  // Shutdown rather than close: the connection threads still own these sockets and close them once
  // their blocking receive returns.
  for (SOCKET s : m.open) shutdown(s, SD_BOTH);
}

}  // namespace kf::bridge
