/*
 * Holds the host protocol's stateless helpers, shared by the remote client and the server. The
 * server uses the token-file parser, BearerCaller and ConstantTimeEquals to turn an Authorization
 * header into a caller name. The client reads its single token and parses its URL. Most helpers
 * report trouble by returning false or an empty optional and filling an error string. BodyObject
 * and TextField instead throw a Refusal, whose ErrorKind gives the HTTP status and ErrorBody the
 * reply text.
 */
#include "net/protocol.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/text.h"

namespace kf::net {

namespace {
// Strips spaces, tabs, CR and LF from both ends, so " ab\r" gives "ab"; an empty or all-blank
// string gives "".
std::string TrimBlanks(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

}  // namespace

std::string ErrorBody(const ErrorKind& kind, const std::string& text) {
  nlohmann::json j = {{"error", {{"code", kind.code}, {"text", text}}}};
  // The replace handler turns invalid UTF-8 in the text into replacement characters instead of
  // letting dump throw.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

ErrorKind ErrorForStatus(int status) {
  // Kinds outside this list, such as 431, 408 or 503, are not matched: 431 and 408 fall to
  // bad_request, and 503 or any other non-4xx status gives internal.
  for (const ErrorKind& k : {kUnauthorized, kForbidden, kNotFound, kTooLarge, kBadRequest, kHostError, kBusy})
    if (k.status == status) return k;
  if (status >= 400 && status < 500) return kBadRequest;
  return kInternal;
}

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  // Every byte of the longer text is looked at, whatever differs first.
  size_t n = std::max(a.size(), b.size());
  // A length mismatch is flagged up front, because the zero padding below would otherwise make
  // "ab" equal "ab\0".
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= static_cast<unsigned char>(x ^ y);
  }
  return diff == 0;
}

bool IsRequestId(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
      return false;
  return true;
}

bool IsSafeName(std::string_view name) {
  // A leading dot is refused, so "." and ".." never pass; dots elsewhere, as in "v1.2", are
  // allowed.
  if (name.empty() || name.size() > 64 || name[0] == '.') return false;
  for (char c : name) {
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

std::optional<RemoteUrl> ParseRemoteUrl(const std::string& url, std::string& error) {
  RemoteUrl r;
  std::string rest;
  if (url.rfind("http://", 0) == 0) {
    rest = url.substr(7);
  } else if (url.rfind("https://", 0) == 0) {
    rest = url.substr(8);
    r.tls = true;
  } else {
    error = "the remote host needs an http:// or https:// URL, not \"" + url + "\"";
    return std::nullopt;
  }
  size_t slash = rest.find('/');
  // With no slash, substr takes all of the rest as the authority and the path stays empty.
  std::string authority = rest.substr(0, slash);
  std::string path = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
  // An '@' is refused so no user part can precede the host.
  if (authority.empty() || authority.find('@') != std::string::npos) {
    error = "the remote host URL has no usable server part: \"" + url + "\"";
    return std::nullopt;
  }
  // The port, when given, must be a number (an IPv6 address stands in brackets).
  size_t colon = authority.rfind(':');
  size_t bracket = authority.rfind(']');
  // A colon after the last ']' is a port, so "[::1]:8470" checks "8470", while "[::1]" alone has
  // no port; stoi runs only after the digit and length checks pass, so it sees at most five
  // digits.
  if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
    std::string port = authority.substr(colon + 1);
    if (!AllDigits(port) || port.size() > 5 || std::stoi(port) == 0 || std::stoi(port) > 65535) {
      error = "the remote host URL has no usable port: \"" + url + "\"";
      return std::nullopt;
    }
  }
  while (!path.empty() && path.back() == '/') path.pop_back();
  if (path.find_first_of("?#") != std::string::npos) {
    error = "the remote host URL names a scenario by its path only: \"" + url + "\"";
    return std::nullopt;
  }
  size_t last = path.rfind('/');
  r.scenario = last == std::string::npos ? path : path.substr(last + 1);
  if (r.scenario.empty()) r.scenario = kDefaultScenario;
  if (!IsSafeName(r.scenario)) {
    error = "the remote host URL names no usable scenario: \"" + url + "\"";
    return std::nullopt;
  }
  // The server is rebuilt from scheme and authority only; the path never reaches the HTTP client.
  r.server = (r.tls ? "https://" : "http://") + authority;
  return r;
}

std::optional<std::string> ReadClientToken(const std::string& path, std::string& error) {
  std::error_code ec;
  // A folder is refused by name first; the error texts name the path, never the token.
  if (std::filesystem::is_directory(path, ec)) {
    error = "cannot read the token file " + path + ": it is a folder, not a file";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the token file " + path;
    return std::nullopt;
  }
  // Only the first non-blank line counts; any later lines are ignored.
  for (std::string line; std::getline(in, line);) {
    std::string t = TrimBlanks(line);
    if (!t.empty()) return t;
  }
  error = "the token file " + path + " holds no token";
  return std::nullopt;
}

std::optional<std::vector<TokenEntry>> ParseTokenFile(const std::string& text, const std::string& fileName,
                                                      std::string& error) {
  std::vector<TokenEntry> out;
  std::istringstream in(text);
  int lineNo = 0;
  // Blank and '#' lines still advance lineNo, so error messages point at the true line.
  for (std::string line; std::getline(in, line);) {
    ++lineNo;
    std::string t = TrimBlanks(line);
    if (t.empty() || t[0] == '#') continue;
    size_t colon = t.find(':');
    std::string where = fileName + ":" + std::to_string(lineNo) + ": ";
    if (colon == std::string::npos) {
      error = where + "expected NAME:TOKEN";
      return std::nullopt;
    }
    // The split is at the first colon, so a token may itself hold colons; "alice : tok" trims to
    // "alice" and "tok".
    TokenEntry e{TrimBlanks(t.substr(0, colon)), TrimBlanks(t.substr(colon + 1))};
    if (!IsSafeName(e.name)) {
      error = where + "the name may hold only letters, digits, '_', '-' and '.'";
      return std::nullopt;
    }
    // The length counts bytes after trimming.
    if (e.token.size() < 16) {
      error = where + "the token is shorter than 16 characters";
      return std::nullopt;
    }
    // Each new entry is checked against every earlier one, so a duplicate is reported at its
    // second line.
    for (const TokenEntry& o : out) {
      if (o.name == e.name) {
        error = where + "the name " + e.name + " stands twice";
        return std::nullopt;
      }
      if (o.token == e.token) {
        error = where + "two names share one token";
        return std::nullopt;
      }
    }
    out.push_back(std::move(e));
  }
  // A file holding only blanks and comments is refused.
  if (out.empty()) {
    error = fileName + ": no NAME:TOKEN line";
    return std::nullopt;
  }
  return out;
}

std::optional<std::string> BearerCaller(std::string_view authorization, const std::vector<TokenEntry>& tokens) {
  const std::string_view prefix = "Bearer ";
  // Using "<=" refuses "Bearer " with nothing after it; the prefix match is case-sensitive.
  if (authorization.size() <= prefix.size() || authorization.substr(0, prefix.size()) != prefix) return std::nullopt;
  std::string_view token = authorization.substr(prefix.size());
  // No early end: which token matched, if any, does not show in the time taken.
  const TokenEntry* found = nullptr;
  // The loop never breaks; ParseTokenFile forbids shared tokens, so at most one entry can match.
  for (const auto& t : tokens)
    if (ConstantTimeEquals(token, t.token)) found = &t;
  if (!found) return std::nullopt;
  return found->name;
}

nlohmann::json BodyObject(std::string_view body) {
  if (body.empty()) return nlohmann::json::object();
  // With exceptions off, malformed JSON yields a discarded value rather than a throw.
  nlohmann::json j = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) throw Refusal{kBadRequest, "the body is not a JSON object"};
  return j;
}

std::string TextField(const nlohmann::json& body, const char* key, bool required) {
  auto it = body.find(key);
  // A null field is treated like a missing one.
  if (it == body.end() || it->is_null()) {
    if (required) throw Refusal{kBadRequest, std::string("\"") + key + "\" is missing"};
    return std::string();
  }
  if (!it->is_string()) throw Refusal{kBadRequest, std::string("\"") + key + "\" must be a string"};
  return it->get<std::string>();
}

bool SplitListen(const std::string& text, std::string& address, int& port) {
  // The last colon splits, so "[::1]:8470" keeps "[::1]"; a colon at 0 means an empty address and
  // is refused.
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string p = text.substr(colon + 1);
  if (!AllDigits(p) || p.size() > 5) return false;
  port = std::stoi(p);
  // Port 0 passes here, unlike in ParseRemoteUrl.
  if (port > 65535) return false;
  address = text.substr(0, colon);
  // Brackets around an IPv6 address are stripped, so "[::1]:8470" yields "::1".
  if (address.size() >= 2 && address.front() == '[' && address.back() == ']')
    address = address.substr(1, address.size() - 2);
  return !address.empty();
}

bool IsLoopbackAddress(const std::string& address) {
  if (address == "localhost" || address == "::1") return true;
  // 127.x.y.z written as four numbers
  if (address.rfind("127.", 0) != 0) return false;
  int parts = 0;
  std::istringstream in(address);
  for (std::string part; std::getline(in, part, '.');) {
    if (!AllDigits(part) || part.size() > 3 || std::stoi(part) > 255) return false;
    ++parts;
  }
  return parts == 4;
}

}  // namespace kf::net
