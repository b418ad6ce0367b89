// What the window benchmarks share: a host wrapper that keeps the time spent inside the
// host apart from the program's own, a desktop that answers message boxes, a temporary
// folder and a fixed environment.
#pragma once
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/environment.h"
#include "common/files.h"
#include "forms/desktop.h"
#include "forms/form.h"
#include "host/host.h"

namespace kf::bench {

using Clock = std::chrono::steady_clock;

// Seconds spent inside the wrapped host's calls, and (when asked) the answers it gave: each
// XML answer, and each terminal answer as its lines joined by CR LF.
struct HostTime {
  double seconds = 0;
  bool keepAnswers = false;
  std::vector<std::string> xmlAnswers;
  std::vector<std::string> terminalAnswers;
};

class TimedScope {
 public:
  explicit TimedScope(HostTime& t) : t_(t), start_(Clock::now()) {}
  ~TimedScope() { t_.seconds += std::chrono::duration<double>(Clock::now() - start_).count(); }
  TimedScope(const TimedScope&) = delete;
  TimedScope& operator=(const TimedScope&) = delete;

 private:
  HostTime& t_;
  Clock::time_point start_;
};

class TimedTerminal : public kf::HostTerminal {
 public:
  TimedTerminal(std::unique_ptr<kf::HostTerminal> inner, HostTime& t) : inner_(std::move(inner)), t_(t) {}
  ~TimedTerminal() override {
    Keep();
    TimedScope s(t_);
    inner_.reset();
  }
  void MakeEntry(const std::string& text) override {
    Keep();
    TimedScope s(t_);
    inner_->MakeEntry(text);
    asked_ = true;
  }
  int more() override {
    TimedScope s(t_);
    return inner_->more();
  }
  void GetMore(int a, int b) override {
    TimedScope s(t_);
    inner_->GetMore(a, b);
  }
  int NumResponseLines() override {
    TimedScope s(t_);
    return inner_->NumResponseLines();
  }
  std::string ResponseLine(int i) override {
    TimedScope s(t_);
    return inner_->ResponseLine(i);
  }

 private:
  // Keeps the previous entry's whole answer (every page the program fetched); counted as
  // host time, so that keeping it costs the program nothing.
  void Keep() {
    if (!asked_ || !t_.keepAnswers) return;
    TimedScope s(t_);
    asked_ = false;
    std::string text;
    const int n = inner_->NumResponseLines();
    for (int i = 0; i < n; ++i) text += inner_->ResponseLine(i) + "\r\n";
    t_.terminalAnswers.push_back(std::move(text));
  }
  std::unique_ptr<kf::HostTerminal> inner_;
  HostTime& t_;
  bool asked_ = false;
};

class TimedXmlSession : public kf::HostXmlSession {
 public:
  TimedXmlSession(std::unique_ptr<kf::HostXmlSession> inner, HostTime& t) : inner_(std::move(inner)), t_(t) {}
  ~TimedXmlSession() override {
    TimedScope s(t_);
    inner_.reset();
  }
  std::string ExecuteXMLQuery(const std::string& request, const std::string& header) override {
    TimedScope s(t_);
    std::string answer = inner_->ExecuteXMLQuery(request, header);
    if (t_.keepAnswers) t_.xmlAnswers.push_back(answer);
    return answer;
  }

 private:
  std::unique_ptr<kf::HostXmlSession> inner_;
  HostTime& t_;
};

class TimedSettingsInfo : public kf::HostSettingsInfo {
 public:
  TimedSettingsInfo(std::unique_ptr<kf::HostSettingsInfo> inner, HostTime& t) : inner_(std::move(inner)), t_(t) {}
  std::string Folder() override {
    TimedScope s(t_);
    return inner_->Folder();
  }

 private:
  std::unique_ptr<kf::HostSettingsInfo> inner_;
  HostTime& t_;
};

// A factory whose objects add the time spent in the inner host's calls to one counter.
class TimedHost : public kf::HostFactory {
 public:
  explicit TimedHost(kf::HostFactory& inner) : inner_(inner) {}
  std::unique_ptr<kf::HostTerminal> CreateTerminal() override {
    TimedScope s(time);
    return std::make_unique<TimedTerminal>(inner_.CreateTerminal(), time);
  }
  std::unique_ptr<kf::HostXmlSession> CreateXmlSession() override {
    TimedScope s(time);
    return std::make_unique<TimedXmlSession>(inner_.CreateXmlSession(), time);
  }
  std::unique_ptr<kf::HostSettingsInfo> CreateSettingsInfo() override {
    TimedScope s(time);
    return std::make_unique<TimedSettingsInfo>(inner_.CreateSettingsInfo(), time);
  }
  HostTime time;

 private:
  kf::HostFactory& inner_;
};

// Message boxes answered with their first button and kept; program end only unwinds.
class BenchDesktop : public kf::Desktop {
 public:
  std::vector<std::string> boxes;
  int MsgBox(const std::string& text, int code, const std::string& title) override {
    boxes.push_back(title + " | " + text);
    int n = 0;
    return kf::ButtonFromName(kf::ButtonsOf(code, n)[0]);
  }
  void FormShown(kf::Form&) override {}
  void FormHidden(kf::Form&) override {}
  bool OpenDocument(const std::string&) override { return false; }

 protected:
  void OnEndProgram() override {}
};

// A fresh temporary folder for logs and scenario files, removed at the end.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelm_bench_XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string path;
};

inline kf::Environment BenchEnvironment(const std::string& folder) {
  kf::Environment env;
  env.now = [] { return kf::DateTime{{2026, 12, 12}, 10, 0, 0}; };
  env.decimalSeparator = '.';
  env.dateOrder = kf::DateOrder::MonthFirst;
  env.programFolder = folder;
  env.workingDirectory = folder;
  env.logFolder = folder;
  return env;
}

inline std::string WriteFile(const std::string& folder, const std::string& name, const std::string& text) {
  const std::string path = kf::JoinPath(folder, name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
  return path;
}

}  // namespace kf::bench
