// A host that tells the desktop before each call, so that the window whose event reaches the
// host shows that it works and drops the agent's input until the event ends.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "host/host.h"

namespace kf {

// Wraps another host factory and runs work_ before each terminal or session is created and before
// each call that sends something to the host. The desktop can then mark the window busy first.
class BusyHostFactory : public HostFactory {
 public:
  BusyHostFactory(HostFactory& inner, std::function<void()> work) : inner_(inner), work_(std::move(work)) {}

  std::unique_ptr<HostTerminal> CreateTerminal() override {
    work_();
    return std::make_unique<Terminal>(inner_.CreateTerminal(), work_);
  }
  std::unique_ptr<HostXmlSession> CreateXmlSession() override {
    work_();
    return std::make_unique<Session>(inner_.CreateXmlSession(), work_);
  }
  // Settings info is handed out without running work_.
  std::unique_ptr<HostSettingsInfo> CreateSettingsInfo() override { return inner_.CreateSettingsInfo(); }

 private:
  class Terminal : public HostTerminal {
   public:
    // The terminal keeps a reference to the factory's work_, so it must not outlive the factory.
    Terminal(std::unique_ptr<HostTerminal> inner, std::function<void()>& work)
        : inner_(std::move(inner)), work_(work) {}
    void MakeEntry(const std::string& text) override {
      work_();
      inner_->MakeEntry(text);
    }
    // Reading more() and the response lines does not run work_, because these calls pass straight
    // through.
    int more() override { return inner_->more(); }
    void GetMore(int a, int b) override {
      work_();
      inner_->GetMore(a, b);
    }
    int NumResponseLines() override { return inner_->NumResponseLines(); }
    std::string ResponseLine(int i) override { return inner_->ResponseLine(i); }

   private:
    std::unique_ptr<HostTerminal> inner_;
    std::function<void()>& work_;
  };
  class Session : public HostXmlSession {
   public:
    // Like Terminal, the session refers to the factory's work_ and needs the factory alive.
    Session(std::unique_ptr<HostXmlSession> inner, std::function<void()>& work)
        : inner_(std::move(inner)), work_(work) {}
    std::string ExecuteXMLQuery(const std::string& request, const std::string& header) override {
      work_();
      return inner_->ExecuteXMLQuery(request, header);
    }

   private:
    std::unique_ptr<HostXmlSession> inner_;
    std::function<void()>& work_;
  };

  HostFactory& inner_;
  std::function<void()> work_;
};

}  // namespace kf
