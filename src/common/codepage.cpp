/*
 * Converts between Windows-1252 and UTF-8. Bytes from 0x80 to 0x9F go through the kHigh table, and
 * every other byte equals its code point. The reverse direction decodes each UTF-8 sequence, keeps
 * code points below 0x80 and from 0xA0 to 0xFF as single bytes, looks everything else up in kHigh,
 * and writes "?" for anything the code page cannot hold.
 */
#include "common/codepage.h"

#include <cstdint>

namespace kf {
namespace {
// Code points of 0x80..0x9F in Windows-1252 (0 = undefined, kept as the C1 control).
constexpr uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes at most three bytes, enough for every code point that kHigh or a single byte can yield.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}
}  // namespace

std::string Cp1252ToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    uint32_t cp = c;
    // An undefined slot is left as its own code point, written as a two-byte UTF-8 control.
    if (c >= 0x80 && c <= 0x9F && kHigh[c - 0x80] != 0) cp = kHigh[c - 0x80];
    AppendUtf8(out, cp);
  }
  return out;
}

std::string Utf8ToCp1252(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = 0;
    size_t n = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
      // For example the bytes C3 A9 give ((0x03) << 6) | 0x29 = 0xE9, written back as the single
      // byte 0xE9.
      cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
      n = 2;
    } else if ((c & 0xF0) == 0xE0 && i + 2 < s.size()) {
      cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
      n = 3;
    } else if ((c & 0xF8) == 0xF0 && i + 3 < s.size()) {
      cp = 0x110000;  // outside the code page
      n = 4;
    } else {
      // A stray continuation byte or a sequence cut off by the end of the text gives "?" and
      // advances one byte only.
      cp = '?';
    }
    i += n;
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    char mapped = '?';
    for (int k = 0; k < 32; ++k)
      if (kHigh[k] == cp && cp != 0) mapped = static_cast<char>(0x80 + k);
    // Code points 0x80 to 0x9F are kept as the same byte, matching how Cp1252ToUtf8 keeps the
    // undefined slots.
    if (cp >= 0x80 && cp <= 0x9F) mapped = static_cast<char>(cp);
    out.push_back(mapped);
  }
  return out;
}

}  // namespace kf
