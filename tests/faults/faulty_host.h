// A host wrapper that spoils the Nth host call (a terminal entry or a structured request) in
// one of the ways a real host can fail, and records every call.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "common/errors.h"
#include "host/host.h"
#include "support/host_wrapper.h"

namespace kf::test {

enum class Fault { HostObject, Empty, Truncated, Garbage, Error };

inline const char* FaultName(Fault f) {
  switch (f) {
    case Fault::HostObject:
      return "HostObject";
    case Fault::Empty:
      return "Empty";
    case Fault::Truncated:
      return "Truncated";
    case Fault::Garbage:
      return "Garbage";
    case Fault::Error:
      return "Error";
  }
  return "?";
}

struct HostCall {
  bool terminal = true;
  std::string text;  // the entry (without its wrapper) or the request
};

class FaultyHost : public HostWrapper {
 public:
  FaultyHost(HostFactory& inner, int failAt, Fault fault) : HostWrapper(inner), failAt_(failAt), fault_(fault) {}

  std::vector<HostCall> calls;  // every call, the spoiled one included
  int failedCall() const { return failAt_; }

 protected:
  bool BeforeEntry(const std::string& text) override {
    std::string entry = text;
    if (entry.rfind("<FORMAT>", 0) == 0) entry = entry.substr(8);
    if (entry.size() >= 9 && entry.compare(entry.size() - 9, 9, "</FORMAT>") == 0) entry.resize(entry.size() - 9);
    const bool spoiled = Count(true, entry);
    if (spoiled) ThrowIfHostObject();
    // The whole answer (all pages) is then taken and spoiled as one.
    return spoiled;
  }
  std::vector<std::string> EntryAnswer(std::vector<std::string> lines) override {
    switch (fault_) {
      case Fault::Empty:
        lines.clear();
        break;
      case Fault::Truncated:
        if (lines.size() > 1)
          lines.resize(lines.size() / 2);
        else if (!lines.empty())
          lines[0] = lines[0].substr(0, lines[0].size() / 2);
        break;
      case Fault::Garbage:
        lines = {"\x01\xff<<%%#@!", "}{][ ~~ \x7f"};
        break;
      case Fault::Error:
        lines = {"UNABLE TO PROCESS - SYSTEM ERROR", "<SOM/>"};
        break;
      case Fault::HostObject:
        break;
    }
    return lines;
  }
  void BeforeRequest(const std::string& request) override {
    requestSpoiled_ = Count(false, request);
    if (requestSpoiled_) ThrowIfHostObject();
  }
  std::string RequestAnswer(std::string answer) override {
    if (!requestSpoiled_) return answer;
    switch (fault_) {
      case Fault::Empty:
        return {};
      case Fault::Truncated:
        return answer.substr(0, answer.size() / 2);
      case Fault::Garbage:
        return "\x01\xff<<%%#@! }{][";
      case Fault::Error:
        return "<Answer><ErrorInfo><ErrorCode>9999</ErrorCode><Text>SYSTEM ERROR</Text></ErrorInfo></Answer>";
      case Fault::HostObject:
        break;
    }
    return answer;
  }

 private:
  // Counts the call; true when this one is to fail.
  bool Count(bool terminal, const std::string& text) {
    calls.push_back({terminal, text});
    return static_cast<int>(calls.size()) == failAt_;
  }
  void ThrowIfHostObject() const {
    if (fault_ == Fault::HostObject)
      throw RuntimeError(err::kHostObject, "Automation error: the host connection was lost", "kelmfare.Host");
  }

  int failAt_;
  Fault fault_;
  bool requestSpoiled_ = false;
};

}  // namespace kf::test
