// A host wrapper that spoils the Nth host call (a terminal entry or a structured request) in
// one of the ways a real host can fail, and records every call.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "common/errors.h"
#include "host/host.h"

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

class FaultyHost : public HostFactory {
 public:
  FaultyHost(HostFactory& inner, int failAt, Fault fault) : inner_(inner), failAt_(failAt), fault_(fault) {}

  std::vector<HostCall> calls;  // every call, the spoiled one included
  int failedCall() const { return failAt_; }

  std::unique_ptr<HostTerminal> CreateTerminal() override {
    return std::make_unique<Terminal>(*this, inner_.CreateTerminal());
  }
  std::unique_ptr<HostXmlSession> CreateXmlSession() override {
    return std::make_unique<Session>(*this, inner_.CreateXmlSession());
  }
  std::unique_ptr<HostSettingsInfo> CreateSettingsInfo() override { return inner_.CreateSettingsInfo(); }

 private:
  // Counts the call; true when this one is to fail.
  bool Count(bool terminal, const std::string& text) {
    calls.push_back({terminal, text});
    return static_cast<int>(calls.size()) == failAt_;
  }

  class Terminal : public HostTerminal {
   public:
    Terminal(FaultyHost& h, std::unique_ptr<HostTerminal> inner) : h_(h), inner_(std::move(inner)) {}
    void MakeEntry(const std::string& text) override {
      std::string entry = text;
      if (entry.rfind("<FORMAT>", 0) == 0) entry = entry.substr(8);
      if (entry.size() >= 9 && entry.compare(entry.size() - 9, 9, "</FORMAT>") == 0) entry.resize(entry.size() - 9);
      spoiled_ = h_.Count(true, entry);
      if (spoiled_ && h_.fault_ == Fault::HostObject)
        throw RuntimeError(err::kHostObject, "Automation error: the host connection was lost", "kelmfare.Host");
      inner_->MakeEntry(text);
      if (!spoiled_) return;
      // The whole answer (all pages) is taken now and spoiled as one.
      while (inner_->more() > 0) inner_->GetMore(1, 0);
      std::vector<std::string> lines;
      for (int i = 0; i < inner_->NumResponseLines(); ++i) lines.push_back(inner_->ResponseLine(i));
      switch (h_.fault_) {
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
      lines_ = lines;
    }
    int more() override { return spoiled_ ? 0 : inner_->more(); }
    void GetMore(int a, int b) override {
      if (!spoiled_) inner_->GetMore(a, b);
    }
    int NumResponseLines() override { return spoiled_ ? static_cast<int>(lines_.size()) : inner_->NumResponseLines(); }
    std::string ResponseLine(int i) override {
      if (!spoiled_) return inner_->ResponseLine(i);
      return i >= 0 && i < static_cast<int>(lines_.size()) ? lines_[static_cast<size_t>(i)] : std::string();
    }

   private:
    FaultyHost& h_;
    std::unique_ptr<HostTerminal> inner_;
    bool spoiled_ = false;
    std::vector<std::string> lines_;
  };

  class Session : public HostXmlSession {
   public:
    Session(FaultyHost& h, std::unique_ptr<HostXmlSession> inner) : h_(h), inner_(std::move(inner)) {}
    std::string ExecuteXMLQuery(const std::string& request, const std::string& header) override {
      const bool spoiled = h_.Count(false, request);
      if (spoiled && h_.fault_ == Fault::HostObject)
        throw RuntimeError(err::kHostObject, "Automation error: the host connection was lost", "kelmfare.Host");
      std::string answer = inner_->ExecuteXMLQuery(request, header);
      if (!spoiled) return answer;
      switch (h_.fault_) {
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
    FaultyHost& h_;
    std::unique_ptr<HostXmlSession> inner_;
  };

  HostFactory& inner_;
  int failAt_;
  Fault fault_;
};

}  // namespace kf::test
