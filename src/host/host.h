// The host's automation objects, as the windows use them, and the factory that makes them.
#pragma once
#include <memory>
#include <string>

namespace kf {

// The terminal object: one cryptic entry, then its answer in pages of response lines.
class HostTerminal {
 public:
  virtual ~HostTerminal() = default;
  virtual void MakeEntry(const std::string& text) = 0;  // text is "<FORMAT>" & entry & "</FORMAT>"
  virtual int more() = 0;                               // > 0 while answer pages wait
  virtual void GetMore(int a, int b) = 0;               // called as GetMore(1, 0)
  virtual int NumResponseLines() = 0;
  virtual std::string ResponseLine(int i) = 0;  // 0-based
};

// The structured-request object: request text first, header second, answer XML back.
class HostXmlSession {
 public:
  virtual ~HostXmlSession() = default;
  virtual std::string ExecuteXMLQuery(const std::string& request, const std::string& header) = 0;
};

// The host library's settings object: the folder of dat32com.ini, ending in a separator.
class HostSettingsInfo {
 public:
  virtual ~HostSettingsInfo() = default;
  virtual std::string Folder() = 0;
};

// Creates host objects, as the platform does by class identifier. A failure to create or
// to call an object raises RuntimeError (err::kHostObject).
class HostFactory {
 public:
  virtual ~HostFactory() = default;
  virtual std::unique_ptr<HostTerminal> CreateTerminal() = 0;
  virtual std::unique_ptr<HostXmlSession> CreateXmlSession() = 0;
  virtual std::unique_ptr<HostSettingsInfo> CreateSettingsInfo() = 0;
};

}  // namespace kf
