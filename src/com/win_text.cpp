/*
 * Converts between UTF-8 and UTF-16 through the Windows code-page functions, each called twice:
 * once for the length and once to fill the buffer. HresultText renders an HRESULT as its
 * hexadecimal code followed by the system's message. When the system has no message, it uses a
 * small built-in table, and when that has none too, the code stands alone.
 */
#include "com/win_text.h"

#include <cstdio>

namespace kf::com {

std::wstring Utf8ToWide(const std::string& s) {
  // Empty input returns early, so the conversion calls never get a zero length.
  if (s.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string WideToUtf8(const wchar_t* s, size_t len) {
  if (!s || len == 0) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, s, static_cast<int>(len), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s, static_cast<int>(len), out.data(), n, nullptr, nullptr);
  return out;
}

namespace {
// Texts for the codes late binding meets most, where the system has none (as under Wine).
const char* KnownText(HRESULT hr) {
  // The cast lets the cases be written as unsigned codes; an unlisted code gives "" and
  // HresultText then prints the code alone.
  switch (static_cast<unsigned long>(hr)) {
    case 0x80020003UL:
      return "Member not found";
    case 0x80020004UL:
      return "Parameter not found";
    case 0x80020005UL:
      return "Type mismatch";
    case 0x80020006UL:
      return "Unknown name";
    case 0x80020007UL:
      return "No named arguments";
    case 0x80020009UL:
      return "Exception occurred";
    case 0x8002000BUL:
      return "Invalid index";
    case 0x8002000EUL:
      return "Invalid number of parameters";
    case 0x80040152UL:
      return "Could not find the key in the registry";
    case 0x80040154UL:
      return "Class not registered";
    case 0x800401F3UL:
      return "Invalid class string";
    case 0x80004005UL:
      return "Unspecified error";
    case 0x8000FFFFUL:
      return "Catastrophic failure";
    case 0x80070005UL:
      return "Access is denied";
    case 0x800706BAUL:
      return "The RPC server is unavailable";
    case 0x80010108UL:
      return "The object invoked has disconnected from its clients";
    default:
      return "";
  }
}
}  // namespace

std::string HresultText(HRESULT hr) {
  char code[16];
  // The code is written as eight upper-case hexadecimal digits, so a 32-bit value always fits the
  // buffer.
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(hr));
  wchar_t* buf = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::string text = n && buf ? WideToUtf8(buf, n) : std::string();
  if (buf) LocalFree(buf);
  // Trailing newline, space and period are trimmed, so a system text "Access is denied.\r\n"
  // becomes "Access is denied".
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  if (text.empty()) text = KnownText(hr);
  return text.empty() ? std::string(code) : std::string(code) + " (" + text + ")";
}

}  // namespace kf::com
