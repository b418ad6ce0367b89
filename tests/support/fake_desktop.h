// A desktop for tests: message boxes are recorded and answered from a queue (else the
// default button), program end unwinds with ProgramEnded, shown windows are recorded.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "forms/desktop.h"
#include "forms/form.h"

namespace kf::test {

struct ShownBox {
  std::string text;
  int code;
  std::string title;
  int answer;
};

class FakeDesktop : public Desktop {
 public:
  std::deque<int> answers;  // vbOK, vbYes, ... for the next boxes
  std::vector<ShownBox> boxes;
  std::vector<std::string> events;  // "SHOW name", "HIDE name", "END", "OPEN path"
  bool ended = false;
  bool openResult = true;

  int MsgBox(const std::string& text, int code, const std::string& title) override {
    int answer = 0;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    } else {
      answer = DefaultButton(code);
    }
    boxes.push_back({text, code, title, answer});
    return answer;
  }
  void FormShown(Form& f) override { events.push_back("SHOW " + f.Name()); }
  void FormHidden(Form& f) override { events.push_back("HIDE " + f.Name()); }
  bool OpenDocument(const std::string& path) override {
    events.push_back("OPEN " + path);
    return openResult;
  }

 protected:
  void OnEndProgram() override {
    ended = true;
    events.push_back("END");
  }
};

}  // namespace kf::test
