/*
 * Tests how an entry reaches the host and how its answer comes back. They cover text and markup
 * replacement, SendEntry's timestamped log, ReadResponseLines paging through a terminal, and
 * TapeHost replaying recorded answers. CountingTerminal and OneTerminalHost stand in for the host:
 * each terminal is loaded with pages of answer lines and counts its GetMore calls. The tape tests
 * run entries through a TapeHost, in one test wrapped in a RecordingHostFactory, and compare the
 * transcript lines collected along the way.
 */
#include <gtest/gtest.h>

#include "common/environment.h"
#include "common/errors.h"
#include "common/text.h"
#include "forms/controls.h"
#include "forms/host_calls.h"
#include "host/entry.h"
#include "host/transcript.h"
#include "training/tape_host.h"

namespace kf {
namespace {

struct ReplaceCase {
  const char* source;
  const char* find;
  const char* with;
  const char* result;
};

class ReplaceTextCases : public ::testing::TestWithParam<ReplaceCase> {};

// Matches are case sensitive and scanned left to right, restarting after each match: "aaa" with
// "aa" becomes "b" and then the unmatched "a", giving "ba". A partial match at the end is left
// alone.
TEST_P(ReplaceTextCases, LeftToRightWithoutOverlap) {
  const auto& c = GetParam();
  EXPECT_EQ(ReplaceText(c.source, c.find, c.with), c.result);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplaceTextCases,
                         ::testing::Values(ReplaceCase{"AB<SOM/>CD", "<SOM/>", ">", "AB>CD"},
                                           ReplaceCase{"aaa", "aa", "b", "ba"},
                                           ReplaceCase{"x<SOM", "<SOM/>", ">", "x<SOM"},
                                           ReplaceCase{"a<som/>b", "<SOM/>", ">", "a<som/>b"},
                                           ReplaceCase{"", "x", "y", ""}));

// Host lines as NormaliseLine reads them, and the marks of the joined answer: a one-pass
// replacement must give what replacing each kind in turn gives, marks joined across a removed
// or replaced mark included.
struct MarkCase {
  const char* raw;
  const char* normalised;  // NormaliseLine
  const char* joined;      // carriage return to CR LF, start of message, tab stop (no pillow)
};

class MarkCases : public ::testing::TestWithParam<MarkCase> {};

TEST_P(MarkCases, OnePassMatchesEachKindInTurn) {
  const auto& c = GetParam();
  EXPECT_EQ(NormaliseLine(c.raw), c.normalised);
  // The MarkUp builder chooses what each mark becomes; the pillow is given no replacement here, so
  // it stays as its mark in the joined answer.
  EXPECT_EQ(ReplaceMarks(c.raw, MarkUp().CarriageReturn(CRLF).Som(">").TabStop("\t")), c.joined);
}

// In the last case the start-of-message mark closes "<TABSTOP/" into a tab stop mark, which
// normalising keeps and joining turns into a tab.
INSTANTIATE_TEST_SUITE_P(
    Lines, MarkCases,
    ::testing::Values(MarkCase{"PLAIN LINE", "PLAIN LINE", "PLAIN LINE"}, MarkCase{"", "", ""},
                      MarkCase{"<SOM/>FQ<PILLOW/>A<CARRIAGE_RETURN/>", ">FQ@A", ">FQ<PILLOW/>A\r\n"},
                      MarkCase{"A<TABSTOP/>B", "A<TABSTOP/>B", "A\tB"}, MarkCase{"1 < 2 <SOM/>", "1 < 2 >", "1 < 2 >"},
                      MarkCase{"<som/><SOM", "<som/><SOM", "<som/><SOM"},
                      // Removing the carriage return mark joins the text into a new mark.
                      MarkCase{"<SO<CARRIAGE_RETURN/>M/>X", ">X", "<SO\r\nM/>X"},
                      // The start of message becomes ">", which closes a pillow mark.
                      MarkCase{"<PILLOW/<SOM/>", "@", "<PILLOW/>"},
                      MarkCase{"<TABSTOP/<SOM/><SOM/>", "<TABSTOP/>>", "\t>"}));

// A terminal that counts the calls made on it.
class CountingTerminal : public HostTerminal {
 public:
  // Each page is a list of lines: MakeEntry shows the first one and every GetMore appends the
  // next.
  std::vector<std::vector<std::string>> pages;
  std::vector<std::string> lines;
  std::string made;
  int getMoreCalls = 0;
  // Records the entry text, shows the first page and sets next to 1, so more() then counts the
  // pages not yet read.
  void MakeEntry(const std::string& text) override {
    made = text;
    lines = pages.empty() ? std::vector<std::string>() : pages[0];
    next = 1;
  }
  int more() override { return static_cast<int>(pages.size()) - next; }
  // The code under test is expected to call GetMore with these two arguments; others fail the
  // test.
  void GetMore(int a, int b) override {
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    ++getMoreCalls;
    lines.insert(lines.end(), pages[next].begin(), pages[next].end());
    ++next;
  }
  int NumResponseLines() override { return static_cast<int>(lines.size()); }
  std::string ResponseLine(int i) override { return lines[static_cast<size_t>(i)]; }

 private:
  // Index of the next page GetMore will append.
  int next = 0;
};

class OneTerminalHost : public HostFactory {
 public:
  // Each answer is the list of pages for one terminal.
  std::vector<std::vector<std::vector<std::string>>> answers;  // one per entry
  std::vector<std::string> entries;
  // Every call hands out a new terminal loaded with the next answer; entries only counts the
  // calls, so more calls than answers throw std::out_of_range from at().
  std::unique_ptr<HostTerminal> CreateTerminal() override {
    auto t = std::make_unique<CountingTerminal>();
    t->pages = answers.at(entries.size());
    entries.push_back("");
    return t;
  }
  std::unique_ptr<HostXmlSession> CreateXmlSession() override { return nullptr; }
  std::unique_ptr<HostSettingsInfo> CreateSettingsInfo() override { return nullptr; }
};

// Fixes the clock so the log's time stamps can be compared as text.
Environment FixedClock() {
  Environment env;
  env.now = [] { return DateTime{{2026, 12, 12}, 10, 0, 0}; };
  return env;
}

TEST(SendEntry, NormalisesMarkUpAndLogsTimeStampThenAnswer) {
  OneTerminalHost host;
  // The first answer is one page of three lines; the second answer is "OK".
  host.answers = {{{"ABC", "AB<CARRIAGE_RETURN/>C", "<SOM/>X<TABSTOP/>Y<PILLOW/>"}}, {{"OK"}}};
  TextBox log("Text1");
  Environment env = FixedClock();
  std::string first = SendEntry(host, env, "*HTI", log);
  // The caller gets the answer with the carriage return mark as CR LF, start of message as ">",
  // the tab stop as kTabStopChar and the pillow as its mark. No line break is expected between the
  // second line and the third, which begins with the start-of-message mark.
  EXPECT_EQ(first, "ABC\r\nAB\r\nC>X" + std::string(1, kTabStopChar) + "Y<PILLOW/>\r\n");
  std::string second = SendEntry(host, env, "FBI", log);
  // The log shows the pillow as the terminal does; the caller gets the answer as it came.
  const std::string firstShown = "ABC\r\nAB\r\nC>X" + std::string(1, kTabStopChar) + "Y@\r\n";
  // Each entry adds CR LF, the stamp and CR LF before its answer; second is what SendEntry
  // returned for the "OK" answer.
  EXPECT_EQ(log.Text(), "\r\n12/12/2026 10:00:00 AM\r\n" + firstShown + "\r\n12/12/2026 10:00:00 AM\r\n" + second);
}

TEST(SendEntry, EmptyAnswerStillLogsTheStamp) {
  OneTerminalHost host;
  host.answers = {{}};
  TextBox log("Text1");
  Environment env = FixedClock();
  // An empty answer is returned as "" but still leaves its stamp in the log.
  EXPECT_EQ(SendEntry(host, env, "ER", log), "");
  EXPECT_EQ(log.Text(), "\r\n12/12/2026 10:00:00 AM\r\n");
}

TEST(ReadResponseLines, WrapsPagesAndNormalises) {
  CountingTerminal t;
  // Two pages, so exactly one GetMore is needed to read everything.
  t.pages = {{"L1<CARRIAGE_RETURN/>", "<SOM/>L2<TABSTOP/>"}, {"P<PILLOW/>Q"}};
  auto lines = ReadResponseLines(t, "*FF");
  // The entry is wrapped in FORMAT tags before it is made.
  EXPECT_EQ(t.made, "<FORMAT>*FF</FORMAT>");
  EXPECT_EQ(t.getMoreCalls, 1);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "L1");
  // Normalising drops the carriage return mark, turns start of message into ">" and the pillow
  // into "@", and keeps the tab stop mark.
  EXPECT_EQ(lines[1], ">L2<TABSTOP/>");
  EXPECT_EQ(lines[2], "P@Q");
}

TEST(ReadResponseLines, NoGetMoreWhenNothingWaits) {
  CountingTerminal t;
  t.pages = {{"ONLY"}};
  ReadResponseLines(t, "*FF");
  EXPECT_EQ(t.getMoreCalls, 0);
}

// Keeps every transcript line so a test can compare the whole list.
class CollectTranscript : public Transcript {
 public:
  std::vector<std::string> lines;
  void Line(const std::string& l) override { lines.push_back(l); }
};

TEST(TapeHost, LenientReuseAndStrictReports) {
  CollectTranscript tr;
  // A strict tape: entries are expected in the order they are listed.
  Tape tape = ParseTape(R"({"strict": true,
      "terminal": [{"entry": "*HTI", "pages": [["A"], ["B"]]}, {"entry": "ER", "pages": [["R1"]]},
                   {"entry": "ER", "pages": [["R2"]]}, {"entry": "QEM/SGN", "pages": [["Q"]]}],
      "xml": [{"contains": "<CurrentPNR/>", "answer": "<X/>"}]})",
                        "t.json");
  TapeHost host(tape, "/tmp/", &tr);
  // Wrapping the tape host adds a "> entry" transcript line for each entry sent.
  RecordingHostFactory rec(host, tr);
  auto t = rec.CreateTerminal();
  EXPECT_EQ(ReadResponseLines(*t, "*HTI"), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(ReadResponseLines(*t, "ER"), std::vector<std::string>{"R1"});
  EXPECT_EQ(ReadResponseLines(*t, "ER"), std::vector<std::string>{"R2"});
  // The extra ER gets the last ER answer again but breaks the strict order, so the transcript
  // notes that QEM/SGN was expected.
  EXPECT_EQ(ReadResponseLines(*t, "ER"), std::vector<std::string>{"R2"});  // the last one answers again
  // An entry with no item left answers a fixed text instead of throwing.
  EXPECT_EQ(ReadResponseLines(*t, "FBF"), std::vector<std::string>{"NO ANSWER ON TAPE"});
  // Finish reports the items never used: the skipped QEM/SGN entry and the XML item.
  host.Finish();
  EXPECT_EQ(tr.lines, (std::vector<std::string>{
                          "> *HTI", "> ER", "> ER", "> ER", "= TAPE expected entry QEM/SGN but got ER", "> FBF",
                          "= TAPE unexpected entry FBF (the tape has no more entries)", "= TAPE unused entry QEM/SGN",
                          "= TAPE unused request containing <CurrentPNR/>"}));
}

TEST(TapeHost, FailItemRaisesAHostError) {
  Tape tape = ParseTape(R"({"terminal": [{"entry": "FBF", "fail": "link down"}],
                            "xml": [{"contains": "Tkt", "fail": "gone"}]})",
                        "t.json");
  TapeHost host(tape, "/tmp/");
  auto t = host.CreateTerminal();
  // A "fail" item raises a RuntimeError instead of answering.
  EXPECT_THROW(ReadResponseLines(*t, "FBF"), RuntimeError);
  EXPECT_THROW(host.CreateXmlSession()->ExecuteXMLQuery("<Tkt/>", ""), RuntimeError);
  // An XML request that no item's "contains" text matches gets a fixed empty element.
  EXPECT_EQ(host.CreateXmlSession()->ExecuteXMLQuery("<Other/>", ""), "<NoAnswerOnTape/>");
}

TEST(TapeHost, BadTapesNameTheProblem) {
  EXPECT_THROW(
      {
        try {
          // Terminal items are counted from 1 in the message, which starts with the tape's file
          // name.
          ParseTape("{\"terminal\": [{\"pages\": []}]}", "x.json");
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "x.json: terminal item 1 has no \"entry\"");
          // Rethrown so EXPECT_THROW also sees the exception type.
          throw;
        }
      },
      std::runtime_error);
  EXPECT_THROW(ParseTape("{not json", "y.json"), std::runtime_error);
}

}  // namespace
}  // namespace kf
