// The remote host: host objects that forward every call over the host protocol
// (doc/host-protocol.md) to a server such as kelmfare-hostd.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/environment.h"
#include "host/host.h"

namespace kf {

struct RemoteOptions {
  std::string url;                   // http(s)://HOST:PORT/SCENARIO
  std::string token;                 // sent as a bearer token, never shown
  std::string caFile;                // https: the certificates to trust (PEM) instead of the system's
  std::string localSettingsFolder;   // reported when the server names no settings folder
  std::function<void()> idle;        // called while a call waits (the GUI's wait indicator)
  const Environment* env = nullptr;  // the program's clock: the host's "today"
  int connectTimeoutSeconds = 5;
  int readTimeoutSeconds = 120;
};

class RemoteHost : public HostFactory {
 public:
  // Opens a session; throws RuntimeError (err::kHostObject) naming the server when it cannot.
  explicit RemoteHost(RemoteOptions options);
  ~RemoteHost() override;  // closes the session
  std::unique_ptr<HostTerminal> CreateTerminal() override;
  std::unique_ptr<HostXmlSession> CreateXmlSession() override;
  std::unique_ptr<HostSettingsInfo> CreateSettingsInfo() override;

  // The server's readable dump of the booking (training servers only).
  std::vector<std::string> DescribeBooking();
  const std::string& Server() const;
  // The exercise of a classroom scenario (Windows-1252); empty when it has none.
  const std::string& ExerciseTitle() const;
  const std::string& ExerciseInstructions() const;

  // Used by the host objects: one entry's first page and the pages left; the next page.
  std::vector<std::string> Entry(const std::string& text, int& more);
  std::vector<std::string> More(int& more);
  std::string Xml(const std::string& request, const std::string& header);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kf
