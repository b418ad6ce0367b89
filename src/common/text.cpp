/*
 * String helpers that count positions from 1: Mid, InStr, InStrRev and WriteAt treat the first
 * character as 1, and the searches return 0 for not found. Counts and starts out of range are
 * clamped rather than treated as errors, so a negative length gives an empty text and a start past
 * the end gives an empty text or 0. Case changes touch only the ASCII letters, and the trims
 * remove only the space character.
 */
#include "common/text.h"

#include <algorithm>
#include <cctype>

namespace kf {

std::string Left(std::string_view s, long n) {
  if (n <= 0) return {};
  // substr clamps n to the length of the text, so Left("ab", 5) is "ab".
  return std::string(s.substr(0, static_cast<size_t>(n)));
}

std::string Right(std::string_view s, long n) {
  if (n <= 0) return {};
  if (static_cast<size_t>(n) >= s.size()) return std::string(s);
  return std::string(s.substr(s.size() - static_cast<size_t>(n)));
}

std::string Mid(std::string_view s, long start) {
  if (start < 1) start = 1;
  if (static_cast<size_t>(start) > s.size()) return {};
  // Mid("abcdef", 3) starts at index 2 and gives "cdef"; a start past the last character gives an
  // empty text.
  return std::string(s.substr(static_cast<size_t>(start - 1)));
}

std::string Mid(std::string_view s, long start, long len) {
  if (len <= 0) return {};
  if (start < 1) start = 1;
  if (static_cast<size_t>(start) > s.size()) return {};
  return std::string(s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(len)));
}

long InStr(std::string_view s, std::string_view find, long start) {
  if (start < 1) start = 1;
  // A start of size + 1 is allowed, so an empty find there returns that position; any start beyond
  // it gives 0.
  if (static_cast<size_t>(start) > s.size() + 1) return 0;
  size_t p = s.find(find, static_cast<size_t>(start - 1));
  return p == std::string_view::npos ? 0 : static_cast<long>(p) + 1;
}

// Both texts are lowered in full, which keeps their lengths unchanged, so the positions returned
// match the original text.
long InStrNoCase(std::string_view s, std::string_view find, long start) { return InStr(LCase(s), LCase(find), start); }

long InStrRev(std::string_view s, std::string_view find, long start) {
  if (s.empty()) return 0;
  // A negative start searches the whole text. A positive start limits the match to begin at or
  // before that position, counting from 1.
  size_t from = start < 0 ? std::string_view::npos : static_cast<size_t>(start - 1);
  size_t p = s.rfind(find, from);
  return p == std::string_view::npos ? 0 : static_cast<long>(p) + 1;
}

bool Contains(std::string_view s, std::string_view find) { return s.find(find) != std::string_view::npos; }
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string LTrim(std::string_view s) {
  // Only the space character is trimmed; tabs and line ends stay.
  size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}
std::string RTrim(std::string_view s) {
  size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}
std::string Trim(std::string_view s) { return RTrim(LTrim(s)); }

std::string UCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}
std::string LCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

std::string Space(long n) { return n > 0 ? std::string(static_cast<size_t>(n), ' ') : std::string(); }
std::string PadRight(std::string_view s, long n) {
  std::string r(s);
  // PadRight never cuts, so a text longer than n comes back whole.
  if (static_cast<long>(r.size()) < n) r.append(static_cast<size_t>(n) - r.size(), ' ');
  return r;
}
std::string PadLeft(std::string_view s, long n) {
  if (static_cast<long>(s.size()) >= n) return std::string(s);
  return Space(n - static_cast<long>(s.size())) + std::string(s);
}

std::string ReplaceAll(std::string_view s, std::string_view find, std::string_view with) {
  if (find.empty()) return std::string(s);
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    // Matches are replaced left to right without overlap, and the inserted text is not searched
    // again: ReplaceAll("aaa", "aa", "b") gives "ba".
    if (s.compare(i, find.size(), find) == 0) {
      out.append(with);
      i += find.size();
    } else {
      out.push_back(s[i]);
      ++i;
    }
  }
  return out;
}

std::vector<std::string> Split(std::string_view s, std::string_view sep) {
  std::vector<std::string> parts;
  // An empty separator cannot split anything, so the whole text becomes one part.
  if (sep.empty()) {
    parts.emplace_back(s);
    return parts;
  }
  size_t start = 0;
  for (;;) {
    size_t p = s.find(sep, start);
    if (p == std::string_view::npos) {
      // A trailing separator yields a final empty part, and an empty text yields one empty part:
      // Split("a,", ",") is {"a", ""}.
      parts.emplace_back(s.substr(start));
      break;
    }
    parts.emplace_back(s.substr(start, p - start));
    start = p + sep.size();
  }
  return parts;
}

std::vector<std::string> SplitLines(std::string_view s) {
  std::vector<std::string> lines;
  std::string cur;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      // A \r\n pair ends one line, while a lone \r or a lone \n each end one, so "a\r\n\nb" gives
      // "a", "" and "b".
      if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      cur.push_back(c);
    }
  }
  // The text after the last break is always added, so a text that ends in a break gives a last
  // empty line.
  lines.push_back(cur);
  return lines;
}

std::string Join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string r;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) r.append(sep);
    r.append(parts[i]);
  }
  return r;
}

std::string WriteAt(std::string_view s, long pos, std::string_view text) {
  if (pos < 1) pos = 1;
  // Overwrites from pos without inserting: WriteAt("abcdef", 3, "XY") gives "abXYef". A pos past
  // the end appends the text with no padding.
  return Left(s, pos - 1) + std::string(text) + Mid(s, pos + static_cast<long>(text.size()));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// An empty text does not count as all digits.
bool AllDigits(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; }
bool IsUpperAZ(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace kf
