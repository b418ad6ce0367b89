// The host protocol shared by the remote host (client) and kelmfare-hostd (server): limits,
// time-outs, error codes, the remote URL and the token files. doc/host-protocol.md describes it.
#pragma once
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kf::net {

inline constexpr int kDefaultPort = 8470;
inline constexpr const char* kDefaultListen = "127.0.0.1:8470";
inline constexpr size_t kMaxBodyBytes = 1024 * 1024;  // larger request bodies: too_large (413)
inline constexpr int kServerTimeoutSeconds = 30;      // server: the longest wait to read or write a request
inline constexpr int kKeepAliveSeconds = 5;           // server: how long an idle connection stays open
// kelmfare-hostd, whose idle connections hold no thread: a request's whole head and body must
// arrive within kRequestSeconds however its bytes trickle; an idle connection stays
// kIdleSeconds; at a stop, calls under way get kShutdownGraceSeconds to finish.
inline constexpr int kRequestSeconds = 10;
inline constexpr int kIdleSeconds = 60;
inline constexpr int kShutdownGraceSeconds = 5;
inline constexpr size_t kMaxHeadBytes = 16 * 1024;  // request line and headers (then 431)
inline constexpr size_t kMaxHeaders = 64;
inline constexpr int kConnectTimeoutSeconds = 5;  // client
inline constexpr int kReadTimeoutSeconds = 120;   // client: the longest wait for one answer
inline constexpr const char* kDefaultScenario = "default";
inline constexpr const char* kTrainerName = "trainer";  // the token name that may use /v1/admin

// Error codes and their HTTP statuses.
struct ErrorKind {
  const char* code;
  int status;
};
inline constexpr ErrorKind kUnauthorized{"unauthorized", 401};
inline constexpr ErrorKind kForbidden{"forbidden", 403};
inline constexpr ErrorKind kNotFound{"not_found", 404};
inline constexpr ErrorKind kTooLarge{"too_large", 413};
inline constexpr ErrorKind kBadRequest{"bad_request", 400};
inline constexpr ErrorKind kHostError{"host_error", 502};
inline constexpr ErrorKind kBusy{"busy", 409};
inline constexpr ErrorKind kInternal{"internal", 500};
inline constexpr ErrorKind kHeadTooLarge{"too_large", 431};
inline constexpr ErrorKind kTimeout{"timeout", 408};
inline constexpr ErrorKind kUnavailable{"unavailable", 503};  // too many connections; the server is stopping
inline constexpr ErrorKind kCannotSave{"cannot_save", 507};   // a change that could not be kept was undone

// The body field that names one call of a session, so that a call sent again after its answer
// was lost is answered from the server's memory of it, not done twice.
inline constexpr const char* kRequestIdField = "requestId";
// A request id: 1 to 64 letters, digits, '-' and '_'.
bool IsRequestId(std::string_view id);

// {"error":{"code":CODE,"text":TEXT}}
std::string ErrorBody(const ErrorKind& kind, const std::string& text);
// The code for an HTTP status without a body of ours (the HTTP library's own refusals).
ErrorKind ErrorForStatus(int status);

// A request refused: answered with the kind's status and ErrorBody(kind, text).
struct Refusal {
  ErrorKind kind;
  std::string text;
};

// Compares two secrets in time that depends only on their lengths, never on where they differ.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

// A trainee or scenario name: letters, digits, '_', '-', '.', not starting with '.', at most 64.
bool IsSafeName(std::string_view name);

// "http://HOST:PORT/SCENARIO" or "https://...": the server to reach and the scenario it serves.
struct RemoteUrl {
  std::string server;    // scheme://host:port, as the HTTP client takes it
  std::string scenario;  // the last part of the path; "default" when there is none
  bool tls = false;
};
// Empty result and error set when the URL is unusable.
std::optional<RemoteUrl> ParseRemoteUrl(const std::string& url, std::string& error);

// A client's token file: the token is its first non-blank line, trimmed. Empty result and
// error set (naming the file, never the token) when there is none.
std::optional<std::string> ReadClientToken(const std::string& path, std::string& error);

// The server's token file: one "NAME:TOKEN" per line; blank lines and lines starting with
// '#' are skipped. Empty result and error set (naming the line) when a line is unusable.
struct TokenEntry {
  std::string name;
  std::string token;
};
std::optional<std::vector<TokenEntry>> ParseTokenFile(const std::string& text, const std::string& fileName,
                                                      std::string& error);

// The servers' reading of a request. The name of the token holder for an Authorization header
// value "Bearer TOKEN"; none when the value is not that or the token is unknown. Every token
// is compared, each in constant time.
std::optional<std::string> BearerCaller(std::string_view authorization, const std::vector<TokenEntry>& tokens);
// The request body as a JSON object (an empty body is an empty object); throws Refusal
// (bad_request) when it is not one.
nlohmann::json BodyObject(std::string_view body);
// The string field `key` of a body object: "" when missing or null and not required. Throws
// Refusal (bad_request) when a required field is missing or the field is not a string.
std::string TextField(const nlohmann::json& body, const char* key, bool required);

// "ADDR:PORT" -> address and port; false when unusable.
bool SplitListen(const std::string& text, std::string& address, int& port);
// True for 127.0.0.0/8, ::1 and "localhost".
bool IsLoopbackAddress(const std::string& address);

}  // namespace kf::net
