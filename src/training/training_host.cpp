#include "training/training_host.h"

#include "host/transcript.h"

namespace kf {

namespace {
class TrainingTerminal : public HostTerminal {
 public:
  explicit TrainingTerminal(TrainingHost& host) : host_(host) {}
  void MakeEntry(const std::string& text) override {
    lines_.clear();
    pending_ = host_.AnswerEntry(UnwrapEntry(text));
    if (!pending_.empty()) {
      lines_ = pending_.front();
      pending_.erase(pending_.begin());
    }
  }
  int more() override { return static_cast<int>(pending_.size()); }
  void GetMore(int, int) override {
    if (pending_.empty()) return;
    lines_.insert(lines_.end(), pending_.front().begin(), pending_.front().end());
    pending_.erase(pending_.begin());
  }
  int NumResponseLines() override { return static_cast<int>(lines_.size()); }
  std::string ResponseLine(int i) override {
    return i >= 0 && i < NumResponseLines() ? lines_[static_cast<size_t>(i)] : std::string();
  }

 private:
  TrainingHost& host_;
  std::vector<std::string> lines_;
  std::vector<std::vector<std::string>> pending_;
};

class TrainingXml : public HostXmlSession {
 public:
  explicit TrainingXml(TrainingHost& host) : host_(host) {}
  std::string ExecuteXMLQuery(const std::string& request, const std::string&) override {
    return host_.AnswerXml(request);
  }

 private:
  TrainingHost& host_;
};
}  // namespace

TrainingHost::TrainingHost(TrainingOptions options) : options_(std::move(options)) {}
TrainingHost::~TrainingHost() = default;

std::unique_ptr<HostTerminal> TrainingHost::CreateTerminal() { return std::make_unique<TrainingTerminal>(*this); }
std::unique_ptr<HostXmlSession> TrainingHost::CreateXmlSession() { return std::make_unique<TrainingXml>(*this); }
std::unique_ptr<HostSettingsInfo> TrainingHost::CreateSettingsInfo() {
  return std::make_unique<FixedSettingsInfo>(options_.settingsFolder);
}

std::vector<std::vector<std::string>> TrainingHost::AnswerEntry(const std::string&) {
  return {{"INVALID ENTRY"}};
}

std::string TrainingHost::AnswerXml(const std::string&) {
  return "<HostError><ErrorCode>1</ErrorCode><Text>NOT AVAILABLE</Text></HostError>";
}

}  // namespace kf

namespace kf {
std::vector<std::string> TrainingHost::DescribeBooking() const { return {}; }
std::string DefaultTrainingStateFile(const std::string&) { return {}; }
bool ResetTrainingState(const std::string&) { return true; }
}  // namespace kf
