// A terminal object that answers each entry with whole pages of lines at once: the first
// page is there after MakeEntry, and each GetMore adds the next. The training and tape hosts
// differ only in where the pages come from.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "host/host.h"

namespace kf {

using AnswerPages = std::vector<std::vector<std::string>>;

class PagedTerminal : public HostTerminal {
 public:
  void MakeEntry(const std::string& text) override;
  int more() override { return static_cast<int>(pending_.size()); }
  void GetMore(int a, int b) override;
  int NumResponseLines() override { return static_cast<int>(lines_.size()); }
  std::string ResponseLine(int i) override;

 protected:
  // The answer pages for one entry (without its <FORMAT> wrapper). May throw RuntimeError
  // for a failing host object; the previous answer is gone by then.
  virtual AnswerPages Answer(const std::string& entry) = 0;

 private:
  std::vector<std::string> lines_;
  std::deque<std::vector<std::string>> pending_;
};

}  // namespace kf
