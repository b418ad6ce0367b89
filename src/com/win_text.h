// Text conversions at the Windows edge: the protocol's UTF-8 and COM's UTF-16 strings, and
// readable HRESULTs.
#pragma once
#include <windows.h>

#include <string>

namespace kf::com {

std::wstring Utf8ToWide(const std::string& s);
std::string WideToUtf8(const wchar_t* s, size_t n);
inline std::string WideToUtf8(const std::wstring& s) { return WideToUtf8(s.data(), s.size()); }

// "0x80040154 (Class not registered)": the code and the system's text for it.
std::string HresultText(HRESULT hr);

}  // namespace kf::com
