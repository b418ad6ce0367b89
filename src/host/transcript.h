// The running record of what the program sent and showed, one event a line (UTF-8).
#pragma once
#include <memory>
#include <ostream>
#include <string>

#include "host/host.h"

namespace kf {

class Transcript {
 public:
  virtual ~Transcript() = default;
  virtual void Line(const std::string& utf8) = 0;
};

class StreamTranscript : public Transcript {
 public:
  explicit StreamTranscript(std::ostream& out) : out_(out) {}
  void Line(const std::string& utf8) override {
    out_ << utf8 << '\n';
    out_.flush();
  }

 private:
  std::ostream& out_;
};

// Writes CR and LF as \r and \n so that one event stays on one line.
std::string EscapeLineBreaks(const std::string& s);
// Strips the <FORMAT> wrapper of a terminal entry.
std::string UnwrapEntry(const std::string& made);

// Wraps a host factory so that every terminal entry ("> ENTRY") and XML request
// ("X REQUEST") is written to the transcript before it goes to the host.
class RecordingHostFactory : public HostFactory {
 public:
  RecordingHostFactory(HostFactory& inner, Transcript& transcript) : inner_(inner), transcript_(transcript) {}
  std::unique_ptr<HostTerminal> CreateTerminal() override;
  std::unique_ptr<HostXmlSession> CreateXmlSession() override;
  std::unique_ptr<HostSettingsInfo> CreateSettingsInfo() override { return inner_.CreateSettingsInfo(); }

 private:
  HostFactory& inner_;
  Transcript& transcript_;
};

// A settings object that reports a fixed folder.
class FixedSettingsInfo : public HostSettingsInfo {
 public:
  explicit FixedSettingsInfo(std::string folder) : folder_(std::move(folder)) {}
  std::string Folder() override { return folder_; }

 private:
  std::string folder_;
};

}  // namespace kf
