// A small HTTP/1.1 server on Winsock for the host protocol: keep-alive connections, each on
// a thread of its own; bodies by Content-Length only, at most a given size; every reply is
// written with one send on a TCP_NODELAY socket, so no reply waits on the network.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace kf::bridge {

struct HttpRequest {
  std::string method, path, query;             // the target split at '?'
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string Header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
  }
};

struct HttpResponse {
  int status = 200;
  std::string body;  // JSON
};

struct HttpLimits {
  size_t maxBody = 1024 * 1024;
  size_t maxHead = 64 * 1024;
  int requestTimeoutSeconds = 30;  // for a request to arrive whole, and for a reply to be written
  int keepAliveSeconds = 5;        // an idle connection between requests
  int maxConnections = 64;
};

class HttpServer {
 public:
  using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;
  // Answers a request refused before the handler sees it (413 too large, 400 unreadable,
  // 409 too many connections): the body for that status.
  using RefusalBody = std::function<std::string(int status, const std::string& text)>;

  HttpServer(Handler handler, RefusalBody refusal, HttpLimits limits = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  bool Bind(const std::string& address, int port, std::string& error);
  int Port() const;
  void Serve();  // accepts connections until Stop
  void Stop();   // from any thread; closes the open connections too

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

const char* StatusText(int status);

}  // namespace kf::bridge
