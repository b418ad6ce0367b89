#include "host/entry.h"

#include <cctype>

#include "common/errors.h"
#include "common/text.h"
#include "host/host_errors.h"

namespace kf {

std::string ReplaceText(const std::string& source, const std::string& find, const std::string& with) {
  return ReplaceAll(source, find, with);
}

void MakeEntryPaged(HostTerminal& terminal, const std::string& entry) {
  try {
    terminal.MakeEntry("<FORMAT>" + entry + "</FORMAT>");
    for (int pages = 1; terminal.more() > 0; ++pages) {
      // A host that always has one more page would hold the window for ever.
      if (pages >= kMaxAnswerPages)
        throw RuntimeError(err::kAutomation, "The host gave more than " + std::to_string(kMaxAnswerPages) +
                                                 " pages of answer; the answer was not read to its end");
      terminal.GetMore(1, 0);
    }
  } catch (const RuntimeError& e) {
    // The host object's failure, with the entry it failed on (a lost answer names it already).
    if (e.number() == err::kOutcomeUnknown) throw;
    throw RuntimeError(e.number(), e.description() + " (entry " + entry + ")", e.source());
  }
}

std::vector<std::string> RawResponseLines(HostTerminal& terminal) {
  std::vector<std::string> lines;
  int n = terminal.NumResponseLines();
  for (int i = 0; i < n; ++i) lines.push_back(terminal.ResponseLine(i));
  return lines;
}

namespace {

constexpr std::string_view kCarriageReturnMark = "<CARRIAGE_RETURN/>";
constexpr std::string_view kSomMark = "<SOM/>";
constexpr std::string_view kPillowMark = "<PILLOW/>";
constexpr std::string_view kTabStopMark = "<TABSTOP/>";
const std::string kTabStopText(1, kTabStopChar);

// The marks replaced one kind after the other over the whole line: a replacement may join
// the text around it into a new mark, which the later kinds then replace.
std::string ReplaceMarksInTurn(std::string_view line, const MarkUp& how) {
  std::string s(line);
  if (how.carriageReturn) s = ReplaceAll(s, kCarriageReturnMark, *how.carriageReturn);
  if (how.som) s = ReplaceAll(s, kSomMark, *how.som);
  if (how.pillow) s = ReplaceAll(s, kPillowMark, *how.pillow);
  if (how.tabStop) s = ReplaceAll(s, kTabStopMark, *how.tabStop);
  return s;
}

}  // namespace

std::string ReplaceMarks(std::string_view line, const MarkUp& how) {
  size_t lt = line.find('<');
  if (lt == std::string_view::npos) return std::string(line);
  std::string out;
  out.reserve(line.size() + 2);
  size_t from = 0;
  bool left = false;  // a "<" that began no replaced mark stayed in the text
  while (lt != std::string_view::npos) {
    out.append(line.substr(from, lt - from));
    const std::string_view rest = line.substr(lt);
    std::string_view mark;
    const std::optional<std::string_view>* with = nullptr;
    for (auto [m, w] : {std::pair{kCarriageReturnMark, &how.carriageReturn}, std::pair{kSomMark, &how.som},
                        std::pair{kPillowMark, &how.pillow}, std::pair{kTabStopMark, &how.tabStop}})
      if (*w && rest.starts_with(m)) {
        mark = m;
        with = w;
        break;
      }
    if (with) {
      out.append(**with);
      from = lt + mark.size();
    } else {
      out.push_back('<');
      left = true;
      from = lt + 1;
    }
    lt = line.find('<', from);
  }
  out.append(line.substr(from));
  // Only a "<" left standing can start a mark made by joining text: then the kinds are
  // replaced in turn, as the result is defined.
  return left ? ReplaceMarksInTurn(line, how) : out;
}

std::string NormaliseLine(const std::string& line) {
  static const MarkUp normal = MarkUp().CarriageReturn("").Som(">").Pillow("@");
  return ReplaceMarks(line, normal);
}

std::string SendEntryText(HostFactory& host, const std::string& entry) {
  auto terminal = host.CreateTerminal();
  MakeEntryPaged(*terminal, entry);
  std::string result;
  static const MarkUp joined = MarkUp().CarriageReturn(CRLF).Som(">").TabStop(kTabStopText);
  for (const std::string& raw : RawResponseLines(*terminal)) {
    // A line that carries its own carriage return mark ends there; any other gets CR LF.
    const bool ownEnd = raw.find(kCarriageReturnMark) != std::string::npos;
    result += ReplaceMarks(raw, joined);
    if (!ownEnd) result += CRLF;
  }
  return result;
}

std::vector<std::string> ReadResponseLines(HostTerminal& terminal, const std::string& entry) {
  MakeEntryPaged(terminal, entry);
  std::vector<std::string> lines = RawResponseLines(terminal);
  for (std::string& l : lines) l = NormaliseLine(l);
  return lines;
}

namespace {

// The lines of an answer a person reads: mark-up normalised, trimmed, without empty lines and
// lone prompts.
std::vector<std::string> ReadableLines(const std::string& answer) {
  std::vector<std::string> lines;
  for (const std::string& raw : SplitLines(answer)) {
    std::string line = Trim(NormaliseLine(raw));
    if (!line.empty() && line != ">") lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

std::string AnswerForMessage(const std::string& answer) {
  std::string out;
  for (const std::string& line : ReadableLines(answer)) out += (out.empty() ? "" : " / ") + line;
  if (out.empty()) return "no answer";
  return out.size() > 200 ? out.substr(0, 200) + "..." : out;
}

bool AnswerRefused(const std::string& answer) {
  const std::vector<std::string> lines = ReadableLines(answer);
  if (lines.empty()) return true;
  // Text a person can read has words: an answer without two letters in a row is noise.
  bool words = false;
  for (const std::string& line : lines)
    for (size_t i = 1; i < line.size() && !words; ++i)
      words =
          std::isalpha(static_cast<unsigned char>(line[i - 1])) && std::isalpha(static_cast<unsigned char>(line[i]));
  if (!words) return true;
  // The host says what went wrong on its first line; later lines are the display itself.
  return HasHostErrorWord(lines.front());
}

}  // namespace kf
