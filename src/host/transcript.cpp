/*
 * Wraps the terminal and XML session that a host factory makes, so that each terminal entry and
 * each XML request is written to the transcript as one line before it is passed on unchanged to
 * the inner object. Entries lose their FORMAT wrapper, then line breaks are escaped, then the text
 * is converted from Windows-1252 to UTF-8. Response reads and more/GetMore calls go straight
 * through without being recorded.
 */
#include "host/transcript.h"

#include "common/codepage.h"
#include "common/text.h"

namespace kf {

std::string EscapeLineBreaks(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else
      out.push_back(c);
  }
  return out;
}

std::string UnwrapEntry(const std::string& made) {
  std::string e = made;
  // "<FORMAT>" is 8 characters and "</FORMAT>" is 9; each end is checked on its own, so
  // "<FORMAT>AB</FORMAT>" gives "AB" and "<FORMAT>AB" gives "AB" too.
  if (StartsWith(e, "<FORMAT>")) e = e.substr(8);
  if (EndsWith(e, "</FORMAT>")) e.resize(e.size() - 9);
  return e;
}

namespace {
class RecordingTerminal : public HostTerminal {
 public:
  RecordingTerminal(std::unique_ptr<HostTerminal> inner, Transcript& t) : inner_(std::move(inner)), t_(t) {}
  void MakeEntry(const std::string& text) override {
    // The line is written before the entry is forwarded, so an entry the host then fails on still
    // appears; the host gets the original text, wrapper included.
    t_.Line("> " + Cp1252ToUtf8(EscapeLineBreaks(UnwrapEntry(text))));
    inner_->MakeEntry(text);
  }
  int more() override { return inner_->more(); }
  void GetMore(int a, int b) override { inner_->GetMore(a, b); }
  int NumResponseLines() override { return inner_->NumResponseLines(); }
  std::string ResponseLine(int i) override { return inner_->ResponseLine(i); }

 private:
  std::unique_ptr<HostTerminal> inner_;
  Transcript& t_;
};

class RecordingXml : public HostXmlSession {
 public:
  RecordingXml(std::unique_ptr<HostXmlSession> inner, Transcript& t) : inner_(std::move(inner)), t_(t) {}
  std::string ExecuteXMLQuery(const std::string& request, const std::string& header) override {
    // Only the request is recorded, not the header or the answer.
    t_.Line("X " + Cp1252ToUtf8(EscapeLineBreaks(request)));
    return inner_->ExecuteXMLQuery(request, header);
  }

 private:
  std::unique_ptr<HostXmlSession> inner_;
  Transcript& t_;
};
}  // namespace

std::unique_ptr<HostTerminal> RecordingHostFactory::CreateTerminal() {
  return std::make_unique<RecordingTerminal>(inner_.CreateTerminal(), transcript_);
}
std::unique_ptr<HostXmlSession> RecordingHostFactory::CreateXmlSession() {
  return std::make_unique<RecordingXml>(inner_.CreateXmlSession(), transcript_);
}

}  // namespace kf
