/*
 * Starts the bridge program as a child process and learns its loopback port. The constructor
 * writes a configuration and a token for this run into a temporary folder and launches the bridge
 * with its output on a pipe. It then polls the pipe until the port line appears, the bridge exits
 * or the time runs out. Handles owns the process, the job object and the folder, and its
 * destructor ends the process and removes the folder, so a throwing constructor also cleans up
 * what it made.
 */
#include "com/bridge_process.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "com/win_text.h"
#include "common/platform.h"

namespace kf::com {

namespace {

namespace fs = std::filesystem;

std::string NewToken() {
  std::random_device rd;  // the system's random source
  static const char kHex[] = "0123456789abcdef";
  std::string t;
  // 32 hex digits, each from one value of the system's random source taken modulo 16.
  for (int i = 0; i < 32; ++i) t.push_back(kHex[rd() % 16]);
  return t;
}

// A command-line argument in double quotes, as CommandLineToArgvW reads it back.
std::wstring Quoted(const std::wstring& a) {
  std::wstring out = L"\"";
  size_t slashes = 0;
  for (wchar_t c : a) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    out.push_back(c);
  }
  out.append(slashes * 2, L'\\');
  return out + L"\"";
}

// "... serves the host on http://127.0.0.1:PORT/": the port, or 0.
int PortFrom(const std::string& output) {
  const std::string mark = "serves the host on http://127.0.0.1:";
  size_t at = output.find(mark);
  if (at == std::string::npos) return 0;
  size_t from = at + mark.size(), to = output.find('/', from);
  // Up to five digits between the colon and the slash: "...:50123/" gives 50123, while a non-digit
  // or a value above 65535 gives 0.
  if (to == std::string::npos || to == from || to - from > 5) return 0;
  int port = 0;
  for (size_t i = from; i < to; ++i) {
    if (output[i] < '0' || output[i] > '9') return 0;
    port = port * 10 + (output[i] - '0');
  }
  return port > 0 && port <= 65535 ? port : 0;
}

std::string LastLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  size_t nl = text.find_last_of('\n');
  text = nl == std::string::npos ? text : text.substr(nl + 1);
  const std::string prefix = "kelmfare-bridge: ";
  // The bridge's own prefix is dropped, so the start-up failure message reads as the bridge's
  // words alone.
  return text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : text;
}

}  // namespace

struct BridgeProcess::Handles {
  HANDLE process = nullptr;
  HANDLE job = nullptr;
  std::string folder;  // the configuration and token, removed once the bridge serves
  ~Handles() {
    if (process) {
      TerminateProcess(process, 0);
      // Waits up to 5 s for the terminated process before closing its handle.
      WaitForSingleObject(process, 5000);
      CloseHandle(process);
    }
    if (job) CloseHandle(job);
    std::error_code ec;
    if (!folder.empty()) fs::remove_all(folder, ec);
  }
};

BridgeProcess::BridgeProcess(const std::string& program, const ComObjects& objects, const std::string& logFile,
                             int timeoutMs)
    : h_(std::make_unique<Handles>()) {
  std::error_code ec;
  if (!fs::is_regular_file(program, ec)) throw std::runtime_error("the bridge " + program + " is not there");
  h_->folder = MakeTempFolder("kelmfare-bridge-");
  if (h_->folder.empty()) throw std::runtime_error("no temporary folder for the bridge's configuration");
  token_ = NewToken();
  std::string ini = h_->folder + "kelmfare-bridge.ini", tokens = h_->folder + "kelmfare-bridge.tokens";
  {
    // Both streams close at the end of this block, so the files are complete before the bridge
    // reads them.
    std::ofstream t(tokens, std::ios::binary);
    t << "kelmfare:" << token_ << "\r\n";
    const MemberNames& m = objects.members;
    std::ofstream c(ini, std::ios::binary);
    // Listening on port 0 lets the system pick the port, which the bridge then reports on its
    // output.
    c << "[objects]\r\nTerminal = " << objects.terminal << "\r\nXmlSession = " << objects.xmlSession
      << "\r\nSettings = " << objects.settings << "\r\nSettingsFolderProperty = " << objects.settingsFolderProperty
      << "\r\n[members]\r\nMakeEntry = " << m.makeEntry << "\r\nmore = " << m.more << "\r\nGetMore = " << m.getMore
      << "\r\nNumResponseLines = " << m.numResponseLines << "\r\nResponseLine = " << m.responseLine
      << "\r\nExecuteXMLQuery = " << m.executeXmlQuery
      << "\r\n[server]\r\nListen = 127.0.0.1:0\r\nTokenFile = " << tokens << "\r\nLogFile = " << logFile << "\r\n";
    if (!t || !c) throw std::runtime_error("the bridge's configuration cannot be written to " + h_->folder);
  }

  // The bridge's console output comes through a pipe: its port, or why it cannot start.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) throw std::runtime_error("cannot start the bridge (no pipe)");
  // Only the write end is inherited, so the child does not hold the read end.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = nullptr;
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  PROCESS_INFORMATION pi{};
  std::wstring exe = Utf8ToWide(program);
  std::wstring cmd = Quoted(exe) + L" --config " + Quoted(Utf8ToWide(ini));
  // The process starts suspended so that it is in the job object before it runs.
  BOOL started = CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW | CREATE_SUSPENDED,
                                nullptr, nullptr, &si, &pi);
  // Taken before CloseHandle, which may overwrite the last error.
  DWORD startError = GetLastError();
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    throw std::runtime_error("the bridge " + program +
                             " cannot be started: " + HresultText(HRESULT_FROM_WIN32(startError)));
  }
  h_->process = pi.hProcess;
  // The bridge ends with this program, however it ends.
  h_->job = CreateJobObjectW(nullptr, nullptr);
  // Without a job object the bridge still runs, but only the Handles destructor ends it.
  if (h_->job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(h_->job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    AssignProcessToJobObject(h_->job, pi.hProcess);
  }
  ResumeThread(pi.hThread);
  CloseHandle(pi.hThread);

  std::string output;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool exited = false;
  for (;;) {
    DWORD avail = 0;
    // PeekNamedPipe comes first, so ReadFile never blocks on an empty pipe.
    while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &avail, nullptr) && avail > 0) {
      char buf[512];
      DWORD got = 0;
      if (!ReadFile(readEnd, buf, std::min<DWORD>(avail, sizeof buf), &got, nullptr) || got == 0) break;
      output.append(buf, got);
    }
    if ((port_ = PortFrom(output)) != 0 || exited) break;
    if (std::chrono::steady_clock::now() >= deadline) break;
    // Each round waits 20 ms on the process; once the process has exited, the loop reads the pipe
    // once more before stopping.
    exited = WaitForSingleObject(h_->process, 20) == WAIT_OBJECT_0;  // one more read after the end
  }
  CloseHandle(readEnd);
  // The folder holding the token file is removed whether or not the bridge started; clearing the
  // path keeps the destructor from removing it again.
  fs::remove_all(h_->folder, ec);
  h_->folder.clear();
  if (port_ == 0) {
    std::string why = LastLine(output);
    if (exited) throw std::runtime_error("the bridge " + program + " did not start" + (why.empty() ? "" : ": " + why));
    // Whole seconds, rounded down: the default 30000 ms reads "30 s".
    throw std::runtime_error("the bridge " + program + " did not answer within " + std::to_string(timeoutMs / 1000) +
                             " s");
  }
  url_ = "http://127.0.0.1:" + std::to_string(port_) + "/default";
}

BridgeProcess::~BridgeProcess() = default;

}  // namespace kf::com
