/*
 * An epoll-based HTTP/1.0 and 1.1 front end. One loop thread accepts sockets, reads each request
 * head through RequestParser and asks the admit callback about it. It then reads the body and
 * queues the whole request as a Job for a pool of worker threads. Workers run the matched handler,
 * push a Done record under doneMutex and wake the loop through an eventfd; the loop then writes
 * the answer. Connections are reached only by id through conns, so an answer for a connection that
 * has since closed is dropped. Routes, the fallback and TLS are read by the loop without a lock,
 * so they are set before Start; Stop joins the loop first and the workers after.
 */
#include "hostd/http_front.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <regex>
#include <thread>
#include <unordered_map>

namespace kf::hostd {

namespace {

using Clock = std::chrono::steady_clock;

// Ids stored in epoll data for the listening socket and the eventfd; connection ids start at 2
// (nextId), so the three kinds never collide.
constexpr uint64_t kListenId = 0;
constexpr uint64_t kWakeId = 1;
// Size of the stack buffer Read fills per call, and how far past what is held Wanted asks for
// while a chunked body is read.
constexpr size_t kReadChunk = 16 * 1024;
constexpr size_t kMaxChunkLine = 1024;                    // a chunk's size line with its extensions
constexpr auto kLinger = std::chrono::seconds(2);         // reading what a refused client still sends
constexpr size_t kLingerBytes = 4 * 1024 * 1024;          // ... at most this much, thrown away
constexpr auto kFailureWindow = std::chrono::minutes(1);  // refused admissions counted this long
constexpr auto kLogEvery = std::chrono::seconds(10);      // one log line per address and cause
// Also bounds lastRefusalLog, which is emptied whenever it grows beyond this.
constexpr size_t kMaxThrottled = 10000;                   // addresses remembered for slowing down
// Run calls Scan at most this often, however many events arrive.
constexpr std::chrono::milliseconds kScanEvery{50};       // deadlines looked at
constexpr std::chrono::milliseconds kAcceptPause{100};    // after running out of file descriptors

// ASCII lowercasing; the cast to unsigned char keeps bytes above 127 from reaching tolower as
// negative values.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Strips spaces and tabs at both ends and a carriage return at the end, so values from CRLF lines
// compare without their line ending.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The HTTP token characters; the '\0' test is needed because strchr also finds the string's
// terminating nul.
bool IsTokenChar(char c) {
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form-style decoding: '+' becomes a space, '%' with two hex digits becomes that byte, and a '%'
// without two hex digits after it stays as it is. Example: "a%2Fb+c" gives "a/b c", and "%4" stays
// "%4".
std::string PercentDecode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out.push_back(' ');
    } else if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// Numeric address text. An IPv4-mapped IPv6 address is shown in dotted IPv4 form, so per-address
// counts and throttles treat both forms of one client as one address. Any other family gives an
// empty string.
std::string PeerText(const sockaddr_storage& a) {
  char buf[INET6_ADDRSTRLEN] = "";
  if (a.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, buf, sizeof buf);
  } else if (a.ss_family == AF_INET6) {
    const auto& a6 = reinterpret_cast<const sockaddr_in6&>(a);
    if (IN6_IS_ADDR_V4MAPPED(&a6.sin6_addr))
      inet_ntop(AF_INET, &a6.sin6_addr.s6_addr[12], buf, sizeof buf);
    else
      inet_ntop(AF_INET6, &a6.sin6_addr, buf, sizeof buf);
  }
  return buf;
}

// Usual path: Handshake (TLS only), Head, then possibly Parked, then Body, Working, Writing, and
// back to Head on keep-alive; a refusal goes from Writing to Linger and then to close.
enum class State {
  Handshake,  // TLS handshake under way
  Head,       // waiting for or reading a request head
  Body,       // reading an admitted request's body
  Parked,     // a request from a slowed-down address waits its turn
  Working,    // a worker has the request
  Writing,    // the answer is being written
  Linger,     // refused: the answer is out, what the client still sends is read and dropped
};

// Data: bytes arrived or enough were already held. Wait: nothing more for now. Closed: end of
// stream or an error; bytes read before it stay in c.in.
enum class Io { Data, Wait, Closed };

// One accepted socket, owned by Impl::conns; its id is what epoll, jobs and done records carry
// instead of a pointer.
struct Conn {
  uint64_t id = 0;
  int fd = -1;
  SSL* ssl = nullptr;
  std::string peer;
  State state = State::Head;
  // Meaning depends on the state (handshake and request, idle, write, or linger time); Scan acts
  // once it has passed, and Working sets it to the far future.
  Clock::time_point deadline;
  bool requestStarted = false;  // a byte of the next request has arrived
  std::string in;               // read, not yet taken
  std::string out;              // to write
  // Bytes of out already written; out is cleared only when all of it has gone.
  size_t outPos = 0;
  bool closeAfterWrite = false;
  bool lingerAfterWrite = false;
  bool tlsWantsWrite = false;  // a read needs the socket writable first
  bool tlsWantsRead = false;   // a write needs the socket readable first
  // Cached so Watch calls epoll_ctl only when the mask changes.
  uint32_t events = 0;         // what epoll watches now
  // Bytes thrown away while lingering; past kLingerBytes the connection closes.
  size_t lingered = 0;

  RequestParser parser;    // the request being read
  bool keepAlive = true;   // after the answer, the connection waits for the next request
  Clock::time_point wake;  // Parked: when its turn comes

  explicit Conn(const FrontLimits& limits) : parser(limits) {}
};

// The method must match exactly and the pattern must match the whole path (regex_match), not only
// part of it.
struct RouteEntry {
  std::string method;
  std::regex pattern;
  HttpFront::Handler handler;
};

// Per-address record of refused admissions: failures holds their times within kFailureWindow,
// nextTurn is the slot given to the last parked request, and lastLog and unlogged drive
// NoteFailure's log limiting.
struct Throttle {
  std::deque<Clock::time_point> failures;
  Clock::time_point nextTurn{};
  Clock::time_point lastLog{};
  size_t unlogged = 0;
};

}  // namespace

// Header names are stored lowercased, so the caller passes a lowercase name; the first match wins,
// and an absent header gives the same empty string as an empty value.
std::string HttpRequest::Header(std::string_view lowerName) const {
  for (const auto& [name, value] : headers)
    if (name == lowerName) return value;
  return std::string();
}

// Walks the '&'-separated pairs and decodes each name before comparing it, so the first match wins
// and a pair without '=' gives an empty value. Example: query "a=1&b=x%20y" with Param("b") gives
// "x y".
std::string HttpRequest::Param(std::string_view wanted) const {
  std::string_view q = query;
  while (!q.empty()) {
    size_t amp = q.find('&');
    std::string_view pair = q.substr(0, amp);
    size_t eq = pair.find('=');
    if (PercentDecode(pair.substr(0, eq)) == wanted)
      return eq == std::string_view::npos ? std::string() : PercentDecode(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    q.remove_prefix(amp + 1);
  }
  return std::string();
}

// Any status not listed gets the reason phrase "Error".
const char* StatusReason(int status) {
  switch (status) {
    case 100:
      return "Continue";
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
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 413:
      return "Payload Too Large";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 505:
      return "HTTP Version Not Supported";
    case 507:
      return "Insufficient Storage";
    default:
      return "Error";
  }
}

// Clears all per-request state so a kept-alive connection can parse its next request with the same
// parser.
void RequestParser::Reset() {
  request_ = HttpRequest{};
  status_ = 0;
  problem_.clear();
  keepAlive_ = true;
  expectContinue_ = chunked_ = false;
  bodyLeft_ = chunkLeft_ = trailerBytes_ = 0;
  chunkStep_ = 0;
}

// Records the status and text that Impl reads through status() and problem() to build the refusal.
RequestParser::Result RequestParser::Refuse(int status, std::string problem) {
  status_ = status;
  problem_ = std::move(problem);
  return Result::Refused;
}

// How many bytes c.in should hold before parsing. Until a head is read: maxHeadBytes plus the four
// terminator bytes, enough to show a head is too large. Chunked bodies: kReadChunk more than held.
// Fixed bodies: what is still owed, so reading stops at the request's end.
size_t RequestParser::Wanted(size_t have) const {
  if (request_.method.empty()) return limits_.maxHeadBytes + 4;  // the head, and a little more
  if (chunked_) return have + kReadChunk;
  return bodyLeft_;
}

// Skips leading blank lines, then looks for the end of the head. With no end yet, more than
// maxHeadBytes held is refused with 431; otherwise it waits. The head and its terminator are
// removed from in, and any body bytes after them stay.
RequestParser::Result RequestParser::TakeHead(std::string& in) {
  // Blank lines before a request are allowed.
  size_t skip = 0;
  while (skip < in.size() && (in[skip] == '\r' || in[skip] == '\n')) ++skip;
  if (skip) in.erase(0, skip);
  const std::string tooLarge =
      "the request head is larger than " + std::to_string(limits_.maxHeadBytes / 1024) + " KiB";
  size_t end = in.find("\r\n\r\n");
  size_t sep = 4;
  size_t lf = in.find("\n\n");
  // Either a CRLF blank line or a bare LF blank line ends the head, whichever comes first; sep is
  // the terminator's length.
  if (lf != std::string::npos && (end == std::string::npos || lf < end)) end = lf, sep = 2;
  if (end == std::string::npos) return in.size() > limits_.maxHeadBytes ? Refuse(431, tooLarge) : Result::NeedMore;
  if (end > limits_.maxHeadBytes) return Refuse(431, tooLarge);
  std::string head = in.substr(0, end);
  in.erase(0, end + sep);
  return ReadHead(head) ? Result::Ready : Result::Refused;
}

// The request line and headers; false (with the refusal set) when they are not acceptable.
bool RequestParser::ReadHead(const std::string& head) {
  HttpRequest& r = request_;
  size_t pos = 0;
  // A last line without a newline is returned once; pos then becomes size + 1, which ends the loop
  // on the next call.
  auto nextLine = [&](std::string_view& line) {
    if (pos > head.size()) return false;
    size_t e = head.find('\n', pos);
    line = std::string_view(head).substr(pos, e == std::string::npos ? std::string::npos : e - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = e == std::string::npos ? head.size() + 1 : e + 1;
    return true;
  };
  auto bad = [&](int s, const std::string& text) {
    Refuse(s, text);
    return false;
  };
  std::string_view line;
  nextLine(line);
  // The first and last spaces split the request line; sp2 == sp1 means there was only one space.
  // Spaces inside the target are refused further down.
  size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
  if (sp1 == std::string_view::npos || sp2 == sp1) return bad(400, "not an HTTP request");
  std::string_view method = line.substr(0, sp1), target = line.substr(sp1 + 1, sp2 - sp1 - 1),
                   version = line.substr(sp2 + 1);
  if (method.empty() || !std::all_of(method.begin(), method.end(), IsTokenChar)) return bad(400, "not an HTTP request");
  if (version != "HTTP/1.1" && version != "HTTP/1.0") {
    // An unknown HTTP version gets 505; anything else that is not a version gets 400.
    if (version.substr(0, 5) == "HTTP/") return bad(505, "only HTTP/1.0 and HTTP/1.1 are spoken");
    return bad(400, "not an HTTP request");
  }
  // Only origin-form targets starting with '/' are accepted; a space or control byte anywhere in
  // the target is refused.
  if (target.empty() || target[0] != '/' ||
      std::any_of(target.begin(), target.end(), [](char ch) { return static_cast<unsigned char>(ch) <= ' '; }))
    return bad(400, "the request target is not a path");
  const bool http10 = version == "HTTP/1.0";
  std::string contentLength, transferEncoding;
  std::vector<std::pair<std::string, std::string>> headers;
  while (nextLine(line)) {
    if (line.empty()) continue;
    if (line[0] == ' ' || line[0] == '\t') return bad(400, "folded header lines are not accepted");
    size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return bad(400, "a header line has no name");
    std::string_view name = line.substr(0, colon);
    if (!std::all_of(name.begin(), name.end(), IsTokenChar)) return bad(400, "a header name is not valid");
    // Checked before adding, so exactly maxHeaders headers pass and the next one is refused with
    // 431.
    if (headers.size() >= limits_.maxHeaders)
      return bad(431, "the request has more than " + std::to_string(limits_.maxHeaders) + " headers");
    std::string lower = Lower(name);
    std::string value(TrimBlanks(line.substr(colon + 1)));
    if (lower == "content-length") {
      // At most 19 decimal digits; a repeated Content-Length with the same value is accepted, and
      // a different one is refused.
      if (value.empty() || value.size() > 19 || value.find_first_not_of("0123456789") != std::string::npos)
        return bad(400, "the Content-Length is not a number");
      if (!contentLength.empty() && contentLength != value) return bad(400, "two different Content-Lengths");
      contentLength = value;
    } else if (lower == "transfer-encoding") {
      if (!transferEncoding.empty()) return bad(400, "two Transfer-Encoding headers");
      // The whole lowercased value is kept, so only exactly "chunked" passes below; "gzip,
      // chunked" gets 501.
      transferEncoding = Lower(value);
    }
    headers.emplace_back(std::move(lower), std::move(value));
  }
  r.method = method;
  r.target = target;
  size_t q = target.find('?');
  r.path = target.substr(0, q);
  r.query = q == std::string_view::npos ? std::string() : std::string(target.substr(q + 1));
  r.headers = std::move(headers);
  std::string connection = Lower(r.Header("connection"));
  // HTTP/1.0 keeps the connection only when asked with keep-alive, HTTP/1.1 unless "close"
  // appears. This is a substring test, so "keep-alive, close" on 1.1 closes.
  keepAlive_ =
      http10 ? connection.find("keep-alive") != std::string::npos : connection.find("close") == std::string::npos;
  expectContinue_ = Lower(r.Header("expect")) == "100-continue";
  if (!transferEncoding.empty()) {
    if (!contentLength.empty()) return bad(400, "a request with both Content-Length and Transfer-Encoding");
    if (transferEncoding != "chunked") return bad(501, "only the chunked transfer coding is understood");
    chunked_ = true;
  } else if (!contentLength.empty()) {
    // More digits than a size holds is too large anyway.
    unsigned long long n = contentLength.size() > 18 ? ULLONG_MAX : std::stoull(contentLength);
    if (n > limits_.maxBody)
      return bad(413, "the request body is larger than " + std::to_string(limits_.maxBody / (1024 * 1024)) + " MiB");
    bodyLeft_ = static_cast<size_t>(n);
  }
  return true;
}

// Fixed bodies copy up to bodyLeft_ bytes. Chunked bodies run a state machine over chunkStep_ (0
// size line, 1 data, 2 line end after data, 3 trailers). pos marks what has been consumed, in is
// trimmed once at the end, and a partial line is left in in for the next call.
RequestParser::Result RequestParser::TakeBody(std::string& in) {
  std::string& body = request_.body;
  if (!chunked_) {
    size_t n = std::min(bodyLeft_, in.size());
    body.append(in, 0, n);
    in.erase(0, n);
    bodyLeft_ -= n;
    return bodyLeft_ == 0 ? Result::Ready : Result::NeedMore;
  }
  const std::string tooLarge =
      "the request body is larger than " + std::to_string(limits_.maxBody / (1024 * 1024)) + " MiB";
  size_t pos = 0;
  Result result = Result::NeedMore;
  while (result == Result::NeedMore) {
    if (chunkStep_ == 0 || chunkStep_ == 3) {
      size_t e = in.find('\n', pos);
      if (e == std::string::npos) {
        // An unfinished line already longer than the limit is refused without waiting for its end.
        if (in.size() - pos > kMaxChunkLine) return Refuse(400, "a chunk line is too long");
        break;
      }
      std::string_view line(in.data() + pos, e - pos);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      pos = e + 1;
      if (chunkStep_ == 3) {  // trailers, up to an empty line
        // Each trailer line counts with two bytes for its line ending, against the same limit as
        // the head.
        trailerBytes_ += line.size() + 2;
        if (trailerBytes_ > limits_.maxHeadBytes) return Refuse(431, "the request's trailers are too large");
        if (line.empty()) result = Result::Ready;
        continue;
      }
      if (line.size() > kMaxChunkLine) return Refuse(400, "a chunk line is too long");
      std::string_view digits = TrimBlanks(line.substr(0, line.find(';')));
      // At most 8 hex digits, so the size is at most 0xFFFFFFFF and stoul cannot overflow; chunk
      // extensions after ';' were cut off above.
      if (digits.empty() || digits.size() > 8 ||
          !std::all_of(digits.begin(), digits.end(), [](char ch) { return HexValue(ch) >= 0; }))
        return Refuse(400, "a chunk size is not a number");
      size_t size = std::stoul(std::string(digits), nullptr, 16);
      // Compared against the room left, so body.size() + size cannot overflow. Example: maxBody 1
      // MiB (1048576) with 1000000 bytes held leaves 48576 of room, so a chunk of 0x10000 (65536)
      // gets 413.
      if (size > limits_.maxBody - body.size()) return Refuse(413, tooLarge);
      // A zero-size chunk is the last one; only trailers and the empty line after them follow.
      chunkStep_ = size == 0 ? 3 : 1;
      chunkLeft_ = size;
      continue;
    }
    if (chunkStep_ == 1) {
      size_t n = std::min(chunkLeft_, in.size() - pos);
      body.append(in, pos, n);
      pos += n;
      chunkLeft_ -= n;
      if (chunkLeft_ > 0) break;
      chunkStep_ = 2;
    }
    // chunkStep_ 2: the line end after a chunk's data.
    if (in.size() - pos < 1) break;
    if (in[pos] == '\n') {
      pos += 1;
    } else if (in[pos] == '\r') {
      if (in.size() - pos < 2) break;
      if (in[pos + 1] != '\n') return Refuse(400, "a chunk does not end in CRLF");
      pos += 2;
    } else {
      return Refuse(400, "a chunk does not end in CRLF");
    }
    chunkStep_ = 0;
  }
  in.erase(0, pos);
  return result;
}

// State of the front: the configuration set before Start, the loop-thread state, and the worker
// queues shared through their mutexes.
struct HttpFront::Impl {
  FrontLimits limits;
  Admit admit;
  Refusal refusal;
  Log log;
  std::vector<RouteEntry> routes;
  Handler fallback;

  SSL_CTX* tls = nullptr;
  int listenFd = -1, epollFd = -1, wakeFd = -1;
  int port = 0;
  bool listening = false;  // the listening socket is watched
  // Until this time the listening socket stays out of epoll after running out of descriptors; Scan
  // adds it back.
  Clock::time_point acceptPausedUntil{};

  std::thread loop;
  std::atomic<bool> stopping{false};
  Clock::time_point stopDeadline{};
  // Makes StopStep close the listening socket only on its first pass.
  bool stopSeen = false;
  bool callsCut = false;  // calls were still running when the grace ended

  // Loop thread only.
  uint64_t nextId = 2;
  // Owns every open connection; Close erases it. Ids only grow, so an erased id never names a
  // newer connection.
  std::unordered_map<uint64_t, std::unique_ptr<Conn>> conns;
  // Open connections per address text; an entry is removed when its count reaches zero.
  std::unordered_map<std::string, int> perAddress;
  std::unordered_map<std::string, Throttle> throttles;
  std::map<std::string, Clock::time_point> lastRefusalLog;  // address + cause
  Clock::time_point lastScan{};

  // Workers.
  struct Job {
    // The connection travels as an id so the loop can find it again when the answer comes back.
    // The handler points into routes or fallback, which stay unchanged while the front runs.
    uint64_t conn;
    HttpRequest request;
    const Handler* handler;
  };
  struct Done {
    uint64_t conn;
    HttpResponse response;
  };
  std::vector<std::thread> workers;
  std::mutex jobMutex;
  std::condition_variable jobReady;
  std::deque<Job> jobs;
  bool workersEnd = false;
  std::mutex doneMutex;
  std::deque<Done> done;

  // Sockets counted between a successful accept and CloseNow; compared with limits.maxConnections.
  size_t openCount = 0;  // connections open now (waiting thread only)

  // Connections are closed before epollFd, since CloseNow still removes their sockets from epoll.
  // HttpFront's destructor has already joined the threads through Stop.
  ~Impl() {
    for (auto& [id, c] : conns) CloseNow(*c);
    conns.clear();
    if (listenFd >= 0) ::close(listenFd);
    if (epollFd >= 0) ::close(epollFd);
    if (wakeFd >= 0) ::close(wakeFd);
    if (tls) SSL_CTX_free(tls);
  }

  void Say(const std::string& text) {
    if (log) log(text);
  }

  // Logs at most one line per address and cause every kLogEvery.
  void LogLimited(const std::string& peer, const std::string& cause, const std::string& text) {
    auto now = Clock::now();
    auto& last = lastRefusalLog[peer + " " + cause];
    // A default time point means this address and cause never logged, so the first occurrence
    // always logs.
    if (last != Clock::time_point{} && now - last < kLogEvery) return;
    last = now;
    // Emptying the whole map bounds its size; an address may then log again sooner than kLogEvery.
    if (lastRefusalLog.size() > kMaxThrottled) lastRefusalLog.clear();
    Say(text);
  }

  // Adds one to the eventfd so epoll_wait in Run returns; Run reads the count and discards it.
  void Wake() {
    uint64_t one = 1;
    ssize_t n = ::write(wakeFd, &one, sizeof one);
    (void)n;
  }

  // --- connections ---

  void Watch(Conn& c) {
    uint32_t want = 0;
    switch (c.state) {
      case State::Handshake:
      case State::Head:
      case State::Body:
      case State::Linger:
        want = EPOLLIN;
        if (c.tlsWantsWrite) want |= EPOLLOUT;
        break;
      case State::Writing:
        want = EPOLLOUT;
        if (c.tlsWantsRead) want |= EPOLLIN;
        break;
      case State::Parked:
      case State::Working:
        want = 0;  // nothing is read meanwhile; a hang-up still shows
        break;
    }
    if (c.outPos < c.out.size()) want |= EPOLLOUT;
    if (want == c.events) return;
    epoll_event ev{};
    ev.events = want;
    ev.data.u64 = c.id;
    epoll_ctl(epollFd, EPOLL_CTL_MOD, c.fd, &ev);
    c.events = want;
  }

  // Frees TLS, removes the socket from epoll, closes it and lowers both counts, without touching
  // conns. fd is set to -1, so a second call does not count twice. Accept uses it on connections
  // not yet in conns.
  void CloseNow(Conn& c) {
    if (c.ssl) {
      SSL_free(c.ssl);
      c.ssl = nullptr;
    }
    if (c.fd >= 0) {
      epoll_ctl(epollFd, EPOLL_CTL_DEL, c.fd, nullptr);
      ::close(c.fd);
      c.fd = -1;
      auto it = perAddress.find(c.peer);
      if (it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
      --openCount;
    }
  }

  // The id is copied first because erasing the map entry destroys c.
  void Close(Conn& c) {
    uint64_t id = c.id;
    CloseNow(c);
    conns.erase(id);
  }

  // Reads what has arrived into c.in (or throws it away when lingering).
  Io Read(Conn& c, size_t enough) {
    char buf[kReadChunk];
    bool any = false;
    while (c.in.size() < enough) {
      ssize_t n;
      if (c.ssl) {
        ERR_clear_error();
        int r = SSL_read(c.ssl, buf, sizeof buf);
        if (r <= 0) {
          int e = SSL_get_error(c.ssl, r);
          if (e == SSL_ERROR_WANT_READ) return any ? Io::Data : Io::Wait;
          // TLS needs to write before it can read; Watch then adds EPOLLOUT so the read is tried
          // again once the socket is writable.
          if (e == SSL_ERROR_WANT_WRITE) {
            c.tlsWantsWrite = true;
            return any ? Io::Data : Io::Wait;
          }
          return Io::Closed;
        }
        c.tlsWantsWrite = false;
        n = r;
      } else {
        n = ::recv(c.fd, buf, sizeof buf, 0);
        if (n == 0) return Io::Closed;
        if (n < 0) {
          if (errno == EAGAIN || errno == EWOULDBLOCK) return any ? Io::Data : Io::Wait;
          if (errno == EINTR) continue;
          return Io::Closed;
        }
      }
      any = true;
      if (c.state == State::Linger) {
        c.lingered += static_cast<size_t>(n);
        if (c.lingered > kLingerBytes) return Io::Closed;
      } else {
        c.in.append(buf, static_cast<size_t>(n));
      }
    }
    return Io::Data;
  }

  // Writes what is waiting in c.out; false when the connection failed.
  bool Flush(Conn& c) {
    while (c.outPos < c.out.size()) {
      size_t left = std::min<size_t>(c.out.size() - c.outPos, INT_MAX);
      if (c.ssl) {
        ERR_clear_error();
        int r = SSL_write(c.ssl, c.out.data() + c.outPos, static_cast<int>(left));
        if (r <= 0) {
          int e = SSL_get_error(c.ssl, r);
          if (e == SSL_ERROR_WANT_WRITE) return true;
          if (e == SSL_ERROR_WANT_READ) {
            c.tlsWantsRead = true;
            return true;
          }
          return false;
        }
        c.tlsWantsRead = false;
        c.outPos += static_cast<size_t>(r);
      } else {
        ssize_t n = ::send(c.fd, c.out.data() + c.outPos, left, MSG_NOSIGNAL);
        if (n < 0) {
          if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
          if (errno == EINTR) continue;
          return false;
        }
        c.outPos += static_cast<size_t>(n);
      }
    }
    c.out.clear();
    c.outPos = 0;
    return true;
  }

  // Accepts until the queue is empty (accept4 fails with EAGAIN), checking the global and
  // per-address limits for each new socket before it gets a Conn.
  void Accept() {
    for (;;) {
      sockaddr_storage addr{};
      socklen_t len = sizeof addr;
      int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          // Out of descriptors: stop watching the socket a moment rather than spin on it.
          epoll_ctl(epollFd, EPOLL_CTL_DEL, listenFd, nullptr);
          listening = false;
          acceptPausedUntil = Clock::now() + kAcceptPause;
          LogLimited("", "descriptors", "kelmfare-hostd: out of file descriptors; new connections wait");
        }
        return;
      }
      std::string peer = PeerText(addr);
      // operator[] creates a zero entry for a new address; a refused address whose count is still
      // zero has that entry erased again.
      int& fromPeer = perAddress[peer];
      if (static_cast<int>(openCount) >= limits.maxConnections || fromPeer >= limits.maxPerAddress) {
        if (fromPeer == 0) perAddress.erase(peer);
        bool all = static_cast<int>(openCount) >= limits.maxConnections;
        LogLimited(peer, "connections",
                   "kelmfare-hostd: refused a connection from " + peer + ": " +
                       (all ? std::to_string(openCount) + " connections are open in all"
                            : std::to_string(fromPeer) + " connections from this address are open"));
        if (!tls) {
          // A short answer if the socket takes it at once; plain HTTP only (TLS would need a handshake).
          HttpResponse r = refusal(503, "the server has too many open connections; try again");
          std::string text = Serialise(r, false);
          ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
          (void)n;
        }
        ::close(fd);
        continue;
      }
      int yes = 1;
      // Small answers go out at once instead of waiting for more data to coalesce.
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      auto c = std::make_unique<Conn>(limits);
      c->id = nextId++;
      c->fd = fd;
      c->peer = std::move(peer);
      ++fromPeer;
      ++openCount;
      // A new connection must bring its first request (and handshake) within the request time.
      c->deadline = Clock::now() + std::chrono::seconds(limits.requestSeconds);
      if (tls) {
        c->ssl = SSL_new(tls);
        if (!c->ssl) {
          CloseNow(*c);
          continue;
        }
        SSL_set_fd(c->ssl, fd);
        SSL_set_accept_state(c->ssl);
        c->state = State::Handshake;
      }
      // Marked as started here, so Input does not restart the deadline when the first bytes come;
      // the first request must arrive within the time counted from accept.
      c->requestStarted = true;
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.u64 = c->id;
      c->events = EPOLLIN;
      // A socket epoll does not take is closed before it ever enters conns.
      if (epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &ev) != 0) {
        CloseNow(*c);
        continue;
      }
      conns[c->id] = std::move(c);
    }
  }

  // --- requests ---

  static std::string Serialise(const HttpResponse& r, bool keepAlive) {
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + StatusReason(r.status) + "\r\n";
    if (!r.contentType.empty()) head += "Content-Type: " + r.contentType + "\r\n";
    head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    for (const auto& [name, value] : r.headers) head += name + ": " + value + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    return head + r.body;
  }

  // The connection is kept only when the client asked for it, the answer does not ask to close, it
  // is not a refusal and the front is not stopping. The answer is appended to out, and the write
  // deadline starts.
  void Respond(Conn& c, const HttpResponse& r, bool linger) {
    bool keep = c.keepAlive && !r.close && !linger && !stopping;
    c.out += Serialise(r, keep);
    c.closeAfterWrite = !keep;
    c.lingerAfterWrite = linger;
    c.state = State::Writing;
    c.deadline = Clock::now() + std::chrono::seconds(limits.writeSeconds);
    AfterWrite(c);
  }

  // Refuses the request being read: the answer, then the connection closes (what the client
  // still sends is read and dropped a moment, so the answer is not lost to a reset).
  void Refuse(Conn& c, int status, const std::string& text) {
    c.keepAlive = false;
    Respond(c, refusal(status, text), true);
  }

  // Writes; when the answer is out, the connection closes or waits for the next request.
  void AfterWrite(Conn& c) {
    if (!Flush(c)) {
      Close(c);
      return;
    }
    // Until all of out is written, the connection waits for the socket to become writable.
    if (c.state != State::Writing || !c.out.empty()) {
      Watch(c);
      return;
    }
    if (c.lingerAfterWrite) {
      StartLinger(c);
      return;
    }
    if (c.closeAfterWrite) {
      Close(c);
      return;
    }
    // Back to reading a request. Bytes already held (a pipelined request) mean the request time
    // applies; otherwise the connection may sit idle for idleSeconds.
    c.state = State::Head;
    c.parser.Reset();
    c.requestStarted = !c.in.empty();
    c.deadline = Clock::now() + std::chrono::seconds(c.requestStarted ? limits.requestSeconds : limits.idleSeconds);
    // A request that came behind this one, or TLS data already decrypted, is read now.
    Input(c);
  }

  // Sends TLS close_notify and half-closes the write side so the client sees the whole answer.
  // Reading goes on and is discarded for kLinger or kLingerBytes, and the input buffer is
  // released.
  void StartLinger(Conn& c) {
    if (c.ssl) SSL_shutdown(c.ssl);
    ::shutdown(c.fd, SHUT_WR);
    c.state = State::Linger;
    c.in.clear();
    c.in.shrink_to_fit();
    c.deadline = Clock::now() + kLinger;
    Watch(c);
  }

  // Reads and takes what has arrived, as far as the connection's state allows.
  void Input(Conn& c) {
    const uint64_t id = c.id;  // c is gone once conns no longer holds id
    if (c.state == State::Linger) {
      if (Read(c, 1) == Io::Closed) Close(c);
      return;
    }
    // A non-blocking handshake step; on WANT_READ or WANT_WRITE it waits for the socket. On
    // success it goes straight on to read any request bytes already sent.
    if (c.state == State::Handshake) {
      ERR_clear_error();
      int r = SSL_do_handshake(c.ssl);
      if (r != 1) {
        int e = SSL_get_error(c.ssl, r);
        c.tlsWantsWrite = e == SSL_ERROR_WANT_WRITE;
        if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) {
          Close(c);
          return;
        }
        Watch(c);
        return;
      }
      c.tlsWantsWrite = false;
      c.state = State::Head;
    }
    // Parked, Working and Writing connections read nothing here.
    if (c.state != State::Head && c.state != State::Body) return;
    const size_t enough = c.parser.Wanted(c.in.size());
    Io io = Io::Data;
    if (c.in.size() < enough) io = Read(c, enough);
    // The first byte after an idle wait switches the deadline from idle time to request time.
    if (!c.in.empty() && !c.requestStarted) {
      c.requestStarted = true;
      c.deadline = Clock::now() + std::chrono::seconds(limits.requestSeconds);
    }
    Take(c);
    if (!conns.count(id)) return;
    // End of stream drops only a half-read request; a connection that Take already moved on to
    // Working, Writing or Linger stays, so its answer is still tried.
    if (io == Io::Closed && (c.state == State::Head || c.state == State::Body)) {
      Close(c);
      return;
    }
    Watch(c);
  }

  // Takes the request from c.in as far as it has come.
  void Take(Conn& c) {
    if (c.state == State::Head) {
      switch (c.parser.TakeHead(c.in)) {
        case RequestParser::Result::NeedMore:
          return;
        case RequestParser::Result::Refused:
          Refuse(c, c.parser.status(), c.parser.problem());
          return;
        case RequestParser::Result::Ready:
          // The peer address is put in the request so admission and handlers can see it.
          c.parser.request().peer = c.peer;
          c.keepAlive = c.parser.keepAlive();
          Admitting(c);
          return;
      }
    }
    if (c.state == State::Body) TakeBody(c);
  }

  // The head is read: the address's turn, the admission, then the body.
  void Admitting(Conn& c) {
    auto now = Clock::now();
    auto it = throttles.find(c.peer);
    if (it != throttles.end()) {
      Throttle& t = it->second;
      while (!t.failures.empty() && now - t.failures.front() > kFailureWindow) t.failures.pop_front();
      // Once failuresFree recent failures are counted, each request gets a slot failureDelayMs
      // after the previous one. Example: with 250 ms, three heads arriving together at time t wake
      // at t+250, t+500 and t+750.
      if (static_cast<int>(t.failures.size()) >= limits.failuresFree) {
        // The address keeps failing: its requests are looked at one at a time, a delay apart.
        t.nextTurn = std::max(t.nextTurn, now) + std::chrono::milliseconds(limits.failureDelayMs);
        c.state = State::Parked;
        c.wake = t.nextTurn;
        Watch(c);
        return;
      }
    }
    Decide(c);
  }

  // Admission sees only the head, since the body has not been read yet. A refused request counts
  // toward throttling only when the admission marks it as a failure, and the connection closes
  // after the refusal.
  void Decide(Conn& c) {
    Admission a = admit ? admit(c.parser.request()) : Admission::Admit();
    if (!a.admitted) {
      if (a.failure) NoteFailure(c.peer, a.note, c.parser.request());
      c.keepAlive = false;
      Respond(c, a.refusal, true);
      return;
    }
    c.state = State::Body;
    // 100 Continue is sent only when the body is not already all in the buffer.
    if (c.parser.expectContinue() && c.parser.Wanted(c.in.size()) > c.in.size())
      c.out += "HTTP/1.1 100 Continue\r\n\r\n";
    if (!Flush(c)) {
      Close(c);
      return;
    }
    const uint64_t id = c.id;
    // Takes the body bytes already held; Input reads the rest while the request is still in Body.
    TakeBody(c);
    // More of the body is to come.
    if (conns.count(id) && c.state == State::Body) Input(c);
  }

  // When the map is full and the address is new, addresses whose newest failure is outside the
  // window are pruned, and if it is still full, everything is dropped. Logging happens at most
  // once per kLogEvery per address, except on the failure that reaches failuresFree, and reports
  // how many refusals went unlogged.
  void NoteFailure(const std::string& peer, const std::string& note, const HttpRequest& req) {
    if (throttles.size() >= kMaxThrottled && !throttles.count(peer)) {
      auto now = Clock::now();
      for (auto it = throttles.begin(); it != throttles.end();)
        it = it->second.failures.empty() || now - it->second.failures.back() > kFailureWindow ? throttles.erase(it)
                                                                                              : std::next(it);
      if (throttles.size() >= kMaxThrottled) throttles.clear();
    }
    Throttle& t = throttles[peer];
    auto now = Clock::now();
    t.failures.push_back(now);
    while (now - t.failures.front() > kFailureWindow) t.failures.pop_front();
    ++t.unlogged;
    // One line now and then, and one when the address starts to be slowed down.
    const bool slowedNow = static_cast<int>(t.failures.size()) == limits.failuresFree;
    if (!slowedNow && t.lastLog != Clock::time_point{} && now - t.lastLog < kLogEvery) return;
    std::string text = "kelmfare-hostd: refused " + req.method + " " + req.path + " from " + peer + ": " + note;
    if (t.unlogged > 1) text += " (" + std::to_string(t.unlogged) + " refusals from this address since the last line)";
    if (static_cast<int>(t.failures.size()) >= limits.failuresFree)
      text += "; its requests now wait " + std::to_string(limits.failureDelayMs) + " ms each";
    t.lastLog = now;
    t.unlogged = 0;
    Say(text);
  }

  // Takes body bytes from c.in; dispatches the request when it is whole.
  void TakeBody(Conn& c) {
    switch (c.parser.TakeBody(c.in)) {
      case RequestParser::Result::NeedMore:
        return;
      case RequestParser::Result::Refused:
        Refuse(c, c.parser.status(), c.parser.problem());
        return;
      case RequestParser::Result::Ready:
        Dispatch(c);
        return;
    }
  }

  // Routes are tried in the order Route added them; the first with the same method and a
  // whole-path match wins, otherwise the fallback runs. With neither, the loop answers 404 itself.
  // The request is moved into the job, and the deadline is set to never so Scan leaves the call
  // alone.
  void Dispatch(Conn& c) {
    c.state = State::Working;
    c.deadline = Clock::time_point::max();
    HttpRequest& req = c.parser.request();
    const Handler* handler = fallback ? &fallback : nullptr;
    for (const RouteEntry& r : routes) {
      std::smatch m;
      if (r.method == req.method && std::regex_match(req.path, m, r.pattern)) {
        // The match groups are kept for the handler; element 0 is the whole path.
        req.matches.assign(m.begin(), m.end());
        handler = &r.handler;
        break;
      }
    }
    if (!handler) {
      Respond(c, refusal(404, "no such call: " + req.method + " " + req.path), false);
      return;
    }
    {
      std::lock_guard lock(jobMutex);
      jobs.push_back(Job{c.id, std::move(req), handler});
    }
    // Leaves a fresh request in place of the moved-from one.
    c.parser.request() = HttpRequest{};
    jobReady.notify_one();
    Watch(c);
  }

  // Waits for a job or the end; after workersEnd it returns even if jobs remain (Stop clears
  // them). An exception from a handler becomes a 500 built by the refusal callback. The answer is
  // queued and the loop is woken.
  void Worker() {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(jobMutex);
        jobReady.wait(lock, [this] { return workersEnd || !jobs.empty(); });
        if (workersEnd) return;
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      HttpResponse res;
      try {
        (*job.handler)(job.request, res);
      } catch (...) {
        res = refusal(500, "the server failed on this request");
      }
      {
        std::lock_guard lock(doneMutex);
        done.push_back(Done{job.conn, std::move(res)});
      }
      Wake();
    }
  }

  // Swaps the whole queue out under the lock, so answers are written without holding doneMutex.
  void TakeDone() {
    std::deque<Done> ready;
    {
      std::lock_guard lock(doneMutex);
      ready.swap(done);
    }
    for (Done& d : ready) {
      auto it = conns.find(d.conn);
      if (it == conns.end()) continue;  // the client went away meanwhile
      Respond(*it->second, d.response, false);
    }
  }

  // Deadlines, parked requests and the paused listening socket.
  void Scan(Clock::time_point now) {
    // Adds the listening socket back once the pause after running out of descriptors is over.
    if (!listening && !stopping && listenFd >= 0 && now >= acceptPausedUntil) {
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.u64 = kListenId;
      if (epoll_ctl(epollFd, EPOLL_CTL_ADD, listenFd, &ev) == 0) listening = true;
    }
    // Ids are copied first because Close and Decide may erase entries while the loop runs.
    std::vector<uint64_t> ids;
    ids.reserve(conns.size());
    for (const auto& [id, c] : conns) ids.push_back(id);
    for (uint64_t id : ids) {
      auto it = conns.find(id);
      if (it == conns.end()) continue;
      Conn& c = *it->second;
      if (c.state == State::Parked) {
        if (now >= c.wake) {
          c.state = State::Head;  // its head is read; admission goes on
          Decide(c);
        }
        continue;
      }
      // Working connections never reach this, their deadline being the far future.
      if (now < c.deadline) continue;
      switch (c.state) {
        case State::Head:
          // With nothing buffered the connection was idle and closes without an answer; a partly
          // read head gets 408.
          if (!c.requestStarted || c.in.empty()) {
            Close(c);  // idle: nothing was under way
            break;
          }
          [[fallthrough]];
        case State::Body:
          LogLimited(c.peer, "deadline",
                     "kelmfare-hostd: a request from " + c.peer + " did not arrive within " +
                         std::to_string(limits.requestSeconds) + " s");
          Refuse(c, 408, "the request did not arrive within " + std::to_string(limits.requestSeconds) + " s");
          break;
        case State::Handshake:
        case State::Writing:
        case State::Linger:
          Close(c);
          break;
        default:
          break;
      }
    }
  }

  // The epoll timeout: time to the nearest deadline, wake time, end of the accept pause or stop
  // deadline, plus 1 ms so the wait ends after that moment, kept between 0 and 250. Example: a
  // deadline 40.3 ms away gives 40, so the wait is 41 ms.
  int WaitMillis(Clock::time_point now) const {
    auto next = now + std::chrono::milliseconds(250);
    for (const auto& [id, c] : conns) {
      if (c->state == State::Parked)
        next = std::min(next, c->wake);
      else if (c->state != State::Working)
        next = std::min(next, c->deadline);
    }
    if (!listening && !stopping) next = std::min(next, acceptPausedUntil);
    if (stopping) next = std::min(next, stopDeadline);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
    return static_cast<int>(std::clamp<long long>(ms + 1, 0, 250));
  }

  // Stopping: no new connections, no new requests; the calls under way finish within grace.
  bool StopStep(Clock::time_point now) {
    // Each pass closes every connection that is neither Working nor Writing, so idle and half-read
    // ones go at once and answers being written may finish. Once the grace has run out, any call
    // still Working sets callsCut and everything left is closed.
    if (!stopSeen) {
      stopSeen = true;
      if (listenFd >= 0) {
        epoll_ctl(epollFd, EPOLL_CTL_DEL, listenFd, nullptr);
        ::close(listenFd);
        listenFd = -1;
        listening = false;
      }
    }
    std::vector<uint64_t> ids;
    for (const auto& [id, c] : conns)
      if (c->state != State::Working && c->state != State::Writing) ids.push_back(id);
    for (uint64_t id : ids) Close(*conns[id]);
    if (conns.empty()) return true;
    if (now < stopDeadline) return false;
    for (const auto& [id, c] : conns)
      if (c->state == State::Working) callsCut = true;
    ids.clear();
    for (const auto& [id, c] : conns) ids.push_back(id);
    for (uint64_t id : ids) Close(*conns[id]);
    return true;
  }

  // Per wakeup: accept, drain the eventfd, or serve one connection's events. Then come finished
  // answers, deadlines at most every kScanEvery, and the stop step. TakeDone runs before StopStep,
  // so finished calls turn into Writing before stopping closes other connections.
  void Run() {
    epoll_event events[256];
    for (;;) {
      auto now = Clock::now();
      int n = epoll_wait(epollFd, events, 256, WaitMillis(now));
      for (int i = 0; i < n; ++i) {
        uint64_t id = events[i].data.u64;
        if (id == kListenId) {
          if (!stopping) Accept();
          continue;
        }
        if (id == kWakeId) {
          uint64_t count;
          ssize_t r = ::read(wakeFd, &count, sizeof count);
          (void)r;
          continue;
        }
        auto it = conns.find(id);
        if (it == conns.end()) continue;
        Conn& c = *it->second;
        uint32_t ev = events[i].events;
        // An error closes the connection in any state.
        if (ev & EPOLLERR) {
          Close(c);
          continue;
        }
        // Parked and Working connections read nothing; only a hang-up matters to them.
        if (c.state == State::Working || c.state == State::Parked) {
          if (ev & EPOLLHUP) Close(c);  // gone; a worker's answer to it is dropped
          continue;
        }
        if (c.state == State::Writing) {
          AfterWrite(c);
          continue;
        }
        // Output still waiting, such as a 100 Continue, is written before more input is read.
        if (c.outPos < c.out.size() && (ev & EPOLLOUT)) {
          if (!Flush(c)) {
            Close(c);
            continue;
          }
        }
        Input(c);
      }
      TakeDone();
      now = Clock::now();
      if (now - lastScan >= kScanEvery) {
        lastScan = now;
        Scan(now);
      }
      if (stopping && StopStep(now)) break;
    }
  }
};

// Only stores the settings and callbacks; nothing opens until Bind and Start.
HttpFront::HttpFront(FrontLimits limits, Admit admit, Refusal refusal, Log log) : impl_(std::make_unique<Impl>()) {
  impl_->limits = limits;
  impl_->admit = std::move(admit);
  impl_->refusal = std::move(refusal);
  impl_->log = std::move(log);
}

// Zero grace: calls still running at destruction are cut off.
HttpFront::~HttpFront() { Stop(std::chrono::milliseconds(0)); }

// The pattern is compiled here, so std::regex throws on a bad pattern at this call, not while
// serving.
void HttpFront::Route(const std::string& method, const std::string& pathPattern, Handler handler) {
  impl_->routes.push_back(RouteEntry{method, std::regex(pathPattern), std::move(handler)});
}

void HttpFront::Fallback(Handler handler) { impl_->fallback = std::move(handler); }

bool HttpFront::UseTls(const std::string& certFile, const std::string& keyFile, std::string& error) {
  // OpenSSL writes to the socket with write(), not send(MSG_NOSIGNAL): a client that leaves
  // during the handshake would end the whole process with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx) {
    error = "cannot start TLS";
    return false;
  }
  // TLS 1.2 at least. Partial writes let Flush move outPos after each piece. A moving write buffer
  // is needed because a retried SSL_write may be given c.out after Respond has appended to it and
  // reallocated it.
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
#ifdef SSL_OP_NO_RENEGOTIATION
  SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION);
#endif
  if (SSL_CTX_use_certificate_chain_file(ctx, certFile.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1 || SSL_CTX_check_private_key(ctx) != 1) {
    ERR_clear_error();
    SSL_CTX_free(ctx);
    error = "cannot use the certificate " + certFile + " with the key " + keyFile;
    return false;
  }
  // Calling again replaces the earlier context.
  if (impl_->tls) SSL_CTX_free(impl_->tls);
  impl_->tls = ctx;
  return true;
}

// Listens on the first address getaddrinfo returns. SO_REUSEADDR lets a restarted server bind
// while old connections are in TIME_WAIT. The bound port is read back, so port 0 reports the port
// actually chosen.
bool HttpFront::Bind(const std::string& address, int port, std::string& error) {
  Impl& m = *impl_;
  addrinfo hints{}, *found = nullptr;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  std::string portText = std::to_string(port);
  if (getaddrinfo(address.c_str(), portText.c_str(), &hints, &found) != 0 || !found) {
    error = "cannot listen on " + address + ":" + portText + " (unknown address)";
    return false;
  }
  int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, found->ai_protocol);
  if (fd >= 0) {
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  }
  bool ok = fd >= 0 && ::bind(fd, found->ai_addr, found->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0;
  freeaddrinfo(found);
  if (!ok) {
    error = "cannot listen on " + address + ":" + portText + " (" + std::strerror(errno) + ")";
    if (fd >= 0) ::close(fd);
    return false;
  }
  sockaddr_storage bound{};
  socklen_t len = sizeof bound;
  getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
  m.port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                             : reinterpret_cast<sockaddr_in&>(bound).sin_port);
  m.listenFd = fd;
  return true;
}

int HttpFront::Port() const { return impl_->port; }

// Creates epoll and the wake eventfd, registers the listening socket if Bind succeeded, and starts
// at least one worker. The threads capture m by reference, which stays valid because Impl lives
// behind impl_.
void HttpFront::Start() {
  Impl& m = *impl_;
  m.epollFd = epoll_create1(EPOLL_CLOEXEC);
  m.wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = kWakeId;
  epoll_ctl(m.epollFd, EPOLL_CTL_ADD, m.wakeFd, &ev);
  if (m.listenFd >= 0) {
    ev.data.u64 = kListenId;
    if (epoll_ctl(m.epollFd, EPOLL_CTL_ADD, m.listenFd, &ev) == 0) m.listening = true;
  }
  for (int i = 0; i < std::max(1, m.limits.workers); ++i) m.workers.emplace_back([&m] { m.Worker(); });
  m.loop = std::thread([&m] { m.Run(); });
}

// Does nothing when never started. The deadline is written before the flag, then the loop is woken
// and joined; it ends only once StopStep has closed every connection. Workers then end: queued
// jobs are dropped, while a handler already running finishes before its join. False when calls
// were cut at the end of the grace.
bool HttpFront::Stop(std::chrono::milliseconds grace) {
  Impl& m = *impl_;
  if (!m.loop.joinable() && m.workers.empty()) return true;
  if (!m.stopping) {
    m.stopDeadline = Clock::now() + grace;  // read by the waiting thread once it sees stopping
    m.stopping = true;
    m.Wake();
  }
  if (m.loop.joinable()) m.loop.join();
  {
    std::lock_guard lock(m.jobMutex);
    m.workersEnd = true;
    m.jobs.clear();
  }
  m.jobReady.notify_all();
  for (auto& w : m.workers) w.join();
  m.workers.clear();
  return !m.callsCut;
}

}  // namespace kf::hostd
