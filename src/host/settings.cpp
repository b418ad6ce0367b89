#include "host/settings.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "common/codepage.h"
#include "common/errors.h"
#include "common/text.h"

namespace kf {

namespace {

// The file's text as single-byte characters: UTF-16 with its byte order mark converted (what
// the code page lacks becomes "?"), a UTF-8 mark dropped. Text with NUL bytes and no UTF-16
// mark is not a settings file: false with the reason.
bool IniText(std::string bytes, std::string& text, std::string& reason) {
  const bool le = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
  const bool be = bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF';
  if (le || be) {
    if (bytes.size() % 2 != 0) {
      reason = "it is UTF-16 with an odd number of bytes";
      return false;
    }
    std::string utf8;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      unsigned u = le ? static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8
                      : static_cast<unsigned char>(bytes[i]) << 8 | static_cast<unsigned char>(bytes[i + 1]);
      if (u == 0) {
        reason = "it holds binary content";
        return false;
      }
      // Surrogate pairs stand for characters beyond any code page: one "?" each.
      if (u >= 0xD800 && u <= 0xDFFF) {
        if (u <= 0xDBFF) utf8 += '?';
        continue;
      }
      if (u < 0x80) {
        utf8 += static_cast<char>(u);
      } else if (u < 0x800) {
        utf8 += static_cast<char>(0xC0 | (u >> 6));
        utf8 += static_cast<char>(0x80 | (u & 0x3F));
      } else {
        utf8 += static_cast<char>(0xE0 | (u >> 12));
        utf8 += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (u & 0x3F));
      }
    }
    text = Utf8ToCp1252(utf8);
    return true;
  }
  if (bytes.find('\0') != std::string::npos) {
    reason = "it holds binary content";
    return false;
  }
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  text = std::move(bytes);
  return true;
}

}  // namespace

std::string ReadIniValue(const std::string& path, const std::string& section, const std::string& key,
                         std::string* unreadable) {
  auto fail = [&path](int e) {
    std::error_code ec;
    const std::string reason = std::filesystem::is_directory(path, ec) ? "it is a folder, not a file"
                               : e != 0                                ? std::strerror(e)
                                                                       : "it cannot be opened";
    throw RuntimeError(err::kFile, "Path/File access error: " + path + ": " + reason);
  };
  {
    // Opening for binary access creates the file when it is missing, as the host library expects.
    errno = 0;
    std::ofstream create(path, std::ios::binary | std::ios::app);
    if (!create) fail(errno);
  }
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) fail(errno);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::string text, reason;
  if (!IniText(bytes.str(), text, reason)) {
    if (unreadable) *unreadable = path + " cannot be read as a settings file: " + reason;
    return {};
  }
  return FindIniValue(text, section, key).value_or("");
}

namespace {

// One line of a settings text: where it starts, where its text ends (before CR LF or LF) and
// where the next line starts.
struct IniLine {
  size_t start, end, next;
};

std::vector<IniLine> IniLines(std::string_view text) {
  std::vector<IniLine> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    const size_t next = nl == std::string_view::npos ? text.size() : nl + 1;
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    if (end > pos && text[end - 1] == '\r') --end;
    lines.push_back({pos, end, next});
    pos = next;
  }
  return lines;
}

// The reader's walk: for each line, whether it is inside the wanted section and not a
// section line, and whether it is the key's line.
struct IniWalk {
  std::string wantedSection, wantedKey;
  bool inSection = false;
  // Returns true when the line is a key line of the section (sets found when it is the key).
  bool Step(std::string_view line, bool& found) {
    found = false;
    const std::string t = LCase(Trim(line));
    if (Contains(t, "[")) inSection = false;
    if (t == wantedSection) inSection = true;
    if (Contains(t, "[") || !inSection) return false;
    found = StartsWith(t, wantedKey);
    return true;
  }
};

IniWalk WalkFor(const std::string& section, const std::string& key) {
  return IniWalk{"[" + LCase(section) + "]", LCase(key) + "=", false};
}

}  // namespace

std::optional<std::string> FindIniValue(std::string_view text, const std::string& section, const std::string& key) {
  IniWalk walk = WalkFor(section, key);
  for (const IniLine& l : IniLines(text)) {
    const std::string_view line = text.substr(l.start, l.end - l.start);
    bool found = false;
    walk.Step(line, found);
    if (found) return Trim(Mid(Trim(line), static_cast<long>(walk.wantedKey.size()) + 1));
  }
  return std::nullopt;
}

std::string SetIniValue(const std::string& text, const std::string& section, const std::string& key,
                        const std::string& value) {
  const std::vector<IniLine> lines = IniLines(text);
  const std::string eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  IniWalk walk = WalkFor(section, key);
  // The key's line, else the last line of the section's first block that is not blank.
  std::optional<size_t> keyLine, lastInBlock, header;
  bool firstBlockOver = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = std::string_view(text).substr(lines[i].start, lines[i].end - lines[i].start);
    const bool wasIn = walk.inSection;
    bool found = false;
    const bool inBlock = walk.Step(line, found);
    if (found) {
      keyLine = i;
      break;
    }
    if (!header && walk.inSection) header = i;
    if (header && wasIn && !walk.inSection) firstBlockOver = true;
    if (inBlock && !firstBlockOver && !Trim(line).empty()) lastInBlock = i;
  }
  if (keyLine) {
    // The key keeps its spelling and the line its indentation; the value is replaced.
    const IniLine& l = lines[*keyLine];
    const std::string line = text.substr(l.start, l.end - l.start);
    const size_t eq = line.find('=');
    return text.substr(0, l.start) + line.substr(0, eq + 1) + value + text.substr(l.end);
  }
  const std::string entry = key + "=" + value + eol;
  if (header) {
    const IniLine& after = lines[lastInBlock.value_or(*header)];
    std::string out = text.substr(0, after.next);
    if (out.back() != '\n') out += eol;  // the last line had no line end (a lone CR is none)
    return out + entry + text.substr(after.next);
  }
  std::string out = text;
  if (!out.empty() && out.back() != '\n') out += eol;
  if (!out.empty() && !Trim(text.substr(lines.back().start, lines.back().end - lines.back().start)).empty()) out += eol;
  return out + "[" + section + "]" + eol + entry;
}

std::string SeparatorCharacter(HostFactory& host, std::string* unreadable) {
  auto info = host.CreateSettingsInfo();
  std::string value =
      ReadIniValue(info->Folder() + "dat32com.ini", "DefaultConnection", "UsesSpecialCharacters", unreadable);
  if (unreadable && !unreadable->empty()) *unreadable += "; the entry separator is |";
  return value == "0" ? "+" : "|";
}

}  // namespace kf
