/*
 * Replays a recorded tape of host answers in place of a live host. ParseTape reads terminal items,
 * keyed by the exact entry with pages of lines, and XML items, keyed by a text the request must
 * contain with an answer. TapeHost hands out terminal and XML sessions that ask it for the
 * matching item through TakeTerminal or TakeXml, and an item with a "fail" key raises host error
 * 440 instead of answering. In strict mode the host also reports calls that break the tape's
 * order, and Finish reports items whose used flag is still unset.
 */
#include "training/tape_host.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "common/codepage.h"
#include "common/errors.h"
#include "common/files.h"
#include "common/text.h"
#include "host/paged_terminal.h"
#include "training/tape_take.h"

namespace kf {

using nlohmann::json;

namespace {
// An absent key gives an empty text, so optional fields such as "fail" and "answer" default to
// empty; a present value that is not a text throws, naming the item.
std::string Str(const json& j, const char* key, const std::string& where) {
  if (!j.contains(key)) return {};
  if (!j[key].is_string()) throw std::runtime_error(where + ": \"" + key + "\" must be a text");
  return j[key].get<std::string>();
}

// Every tape failure reaches the program as RuntimeError 440 from "kelmfare.HostObject", its text
// converted to Windows-1252.
[[noreturn]] void HostFailure(const std::string& text) {
  throw RuntimeError(440, Utf8ToCp1252(text), "kelmfare.HostObject");
}

class TapeTerminal : public PagedTerminal {
 public:
  explicit TapeTerminal(TapeHost& host) : host_(host) {}

 protected:
  AnswerPages Answer(const std::string& entry) override {
    const TapeItem* item = host_.TakeTerminal(entry);
    // With no matching item the entry is still answered, with one page holding one line, so the
    // run goes on.
    if (!item) return {{"NO ANSWER ON TAPE"}};
    // The fails flag decides, not the text: an empty "fail" still fails, with the generic message.
    if (item->fails) HostFailure(item->fail.empty() ? "host object failure" : item->fail);
    return item->pages;
  }

 private:
  TapeHost& host_;
};

class TapeXml : public HostXmlSession {
 public:
  explicit TapeXml(TapeHost& host) : host_(host) {}
  std::string ExecuteXMLQuery(const std::string& request, const std::string&) override {
    const TapeItem* item = host_.TakeXml(request);
    // As on the terminal, a missing item yields a placeholder answer rather than an error.
    if (!item) return "<NoAnswerOnTape/>";
    if (item->fails) HostFailure(item->fail.empty() ? "host object failure" : item->fail);
    return item->answer;
  }

 private:
  TapeHost& host_;
};
}  // namespace

Tape ParseTape(const std::string& text, const std::string& name) {
  json j;
  try {
    j = json::parse(text);
  } catch (const json::parse_error& e) {
    throw std::runtime_error(name + ": not a valid tape (JSON): " + e.what());
  }
  if (!j.is_object()) throw std::runtime_error(name + ": a tape is a JSON object");
  Tape tape;
  if (j.contains("strict")) {
    if (!j["strict"].is_boolean()) throw std::runtime_error(name + ": \"strict\" must be true or false");
    tape.strict = j["strict"].get<bool>();
  }
  if (j.contains("terminal")) {
    if (!j["terminal"].is_array()) throw std::runtime_error(name + ": \"terminal\" must be a list");
    int n = 0;
    for (const json& it : j["terminal"]) {
      std::string where = name + ": terminal item " + std::to_string(++n);
      if (!it.is_object()) throw std::runtime_error(where + " must be an object");
      TapeItem item;
      if (!it.contains("entry")) throw std::runtime_error(where + " has no \"entry\"");
      // Converted so that TakeTerminal compares Windows-1252 texts with the entry it is given.
      item.key = Utf8ToCp1252(Str(it, "entry", where));
      item.fail = Str(it, "fail", where);
      // Records whether the key is present, so {"fail": ""} fails with the generic message while
      // an item without "fail" never fails.
      item.fails = it.contains("fail");
      // Without "pages" the item answers with no pages at all.
      if (it.contains("pages")) {
        if (!it["pages"].is_array()) throw std::runtime_error(where + ": \"pages\" must be a list of pages");
        for (const json& page : it["pages"]) {
          if (!page.is_array()) throw std::runtime_error(where + ": each page must be a list of lines");
          std::vector<std::string> lines;
          for (const json& line : page) {
            if (!line.is_string()) throw std::runtime_error(where + ": each line must be a text");
            lines.push_back(Utf8ToCp1252(line.get<std::string>()));
          }
          item.pages.push_back(std::move(lines));
        }
      }
      tape.terminal.push_back(std::move(item));
    }
  }
  if (j.contains("xml")) {
    if (!j["xml"].is_array()) throw std::runtime_error(name + ": \"xml\" must be a list");
    int n = 0;
    for (const json& it : j["xml"]) {
      std::string where = name + ": xml item " + std::to_string(++n);
      if (!it.is_object()) throw std::runtime_error(where + " must be an object");
      TapeItem item;
      if (!it.contains("contains")) throw std::runtime_error(where + " has no \"contains\"");
      item.key = Utf8ToCp1252(Str(it, "contains", where));
      // The XML answer stays in UTF-8 as written; only the key is converted.
      item.answer = Str(it, "answer", where);
      item.fail = Str(it, "fail", where);
      item.fails = it.contains("fail");
      tape.xml.push_back(std::move(item));
    }
  }
  return tape;
}

Tape LoadTape(const std::string& path) {
  std::string text, reason;
  if (!TryReadFileText(path, text, reason)) throw std::runtime_error(path + ": cannot read the tape file: " + reason);
  return ParseTape(text, path);
}

TapeHost::TapeHost(Tape tape, std::string settingsFolder, Transcript* transcript)
    : tape_(std::move(tape)), settingsFolder_(std::move(settingsFolder)), transcript_(transcript) {}

std::unique_ptr<HostTerminal> TapeHost::CreateTerminal() { return std::make_unique<TapeTerminal>(*this); }
std::unique_ptr<HostXmlSession> TapeHost::CreateXmlSession() { return std::make_unique<TapeXml>(*this); }
std::unique_ptr<HostSettingsInfo> TapeHost::CreateSettingsInfo() {
  return std::make_unique<FixedSettingsInfo>(settingsFolder_);
}

void TapeHost::Report(const std::string& text) {
  if (transcript_) transcript_->Line("= TAPE " + Cp1252ToUtf8(EscapeLineBreaks(text)));
}

const TapeItem* TapeHost::TakeTerminal(const std::string& entry) {
  if (tape_.strict) {
    // The position advances on every call, matched or not, so the entry at that position is
    // compared; with a tape of A, B, C and entries A, C, the C is reported against B and the next
    // entry is compared with C.
    if (nextTerminal_ >= tape_.terminal.size())
      Report("unexpected entry " + entry + " (the tape has no more entries)");
    else if (tape_.terminal[nextTerminal_].key != entry)
      Report("expected entry " + tape_.terminal[nextTerminal_].key + " but got " + entry);
    ++nextTerminal_;
  }
  // Whether strict or not, the answer is found by key among the items rather than by position, so
  // a strict mismatch is only reported and the matching item is still returned.
  return TakeTapeItem(tape_.terminal, [&](const TapeItem& it) { return it.key == entry; });
}

const TapeItem* TapeHost::TakeXml(const std::string& request) {
  if (tape_.strict) {
    if (nextXml_ >= tape_.xml.size())
      Report("unexpected request " + request + " (the tape has no more requests)");
    else if (!Contains(request, tape_.xml[nextXml_].key))
      Report("expected request containing " + tape_.xml[nextXml_].key + " but got " + request);
    ++nextXml_;
  }
  return TakeTapeItem(tape_.xml, [&](const TapeItem& it) { return Contains(request, it.key); });
}

void TapeHost::Finish() {
  // Unused items are reported only for strict tapes.
  if (!tape_.strict) return;
  for (const TapeItem& it : tape_.terminal)
    if (!it.used) Report("unused entry " + it.key);
  for (const TapeItem& it : tape_.xml)
    if (!it.used) Report("unused request containing " + it.key);
}

}  // namespace kf
