// A host put between the program and another host for a test: every call passes on to the
// inner host, and a subclass looks at the calls, holds them, fails them or changes their
// answers through a few hooks.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"

namespace kf::test {

class HostWrapper : public HostFactory {
 public:
  explicit HostWrapper(HostFactory& inner) : inner_(inner) {}

  std::unique_ptr<HostTerminal> CreateTerminal() override {
    return std::make_unique<Terminal>(*this, inner_.CreateTerminal());
  }
  std::unique_ptr<HostXmlSession> CreateXmlSession() override {
    return std::make_unique<Session>(*this, inner_.CreateXmlSession());
  }
  std::unique_ptr<HostSettingsInfo> CreateSettingsInfo() override { return inner_.CreateSettingsInfo(); }

 protected:
  // Told of each entry (as sent, with its <FORMAT> wrapper) before the inner host gets it; may
  // throw, as a failing host object does. True: the wrapper gives this entry's answer itself:
  // the inner host's whole answer (every page) is taken and passed through EntryAnswer.
  virtual bool BeforeEntry(const std::string& /*text*/) { return false; }
  // The answer lines given instead of the inner host's (for an entry BeforeEntry took).
  virtual std::vector<std::string> EntryAnswer(std::vector<std::string> lines) { return lines; }
  // Told of each structured request before the inner host gets it; may throw.
  virtual void BeforeRequest(const std::string& /*request*/) {}
  // The answer given for the request last told to BeforeRequest.
  virtual std::string RequestAnswer(std::string answer) { return answer; }

 private:
  class Terminal : public HostTerminal {
   public:
    Terminal(HostWrapper& h, std::unique_ptr<HostTerminal> inner) : h_(h), inner_(std::move(inner)) {}
    void MakeEntry(const std::string& text) override {
      taken_ = h_.BeforeEntry(text);
      inner_->MakeEntry(text);
      if (!taken_) return;
      while (inner_->more() > 0) inner_->GetMore(1, 0);
      std::vector<std::string> lines;
      for (int i = 0; i < inner_->NumResponseLines(); ++i) lines.push_back(inner_->ResponseLine(i));
      lines_ = h_.EntryAnswer(std::move(lines));
    }
    int more() override { return taken_ ? 0 : inner_->more(); }
    void GetMore(int a, int b) override {
      if (!taken_) inner_->GetMore(a, b);
    }
    int NumResponseLines() override { return taken_ ? static_cast<int>(lines_.size()) : inner_->NumResponseLines(); }
    std::string ResponseLine(int i) override {
      if (!taken_) return inner_->ResponseLine(i);
      return i >= 0 && i < static_cast<int>(lines_.size()) ? lines_[static_cast<size_t>(i)] : std::string();
    }

   private:
    HostWrapper& h_;
    std::unique_ptr<HostTerminal> inner_;
    bool taken_ = false;
    std::vector<std::string> lines_;
  };

  class Session : public HostXmlSession {
   public:
    Session(HostWrapper& h, std::unique_ptr<HostXmlSession> inner) : h_(h), inner_(std::move(inner)) {}
    std::string ExecuteXMLQuery(const std::string& request, const std::string& header) override {
      h_.BeforeRequest(request);
      return h_.RequestAnswer(inner_->ExecuteXMLQuery(request, header));
    }

   private:
    HostWrapper& h_;
    std::unique_ptr<HostXmlSession> inner_;
  };

  HostFactory& inner_;
};

}  // namespace kf::test
