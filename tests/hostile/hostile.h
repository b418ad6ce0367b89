// Tools of the hostile-client tests: raw loopback sockets that send what a well-behaved client
// never would, and kelmfare-hostd run as a process of its own (so that its memory, its signals
// and its exit can be watched). Loopback only; every wait is bounded.
#pragma once
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kf::test {

using Clock = std::chrono::steady_clock;

// A TCP connection to 127.0.0.1:port, from the loopback address `from` (127.0.0.x: each
// counts as another client address). Closed with the object.
class RawSocket {
 public:
  explicit RawSocket(int port, const std::string& from = "127.0.0.1") {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      Close();
      return;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      Close();
      return;
    }
    int yes = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  }
  ~RawSocket() { Close(); }
  RawSocket(const RawSocket&) = delete;
  RawSocket& operator=(const RawSocket&) = delete;
  RawSocket(RawSocket&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }

  bool Open() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  // Sends all of it unless the peer closes or the wait passes; false then.
  bool Send(const std::string& data, std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    auto end = Clock::now() + wait;
    size_t sent = 0;
    while (sent < data.size()) {
      pollfd p{fd_, POLLOUT, 0};
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
      if (left <= 0 || ::poll(&p, 1, left) <= 0) return false;
      ssize_t n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }

  // Everything until the peer closes, or what came within the wait.
  std::string ReadAll(std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    std::string out;
    auto end = Clock::now() + wait;
    for (;;) {
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
      pollfd p{fd_, POLLIN, 0};
      if (left <= 0 || ::poll(&p, 1, left) <= 0) return out;
      char buf[16384];
      ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) return out;
      out.append(buf, static_cast<size_t>(n));
    }
  }

  // One answer: its head and its Content-Length body ("" when none came in time).
  std::string ReadAnswer(std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    auto end = Clock::now() + wait;
    for (;;) {
      size_t head = pending_.find("\r\n\r\n");
      if (head != std::string::npos) {
        std::smatch m;
        std::string h = pending_.substr(0, head);
        size_t length = 0;
        if (std::regex_search(h, m, std::regex("Content-Length: (\\d+)", std::regex::icase))) length = std::stoul(m[1]);
        if (pending_.size() >= head + 4 + length) {
          std::string answer = pending_.substr(0, head + 4 + length);
          pending_.erase(0, head + 4 + length);
          return answer;
        }
      }
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
      pollfd p{fd_, POLLIN, 0};
      if (left <= 0 || ::poll(&p, 1, left) <= 0) return std::string();
      char buf[16384];
      ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) return std::string();
      pending_.append(buf, static_cast<size_t>(n));
    }
  }

  // True when the peer has closed (no more bytes will come), within the wait.
  bool PeerClosed(std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    auto end = Clock::now() + wait;
    for (;;) {
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
      pollfd p{fd_, POLLIN, 0};
      if (left <= 0 || ::poll(&p, 1, left) <= 0) return false;
      char buf[4096];
      ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
    }
  }

 private:
  int fd_ = -1;
  std::string pending_;
};

// The status of an answer's first line ("HTTP/1.1 401 Unauthorized" -> 401); 0 when none.
inline int StatusOf(const std::string& answer) {
  if (answer.size() < 12 || answer.compare(0, 5, "HTTP/") != 0) return 0;
  return std::atoi(answer.c_str() + 9);
}
inline std::string BodyOf(const std::string& answer) {
  size_t head = answer.find("\r\n\r\n");
  return head == std::string::npos ? std::string() : answer.substr(head + 4);
}

// A request with a JSON body and, when token is not empty, its bearer token.
inline std::string Request(const std::string& method, const std::string& path, const std::string& token,
                           const std::string& body = "", const std::string& extraHeaders = "") {
  std::string r = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (!token.empty()) r += "Authorization: Bearer " + token + "\r\n";
  if (!body.empty()) r += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  return r + extraHeaders + "\r\n" + body;
}

// kelmfare-hostd as a child process; its standard error is collected line by line.
class HostdProcess {
 public:
  // args after the program name; "--listen 127.0.0.1:0" is added. wrapper: a shell command
  // that runs the server itself ("$@" stands for the server and its arguments), or "".
  HostdProcess(const std::vector<std::string>& args, const std::string& wrapper = "") {
    int err[2];
    if (::pipe2(err, O_CLOEXEC) != 0) return;
    std::vector<std::string> argv;
    if (!wrapper.empty()) argv = {"/bin/sh", "-c", wrapper, "sh"};
    argv.push_back(KF_HOSTD);
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back("--listen");
    argv.push_back("127.0.0.1:0");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(err[1], 2);
      std::vector<char*> cargv;
      for (auto& a : argv) cargv.push_back(a.data());
      cargv.push_back(nullptr);
      ::execv(cargv[0], cargv.data());
      ::_exit(127);
    }
    ::close(err[1]);
    reader_ = std::thread([this, fd = err[0]] {
      std::string line;
      char c;
      while (::read(fd, &c, 1) == 1) {
        if (c != '\n') {
          line += c;
          continue;
        }
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
        line.clear();
      }
      ::close(fd);
    });
    // The port from "kelmfare-hostd: serving http://127.0.0.1:PORT (...)".
    static const std::regex serving("serving https?://127\\.0\\.0\\.1:(\\d+)");
    for (auto end = Clock::now() + std::chrono::seconds(20); Clock::now() < end && port_ == 0;) {
      for (const std::string& l : Lines()) {
        std::smatch m;
        if (std::regex_search(l, m, serving)) port_ = std::stoi(m[1]);
      }
      if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~HostdProcess() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (reader_.joinable()) reader_.join();
  }

  int Port() const { return port_; }
  pid_t Pid() const { return pid_; }
  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  std::string Log() const {
    std::string all;
    for (const auto& l : Lines()) all += l + "\n";
    return all;
  }

  // kB of the process that serves (the wrapper's child, when there is a wrapper): "VmRSS" or
  // "VmHWM" (the peak).
  long Memory(const char* field) const {
    std::ifstream in("/proc/" + std::to_string(ServerPid()) + "/status");
    for (std::string line; std::getline(in, line);)
      if (line.rfind(std::string(field) + ":", 0) == 0) return std::atol(line.c_str() + std::strlen(field) + 1);
    return -1;
  }
  pid_t ServerPid() const {
    // With a wrapper the server is the shell's child (it runs the server, then copies files).
    std::ifstream in("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children");
    pid_t child = 0;
    if (in >> child && child > 0) return child;
    return pid_;
  }

  // Sends the signal to the server; waits for the process (the wrapper too) to end: its exit
  // status, or -1 when it did not end within the wait.
  int Signal(int sig, std::chrono::milliseconds wait) {
    ::kill(ServerPid(), sig);
    return Wait(wait);
  }
  int Wait(std::chrono::milliseconds wait) {
    for (auto end = Clock::now() + wait; Clock::now() < end;) {
      int status = 0;
      pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        exited_ = true;
        if (reader_.joinable()) reader_.join();
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  bool exited_ = false;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace kf::test
