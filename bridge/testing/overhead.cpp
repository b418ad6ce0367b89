// The bridge's per-call overhead: a three-page entry answered by the fake host, called
// in-process through the bridge's own COM layer, then through a running bridge over the
// host protocol on loopback (same machine, same run).
//   bridge-overhead --config INI --port PORT --token-file FILE [--entry TEXT] [--rounds N]
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "com/apartment.h"
#include "com/com_session.h"
#include "config.h"

namespace {

using namespace kf::bridge;
using namespace kf::com;
using Clock = std::chrono::steady_clock;
using json = nlohmann::json;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Stats {
  double median, p90, best;
};
// Takes the samples by value so sorting leaves the caller's vector alone; for 2000 samples the
// median is element 1000, p90 element 1800 and best element 0 of the sorted copy.
Stats Summarise(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v[v.size() * 9 / 10], v.front()};
}
void Print(const char* what, const Stats& s) {
  std::printf("%-52s median %8.1f us   p90 %8.1f us   best %8.1f us\n", what, s.median, s.p90, s.best);
}

// Reads the whole file in binary; a file that cannot be opened yields empty text rather than an
// error.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// One kept-alive connection speaking just enough HTTP/1.1 for the protocol's calls.
class Connection {
 public:
  // Connects only to loopback; TCP_NODELAY stops small requests from being held back, which would
  // otherwise add delay to every measured round trip.
  Connection(int port, std::string token) : token_(std::move(token)) {
    s_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<u_short>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("cannot connect");
    BOOL yes = TRUE;
    setsockopt(s_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
  }
  ~Connection() { closesocket(s_); }
  // Sends one request, then reads until the blank line ending the head and then exactly
  // Content-Length body bytes; any bytes past this response stay in buf_ for the next call. A
  // non-200 status throws unless refusalIsFine is set, and even then the body is still parsed as
  // JSON.
  json Post(const std::string& path, const std::string& body, bool refusalIsFine = false) {
    std::string req = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token_ +
                      "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                      "\r\n\r\n" + body;
    if (send(s_, req.data(), static_cast<int>(req.size()), 0) != static_cast<int>(req.size()))
      throw std::runtime_error("send failed");
    size_t end;
    while ((end = buf_.find("\r\n\r\n")) == std::string::npos) Receive();
    std::string head = buf_.substr(0, end);
    size_t at = head.find("Content-Length: ");
    // 16 is the length of "Content-Length: ", and stoul stops at the following "\r"; a head
    // without that header is taken as having an empty body.
    size_t length = at == std::string::npos ? 0 : std::stoul(head.substr(at + 16));
    while (buf_.size() < end + 4 + length) Receive();
    std::string body2 = buf_.substr(end + 4, length);
    buf_.erase(0, end + 4 + length);
    if (head.compare(0, 12, "HTTP/1.1 200") != 0 && !refusalIsFine) throw std::runtime_error("refused: " + body2);
    return json::parse(body2);
  }

 private:
  // A return of zero (peer closed) or below (socket error) ends the run with an exception, since
  // no response can complete.
  void Receive() {
    char chunk[65536];
    int n = recv(s_, chunk, sizeof chunk, 0);
    if (n <= 0) throw std::runtime_error("the bridge closed the connection");
    buf_.append(chunk, static_cast<size_t>(n));
  }
  SOCKET s_;
  std::string token_, buf_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string configFile, tokenFile, entry = "<FORMAT>BENCH</FORMAT>";
  // At least ten rounds are always run, so every sample vector handed to Summarise is non-empty
  // and its median and p90 indexes stay in range.
  int port = 0, rounds = 2000;
  // Options are read as flag/value pairs: an unknown flag is skipped together with its value, and
  // a trailing flag without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i], v = argv[i + 1];
    if (a == "--config")
      configFile = v;
    else if (a == "--port")
      port = std::stoi(v);
    else if (a == "--token-file")
      tokenFile = v;
    else if (a == "--entry")
      entry = v;
    else if (a == "--rounds")
      rounds = std::max(10, std::stoi(v));
  }
  std::string error;
  auto config = ParseConfig(ReadText(configFile), configFile, "", error);
  if (!config || port == 0 || tokenFile.empty()) {
    std::cerr << "usage: bridge-overhead --config INI --port PORT --token-file FILE [--entry TEXT] [--rounds N]\n"
              << error << "\n";
    return 2;
  }
  // The token of the token file's first NAME:TOKEN line.
  std::istringstream tokens(ReadText(tokenFile));
  std::string token;
  std::getline(tokens, token);
  // With no ':' on the line, find gives npos and npos + 1 wraps to 0, so the whole line is kept;
  // "desk:abc \r" becomes "abc".
  token = token.substr(token.find(':') + 1);
  token.erase(token.find_last_not_of(" \r\n\t") + 1);
  try {
    // In-process: the same COM calls the bridge makes for one three-page entry.
    std::vector<double> local;
    size_t lines = 0;
    Apartment apartment;
    // The session is created, used and destroyed inside the Run callback.
    apartment.Run([&] {
      ComSession host(*config);
      for (int r = 0; r < rounds; ++r) {
        auto t0 = Clock::now();
        Page p = host.Entry(entry);
        // Reset on every round, so after the loop it holds one entry's line count across all of
        // its pages.
        lines = p.lines.size();
        while (p.more > 0) {
          p = host.More();
          lines += p.lines.size();
        }
        local.push_back(Micros(Clock::now() - t0));
      }
    });
    // Over the protocol: entry, more, more on one kept-alive connection.
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    Connection c(port, token);
    // One session is opened for the whole run, and every later call goes to it.
    std::string id = c.Post("/v1/sessions", "{}")["session"].get<std::string>();
    std::string base = "/v1/sessions/" + id;
    std::string body = json{{"text", entry}}.dump();
    std::vector<double> calls, whole;
    int pages = 0;
    for (int r = 0; r < rounds; ++r) {
      auto t0 = Clock::now();
      // calls gets one sample per round trip, entry and more alike, while whole gets one sample
      // per entry covering all of its pages.
      json a = c.Post(base + "/entry", body);
      auto t1 = Clock::now();
      calls.push_back(Micros(t1 - t0));
      pages = 1;
      while (a["more"].get<int>() > 0) {
        auto t2 = Clock::now();
        a = c.Post(base + "/more", "{}");
        calls.push_back(Micros(Clock::now() - t2));
        ++pages;
      }
      whole.push_back(Micros(Clock::now() - t0));
    }
    // The HTTP part alone: a call refused before it reaches the host objects.
    std::vector<double> bare;
    for (int r = 0; r < rounds; ++r) {
      auto t0 = Clock::now();
      // The request is expected to be refused, so refusalIsFine keeps the non-200 answer from
      // ending the run.
      c.Post(base + "/nothing", "{}", true);
      bare.push_back(Micros(Clock::now() - t0));
    }
    std::printf("%d rounds of a %d-page entry (%zu lines)\n", rounds, pages, lines);
    Stats in = Summarise(local), call = Summarise(calls), all = Summarise(whole);
    Print("in-process, whole entry (all COM calls)", in);
    Print("bridge, a refused call (HTTP only, no host call)", Summarise(bare));
    Print("bridge, one protocol round trip", call);
    Print("bridge, whole entry (one round trip a page)", all);
    // The whole-entry difference is shared over the entry's round trips: a bridge median of 900
    // us, an in-process median of 300 us and 3 pages give 200 us.
    std::printf("%-52s median %8.1f us\n", "bridge overhead a round trip (median)",
                (all.median - in.median) / std::max(1, pages));
  } catch (const std::exception& e) {
    std::cerr << "bridge-overhead: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
