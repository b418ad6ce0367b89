/*
 * Checks, reads and writes the agency settings file. Each setting has a problem function that
 * returns a one-line message naming the setting, or "" when the value can go into a host entry.
 * ReadAgencySettingsText runs these functions over the values it finds and keeps the default for
 * any refused one. AgencySettingsText and WriteAgencySettings go the other way: they set each key
 * in the old text, so whatever else the file holds stays.
 */
#include "forms/agency_settings.h"

#include <filesystem>

#include "common/errors.h"
#include "common/files.h"
#include "common/text.h"
#include "host/settings.h"

namespace kf {

namespace {

constexpr size_t kMaxReceivedFrom = 40;
constexpr size_t kMaxQueueEntry = 40;

const char* const kReceivedFromKey = "ReceivedFrom";
const char* const kQueueEntryKey = "QueueEntry";
const char* const kCurrencyKey = "Currency";

// Accepts lower case directly, which only the received-from check relies on; the other checks
// upper-case the value first.
bool IsLetterOrDigit(char c) { return IsDigit(c) || IsUpperAZ(c) || (c >= 'a' && c <= 'z'); }

// "Name: "value" is refused: reason." (the value left out when it holds a line break).
std::string Refused(const std::string& name, const std::string& value, const std::string& reason) {
  // A value with a line break is not quoted, so the message stays on one line.
  const bool lineBreak = value.find_first_of("\r\n") != std::string::npos;
  return name + ": " + (lineBreak ? std::string("the value") : "\"" + value + "\"") + " is refused: " + reason + ".";
}

// Why a character of the value cannot go into an entry; "" when every one can.
std::string CharacterProblem(const std::string& value, const std::string& extra, const std::string& allowedWords) {
  // The first character that is not allowed decides the message; separators and line breaks get
  // their own reason, since they would split or end the entry.
  for (char c : value) {
    if (IsLetterOrDigit(c) || extra.find(c) != std::string::npos) continue;
    if (c == '+' || c == '|') return std::string("it holds \"") + c + "\", which separates the items of an entry";
    if (c == '\r' || c == '\n') return "it holds a line break, which would end the entry";
    return std::string("it holds \"") + c + "\"; " + allowedWords;
  }
  return {};
}

}  // namespace

std::string ReceivedFromProblem(const std::string& value, const std::string& name) {
  // Emptiness is tested on the trimmed value, but characters on the whole value; blanks pass both
  // tests, and take() stores the trimmed text.
  if (Trim(value).empty()) return name + ": it is empty; the exchange ends each transaction in this name.";
  std::string why = CharacterProblem(value, " .-/'", "only letters, digits, blanks and . - / ' are taken");
  if (why.empty() && value.size() > kMaxReceivedFrom)
    why = "it is longer than " + std::to_string(kMaxReceivedFrom) + " characters";
  return why.empty() ? std::string() : Refused(name, value, why);
}

std::string QueueEntryProblem(const std::string& value, const std::string& name) {
  // Upper-cased first, so "qem/sgn" passes as QEM/SGN.
  const std::string v = UCase(value);
  if (Trim(v).empty()) return name + ": it is empty; the exchange queues the booking with this entry.";
  std::string why = CharacterProblem(v, "/*.-", "only letters, digits and / * . - are taken");
  // Needs at least five characters, "QE", a letter, then "/": "QEM/" alone (four characters) is
  // refused, while "QEM/SGN" passes.
  if (why.empty() && !(v.size() > 4 && StartsWith(v, "QE") && IsUpperAZ(v[2]) && v[3] == '/'))
    why = "a queue entry begins with QE, a letter and \"/\" (for example QEM/SGN)";
  if (why.empty() && v.size() > kMaxQueueEntry)
    why = "it is longer than " + std::to_string(kMaxQueueEntry) + " characters";
  return why.empty() ? std::string() : Refused(name, value, why);
}

std::string CurrencyProblem(const std::string& value, const std::string& name) {
  const std::string v = UCase(value);
  if (Trim(v).empty()) return name + ": it is empty; the exchange mask and the net fare need a currency.";
  // Digits pass the character check and are caught by the three-letter test: "US1" is refused
  // there, and "usd" is taken as USD.
  std::string why = CharacterProblem(v, "", "a currency is three letters (for example USD)");
  if (why.empty() && !(v.size() == 3 && IsUpperAZ(v[0]) && IsUpperAZ(v[1]) && IsUpperAZ(v[2])))
    why = "a currency is three letters (for example USD)";
  return why.empty() ? std::string() : Refused(name, value, why);
}

bool ReadSwitch(const std::string& text, bool& on) {
  // " ON " reads as on; for any text that is not one of the eight words, on is left untouched, so
  // the caller's default stays.
  const std::string t = LCase(Trim(text));
  if (t == "1" || t == "on" || t == "yes" || t == "true") {
    on = true;
    return true;
  }
  if (t == "0" || t == "off" || t == "no" || t == "false") {
    on = false;
    return true;
  }
  return false;
}

AgencySettingsRead ReadAgencySettingsText(const std::string& text) {
  AgencySettingsRead r;
  AgencySettings& s = r.settings;
  // A refused value is named with its place in the file, and its default stays.
  using Problem = std::string (*)(const std::string&, const std::string&);
  // Leaves into unchanged when the key is absent or refused; the message names "[agency] Key" so
  // it points into the file.
  auto take = [&](const char* key, Problem problem, std::string& into, bool upper) {
    std::optional<std::string> v = FindIniValue(text, kAgencySection, key);
    if (!v) return;
    const std::string why = problem(*v, std::string("[") + kAgencySection + "] " + key);
    if (!why.empty()) {
      r.problems.push_back(why);
      return;
    }
    into = upper ? UCase(Trim(*v)) : Trim(*v);
  };
  take(kReceivedFromKey, ReceivedFromProblem, s.receivedFrom, false);
  take(kQueueEntryKey, QueueEntryProblem, s.queueEntry, true);
  take(kCurrencyKey, CurrencyProblem, s.currency, true);
  for (const farecheck::CheckInfo& c : farecheck::Checks()) {
    std::optional<std::string> v = FindIniValue(text, kChecksSection, c.key);
    if (!v) continue;
    if (!ReadSwitch(*v, s.checks[c.check]))
      r.problems.push_back(std::string("[") + kChecksSection + "] " + c.key + ": \"" + *v +
                           "\" is refused: write 1 (on) or 0 (off).");
  }
  return r;
}

AgencySettingsRead ReadAgencySettings(const std::string& path) {
  std::error_code ec;
  // With an error code, exists does not throw; a path it cannot test counts as missing and gives
  // the defaults with no problem.
  if (!std::filesystem::exists(path, ec)) return {};
  std::string text, reason;
  if (!TryReadFileText(path, text, reason)) {
    AgencySettingsRead r;
    r.problems.push_back(FileErrorText("read", path, reason));
    return r;
  }
  return ReadAgencySettingsText(text);
}

std::string AgencySettingsText(const std::string& oldText, const AgencySettings& s) {
  // Each SetIniValue call works on the previous result; the checks are written as 1 or 0, which
  // ReadSwitch reads back.
  std::string text = SetIniValue(oldText, kAgencySection, kReceivedFromKey, s.receivedFrom);
  text = SetIniValue(text, kAgencySection, kQueueEntryKey, s.queueEntry);
  text = SetIniValue(text, kAgencySection, kCurrencyKey, s.currency);
  for (const farecheck::CheckInfo& c : farecheck::Checks())
    text = SetIniValue(text, kChecksSection, c.key, s.checks[c.check] ? "1" : "0");
  return text;
}

void WriteAgencySettings(const std::string& path, const AgencySettings& s) {
  std::string old;
  std::error_code ec;
  // An existing file is read first, so its other sections and comments survive the rewrite.
  if (std::filesystem::exists(path, ec)) {
    // What cannot be read cannot be kept: the file is left alone.
    std::string reason;
    // Throwing here keeps an unreadable file from being replaced by one that holds only these
    // settings.
    if (!TryReadFileText(path, old, reason)) throw RuntimeError(err::kFile, FileErrorText("read", path, reason));
  }
  WriteFileAtomic(path, AgencySettingsText(old, s));
}

}  // namespace kf
