/*
 * Wraps a ComSession, whose objects live on one Apartment thread, as the HostFactory that hands
 * out terminal, XML and settings objects. The constructor creates the session on that thread and
 * reads the settings folder once. Every later terminal or XML call goes through Call, which runs
 * it on the same thread and turns a ComError into a RuntimeError. Texts reach the session as UTF-8
 * converted from the host's code page. The Terminal and Xml objects keep a reference to the
 * factory, so it must outlive them.
 */
#include "com/com_host.h"

#include <objbase.h>

#include "com/apartment.h"
#include "com/com_session.h"
#include "com/win_text.h"
#include "common/codepage.h"
#include "common/errors.h"
#include "host/transcript.h"

namespace kf::com {

namespace {

// Source name given to every RuntimeError raised in this file.
const char* const kSource = "kelmfare.HostObject";

// "the terminal object's ..." as a sentence of the host's code page.
std::string Sentence(const std::string& utf8) {
  std::string s = Utf8ToCp1252(utf8);
  // Only an ASCII first letter is upper-cased, so "the terminal object's ..." becomes "The
  // terminal object's ...", while any other first character stays as it is.
  if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

// True when the class of a registered ProgID has an in-process server only in the registry
// view of the other bitness.
bool OnlyOtherBitness(const std::string& classId) {
  std::wstring w = Utf8ToWide(classId);
  CLSID clsid;
  // A text starting with '{' is read as a CLSID string and anything else as a ProgID, the same
  // rule CreateByClassId uses.
  HRESULT hr = !w.empty() && w[0] == L'{' ? CLSIDFromString(w.c_str(), &clsid) : CLSIDFromProgID(w.c_str(), &clsid);
  // An identifier that cannot be resolved at all is not counted as belonging to the other bitness.
  if (FAILED(hr)) return false;
  wchar_t* text = nullptr;
  if (FAILED(StringFromCLSID(clsid, &text))) return false;
  std::wstring key = L"CLSID\\" + std::wstring(text) + L"\\InprocServer32";
  CoTaskMemFree(text);
  // Looks up the class's InprocServer32 key in one registry view, the 32-bit or 64-bit one as
  // chosen by the flag.
  auto has = [&](REGSAM view) {
    HKEY k;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ | view, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
  };
#ifdef _WIN64
  // A 64-bit build answers true only when the 32-bit view has the server and its own view lacks
  // it; the 32-bit branch below is the mirror image.
  return has(KEY_WOW64_32KEY) && !has(KEY_WOW64_64KEY);
#else
  return has(KEY_WOW64_64KEY) && !has(KEY_WOW64_32KEY);
#endif
}

// The objects and their apartment thread, shared by the terminal, XML and settings objects
// the windows create.
class ComHost : public HostFactory {
 public:
  ComHost(const ComObjects& objects, const std::string& localSettingsFolder)
      : apartment_(std::make_unique<Apartment>()) {
    try {
      // The session is created, and its folder read, on the apartment thread, the one thread it
      // may be used from.
      apartment_->Run([&] {
        try {
          session_ = std::make_unique<ComSession>(objects);
          folder_ = session_->SettingsFolder();
        } catch (const ComError& e) {
          // Releases any objects already created here on their own thread, before the exception
          // leaves Run.
          session_.reset();
          // Not registered for this program's bitness (Wine says the key is missing).
          if ((e.hr == REGDB_E_CLASSNOTREG || e.hr == REGDB_E_KEYMISSING) &&
              (OnlyOtherBitness(objects.terminal) || OnlyOtherBitness(objects.xmlSession) ||
               OnlyOtherBitness(objects.settings)))
            throw OtherBitness(e.what());
          throw;
        }
      });
    } catch (const ComError& e) {
      // Every other creation failure becomes RuntimeError kHostObject, with the message turned
      // into a sentence.
      throw RuntimeError(err::kHostObject, Sentence(e.what()), kSource);
    }
    // For example "D:\Data" becomes "D:\Data\". The separator is added before the empty test so
    // that an empty folder never turns into "\".
    if (!folder_.empty() && folder_.back() != '\\' && folder_.back() != '/') folder_ += '\\';
    // The fallback folder is used exactly as passed, without a separator appended.
    if (folder_.empty()) folder_ = localSettingsFolder;
  }
  ~ComHost() override {
    // The objects are released on the thread that made them.
    apartment_->Run([&] { session_.reset(); });
  }

  std::unique_ptr<HostTerminal> CreateTerminal() override { return std::make_unique<Terminal>(*this); }
  std::unique_ptr<HostXmlSession> CreateXmlSession() override { return std::make_unique<Xml>(*this); }
  std::unique_ptr<HostSettingsInfo> CreateSettingsInfo() override {
    return std::make_unique<FixedSettingsInfo>(folder_);
  }

 private:
  // Runs f with the session on the apartment thread. session_ is set whenever the constructor
  // returned. Failures are reported as kAutomation, unlike creation failures.
  template <typename F>
  void Call(F&& f) {
    try {
      apartment_->Run([&] { f(*session_); });
    } catch (const ComError& e) {
      throw RuntimeError(err::kAutomation, Sentence(e.what()), kSource);
    }
  }

  class Terminal : public HostTerminal {
   public:
    explicit Terminal(ComHost& host) : host_(host) {}
    void MakeEntry(const std::string& text) override {
      // Reset before the call, so a failed entry leaves no lines and more() returns 0.
      lines_.clear();
      more_ = 0;
      Page page;
      host_.Call([&](ComSession& s) { page = s.Entry(Cp1252ToUtf8(text)); });
      Take(page);
    }
    int more() override { return more_; }
    // Both arguments are ignored, since the session always calls GetMore(1, 0). When no page
    // waits, nothing is called.
    void GetMore(int, int) override {
      if (more_ <= 0) return;
      Page page;
      host_.Call([&](ComSession& s) { page = s.More(); });
      Take(page);
    }
    int NumResponseLines() override { return static_cast<int>(lines_.size()); }
    std::string ResponseLine(int i) override {
      // An index out of range yields an empty text rather than an error.
      return i >= 0 && i < NumResponseLines() ? lines_[static_cast<size_t>(i)] : std::string();
    }

   private:
    void Take(const Page& page) {
      // Lines are appended, because each page from the session holds only the lines not yet
      // delivered. After GetMore the list therefore holds the whole answer so far.
      for (const std::string& l : page.lines) lines_.push_back(Utf8ToCp1252(l));
      more_ = page.more;
    }
    ComHost& host_;
    std::vector<std::string> lines_;
    int more_ = 0;
  };

  class Xml : public HostXmlSession {
   public:
    explicit Xml(ComHost& host) : host_(host) {}
    std::string ExecuteXMLQuery(const std::string& request, const std::string& header) override {
      std::string answer;
      host_.Call([&](ComSession& s) { answer = s.Xml(Cp1252ToUtf8(request), Cp1252ToUtf8(header)); });
      return answer;
    }

   private:
    ComHost& host_;
  };

  std::unique_ptr<Apartment> apartment_;
  std::unique_ptr<ComSession> session_;  // lives on the apartment's thread
  std::string folder_;
};

}  // namespace

std::unique_ptr<HostFactory> CreateComHost(const ComObjects& objects, const std::string& localSettingsFolder) {
  return std::make_unique<ComHost>(objects, localSettingsFolder);
}

}  // namespace kf::com
