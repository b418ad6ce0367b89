// Text helpers with 1-based character positions, as the host's screens are read.
// Strings hold single-byte Windows-1252 text: one character per position.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kf {

// Left(s, n): the first n characters (all of s when shorter; "" when n <= 0).
std::string Left(std::string_view s, long n);
// Right(s, n): the last n characters.
std::string Right(std::string_view s, long n);
// Mid(s, start): from 1-based position start to the end; Mid(s, start, len): at most len chars.
// A start past the end gives "", a start below 1 is treated as 1.
std::string Mid(std::string_view s, long start);
std::string Mid(std::string_view s, long start, long len);
// InStr: 1-based position of find in s at or after start, 0 when absent.
// An empty find returns start (when start <= len + 1).
long InStr(std::string_view s, std::string_view find, long start = 1);
long InStrNoCase(std::string_view s, std::string_view find, long start = 1);
// InStrRev: 1-based position of the last occurrence of find that starts at or before start
// (start -1 means the end), 0 when absent.
long InStrRev(std::string_view s, std::string_view find, long start = -1);
bool Contains(std::string_view s, std::string_view find);
bool StartsWith(std::string_view s, std::string_view prefix);
bool EndsWith(std::string_view s, std::string_view suffix);

// Trim removes leading and trailing blanks (space characters only, as the host pads).
std::string Trim(std::string_view s);
std::string LTrim(std::string_view s);
std::string RTrim(std::string_view s);
std::string UCase(std::string_view s);
std::string LCase(std::string_view s);
std::string Space(long n);
// Pads with blanks on the right to n characters (longer text is kept).
std::string PadRight(std::string_view s, long n);
// Right-aligns in n characters (longer text is kept), as the "@@@@@" format does.
std::string PadLeft(std::string_view s, long n);
// Replaces every occurrence, left to right, without overlap.
std::string ReplaceAll(std::string_view s, std::string_view find, std::string_view with);
// Splits on a separator; an empty text gives one empty element.
std::vector<std::string> Split(std::string_view s, std::string_view sep);
// Splits a multi-line text on CR LF, CR or LF.
std::vector<std::string> SplitLines(std::string_view s);
std::string Join(const std::vector<std::string>& parts, std::string_view sep);
// Overwrites text at a 1-based position; beyond the end the tail is empty.
std::string WriteAt(std::string_view s, long pos, std::string_view text);
bool IsDigit(char c);
// Digits only, at least one.
bool AllDigits(std::string_view s);
bool IsUpperAZ(char c);

inline const std::string CRLF = "\r\n";
inline const std::string CR = "\r";
// The tab-stop mark of the host's masks: Windows-1252 code 183, the middle dot.
inline const char kTabStopChar = static_cast<char>(183);

}  // namespace kf
