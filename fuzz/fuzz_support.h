// Shared pieces of the fuzz targets: a desktop that answers every box by default (a Retry
// only twice in a row, so no loop runs for ever), and a host whose answers on one channel come
// from the fuzz input while the training host answers everything else.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "forms/desktop.h"
#include "host/host.h"

namespace kf::fuzz {

class QuietDesktop : public Desktop {
 public:
  // Always answers with the first button of the box's button set. Retries are counted over the
  // desktop's whole life and never reset, so the third Retry and every one after it becomes
  // Cancel.
  int MsgBox(const std::string&, int code, const std::string&) override {
    int n = 0;
    int answer = ButtonFromName(ButtonsOf(code, n)[0]);
    if (answer == vbRetry && ++retries_ > 2) answer = vbCancel;
    return answer;
  }
  void FormShown(Form&) override {}
  void FormHidden(Form&) override {}
  bool OpenDocument(const std::string&) override { return false; }

 protected:
  void OnEndProgram() override {}

 private:
  int retries_ = 0;
};

// The input cut into answers at each NUL byte.
inline std::deque<std::string> Answers(const uint8_t* data, size_t size) {
  // n NUL bytes give n + 1 answers: "A\0B" gives "A" and "B", a trailing NUL adds an empty answer,
  // and empty input gives one empty answer.
  std::deque<std::string> out;
  std::string cur;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(static_cast<char>(data[i]));
    }
  }
  out.push_back(cur);
  return out;
}

// Terminal answers (lines at "\n", pages at "\f") or XML answers from the input, in call order.
class InputHost : public HostFactory {
 public:
  InputHost(HostFactory& inner, std::deque<std::string> answers, bool terminal)
      : inner_(inner), answers_(std::move(answers)), terminal_(terminal) {}

  // Only the chosen channel is answered from the input; the other channel and the settings object
  // always come from the inner factory.
  std::unique_ptr<HostTerminal> CreateTerminal() override {
    if (!terminal_) return inner_.CreateTerminal();
    return std::make_unique<Terminal>(*this);
  }
  std::unique_ptr<HostXmlSession> CreateXmlSession() override {
    if (terminal_) return inner_.CreateXmlSession();
    return std::make_unique<Session>(*this);
  }
  std::unique_ptr<HostSettingsInfo> CreateSettingsInfo() override { return inner_.CreateSettingsInfo(); }

 private:
  bool Next(std::string& out) {
    // A bounded number of calls: a window never needs more for one action.
    if (answers_.empty() || ++calls_ > 400) return false;
    out = std::move(answers_.front());
    answers_.pop_front();
    return true;
  }

  class Terminal : public HostTerminal {
   public:
    explicit Terminal(InputHost& h) : h_(h), inner_(h.inner_.CreateTerminal()) {}
    void MakeEntry(const std::string& text) override {
      pages_.clear();
      lines_.clear();
      // Whether this terminal serves its own answers is decided per entry, so later entries go to
      // the inner terminal once the input is used up.
      own_ = h_.Next(answer_);
      if (!own_) {
        inner_->MakeEntry(text);
        return;
      }
      // An answer of the single byte 0x01 stands for a failing host object.
      if (answer_ == "\x01") throw RuntimeError(err::kHostObject, "host object failure", "fuzz");
      std::vector<std::string> page;
      std::string line;
      for (char c : answer_) {
        if (c == '\n' || c == '\f') {
          page.push_back(line);
          line.clear();
          if (c == '\f') {
            pages_.push_back(page);
            page.clear();
          }
        } else {
          line.push_back(c);
        }
      }
      // The text after the last separator always forms a final line and page, so "a\f" gives pages
      // ["a"] and [""]; "a\nb\fc" shows lines a and b, with one more page left.
      page.push_back(line);
      pages_.push_back(page);
      lines_ = pages_.front();
      pages_.pop_front();
    }
    int more() override { return own_ ? static_cast<int>(pages_.size()) : inner_->more(); }
    void GetMore(int a, int b) override {
      if (!own_) return inner_->GetMore(a, b);
      if (pages_.empty()) return;
      // Each fetched page is appended to the lines already shown rather than replacing them.
      lines_.insert(lines_.end(), pages_.front().begin(), pages_.front().end());
      pages_.pop_front();
    }
    int NumResponseLines() override { return own_ ? static_cast<int>(lines_.size()) : inner_->NumResponseLines(); }
    std::string ResponseLine(int i) override {
      if (!own_) return inner_->ResponseLine(i);
      // An out-of-range index gives an empty line instead of failing.
      return i >= 0 && i < static_cast<int>(lines_.size()) ? lines_[static_cast<size_t>(i)] : std::string();
    }

   private:
    InputHost& h_;
    std::unique_ptr<HostTerminal> inner_;
    bool own_ = false;
    std::string answer_;
    std::deque<std::vector<std::string>> pages_;
    std::vector<std::string> lines_;
  };

  class Session : public HostXmlSession {
   public:
    explicit Session(InputHost& h) : h_(h), inner_(h.inner_.CreateXmlSession()) {}
    std::string ExecuteXMLQuery(const std::string& request, const std::string& header) override {
      std::string answer;
      if (!h_.Next(answer)) return inner_->ExecuteXMLQuery(request, header);
      if (answer == "\x01") throw RuntimeError(err::kHostObject, "host object failure", "fuzz");
      return answer;
    }

   private:
    InputHost& h_;
    std::unique_ptr<HostXmlSession> inner_;
  };

  HostFactory& inner_;
  std::deque<std::string> answers_;
  bool terminal_;
  int calls_ = 0;
};

// Records the answers of one channel in call order, as the input format above writes them,
// so that a real conversation can seed the corpus.
class RecordingHost : public HostFactory {
 public:
  RecordingHost(HostFactory& inner, bool terminal) : inner_(inner), terminal_(terminal) {}
  std::vector<std::string> answers;

  std::unique_ptr<HostTerminal> CreateTerminal() override {
    if (!terminal_) return inner_.CreateTerminal();
    return std::make_unique<Terminal>(*this);
  }
  std::unique_ptr<HostXmlSession> CreateXmlSession() override {
    if (terminal_) return inner_.CreateXmlSession();
    return std::make_unique<Session>(*this);
  }
  std::unique_ptr<HostSettingsInfo> CreateSettingsInfo() override { return inner_.CreateSettingsInfo(); }

  // Joins the answers with NUL bytes, the separator that Answers cuts at, so a recording whose
  // answers hold no NULs can be fed back in as input.
  std::string Joined() const {
    std::string out;
    for (size_t i = 0; i < answers.size(); ++i) out += (i ? std::string(1, '\0') : std::string()) + answers[i];
    return out;
  }

 private:
  class Terminal : public HostTerminal {
   public:
    explicit Terminal(RecordingHost& h) : h_(h), inner_(h.inner_.CreateTerminal()) {}
    void MakeEntry(const std::string& text) override {
      inner_->MakeEntry(text);
      std::string answer;
      for (;;) {
        // shown_ counts the lines already copied, so lines still held after GetMore are not added
        // to the answer a second time.
        for (int i = shown_; i < inner_->NumResponseLines(); ++i) answer += (i ? "\n" : "") + inner_->ResponseLine(i);
        shown_ = inner_->NumResponseLines();
        if (inner_->more() <= 0) break;
        // A form feed marks each page break in the recorded answer, the same marker InputHost uses
        // to split pages.
        answer += "\f";
        inner_->GetMore(1, 0);
      }
      // shown_ is cleared so the next entry's lines are counted from the start.
      shown_ = 0;
      h_.answers.push_back(answer);
    }
    // The answer was taken whole above; the window reads it again from the inner object.
    int more() override { return 0; }
    void GetMore(int, int) override {}
    int NumResponseLines() override { return inner_->NumResponseLines(); }
    std::string ResponseLine(int i) override { return inner_->ResponseLine(i); }

   private:
    RecordingHost& h_;
    std::unique_ptr<HostTerminal> inner_;
    int shown_ = 0;
  };
  class Session : public HostXmlSession {
   public:
    explicit Session(RecordingHost& h) : h_(h), inner_(h.inner_.CreateXmlSession()) {}
    std::string ExecuteXMLQuery(const std::string& request, const std::string& header) override {
      std::string answer = inner_->ExecuteXMLQuery(request, header);
      // Every XML answer is recorded as it passes through unchanged.
      h_.answers.push_back(answer);
      return answer;
    }

   private:
    RecordingHost& h_;
    std::unique_ptr<HostXmlSession> inner_;
  };

  HostFactory& inner_;
  bool terminal_;
};

}  // namespace kf::fuzz
