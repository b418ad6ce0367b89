// What the benchmarks that drive windows through their Qt views share: a desktop that gives
// every shown window its view (and adds up the time spent in views), the group booking's
// scenario file per fare count, and one program run on a fresh training host.
#pragma once
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/frm_main.h"
#include "bench_support.h"
#include "forms/controls.h"
#include "forms/desktop.h"
#include "forms/form.h"
#include "forms/view/form_view.h"
#include "training/group_booking.h"
#include "training/training_host.h"

namespace kf::bench {

// Message boxes answered from a queue (else the first button) and kept; each shown window
// gets its Qt view, refreshed after every event as the GUI does. The time spent creating and
// refreshing views is added up in viewSeconds (nested view work counted once).
class ViewDesktop : public kf::Desktop {
 public:
  std::deque<int> answers;
  std::vector<std::string> boxes;
  bool ended = false;
  double viewSeconds = 0;
  int viewsMade = 0;  // views created since last set to 0

  int MsgBox(const std::string& text, int code, const std::string& title) override {
    boxes.push_back(title + " | " + text);
    if (!answers.empty()) {
      int a = answers.front();
      answers.pop_front();
      return a;
    }
    int n = 0;
    return kf::ButtonFromName(kf::ButtonsOf(code, n)[0]);
  }
  void FormShown(kf::Form& form) override {
    ViewTime t(*this);
    auto& v = views_[&form];
    if (!v) {
      v = std::make_unique<kf::view::FormView>(form, [this] { RefreshViews(); });
      ++viewsMade;
    }
    v->Refresh();
    v->show();
  }
  void FormHidden(kf::Form& form) override {
    ViewTime t(*this);
    if (auto it = views_.find(&form); it != views_.end()) it->second->hide();
  }
  bool OpenDocument(const std::string&) override { return false; }

  // Runs an event of a window through its view: the handler, then every view refreshed.
  void Run(kf::Form& form, const std::function<void()>& handler) { views_.at(&form)->Run(handler); }
  void RefreshViews() {
    ViewTime t(*this);
    for (auto& [form, v] : views_)
      if (form->visible) v->Refresh();
  }
  void DropViews() { views_.clear(); }
  // The windows shown now, each with its view.
  std::vector<kf::Form*> ShownForms() const {
    std::vector<kf::Form*> shown;
    for (const auto& [form, v] : views_)
      if (form->visible) shown.push_back(form);
    return shown;
  }

 protected:
  void OnEndProgram() override { ended = true; }

 private:
  // Times the outermost view work only: a view refreshed inside another's is counted once.
  class ViewTime {
   public:
    explicit ViewTime(ViewDesktop& d) : d_(d), start_(Clock::now()) { ++d_.viewDepth_; }
    ~ViewTime() {
      if (--d_.viewDepth_ == 0) d_.viewSeconds += std::chrono::duration<double>(Clock::now() - start_).count();
    }
    ViewTime(const ViewTime&) = delete;
    ViewTime& operator=(const ViewTime&) = delete;

   private:
    ViewDesktop& d_;
    Clock::time_point start_;
  };

  std::map<kf::Form*, std::unique_ptr<kf::view::FormView>> views_;
  int viewDepth_ = 0;
};

// The scenario files, written once per fare count.
inline const std::string& ScenarioFile(int fares) {
  static TempFolder folder;
  static std::map<int, std::string> files;
  auto& path = files[fares];
  if (path.empty()) {
    kf::training::GroupBooking b;
    b.filedFares = fares;
    path = WriteFile(folder.path, "group" + std::to_string(fares) + ".json", kf::training::GroupBookingScenario(b));
  }
  return path;
}

// One program run on a fresh training host with the group booking of `fares` filed fares,
// its main menu shown.
struct ViewSession {
  TempFolder folder;
  kf::Environment env = BenchEnvironment(folder.path);
  std::unique_ptr<kf::TrainingHost> training;
  std::unique_ptr<TimedHost> host;
  ViewDesktop desktop;
  std::unique_ptr<kf::Context> ctx;

  explicit ViewSession(int fares) {
    kf::TrainingOptions o;
    o.scenarioPath = ScenarioFile(fares);
    o.settingsFolder = folder.path + "/";
    o.answerDelayMs = 0;
    o.env = &env;
    training = std::make_unique<kf::TrainingHost>(o);
    host = std::make_unique<TimedHost>(*training);
    ctx = std::make_unique<kf::Context>(*host, desktop, env);
    kf::RegisterForms(*ctx);
    ctx->forms.Show("FrmMain");
  }
  ~ViewSession() {
    desktop.DropViews();
    ctx.reset();
  }

  kf::Form& FormNamed(const std::string& name) {
    kf::Form* f = ctx->forms.Get(name);
    if (!f) throw std::runtime_error("no window " + name);
    return *f;
  }
  template <typename T>
  T& Control(const std::string& form, const std::string& name) {
    kf::Control* c = FormNamed(form).Find(name);
    if (!c) throw std::runtime_error("no control " + name + " in " + form);
    return *static_cast<T*>(c);
  }

  template <typename T>
  T& Window(const std::string& name) {
    return static_cast<T&>(FormNamed(name));
  }
  ViewSession(const ViewSession&) = delete;
  ViewSession& operator=(const ViewSession&) = delete;
};

}  // namespace kf::bench
