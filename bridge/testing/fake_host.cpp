// A fake host for testing the bridge without any host software: an in-process COM server
// with three late-bound objects (invented ProgIDs) that answer from a tape in Kelm Fare's
// tape format, as the tape host does.
//   KelmFareFake.Terminal    MakeEntry(text), more, GetMore(n, m), NumResponseLines, ResponseLine(i)
//   KelmFareFake.XmlSession  ExecuteXMLQuery(request, header)
//   KelmFareFake.Settings    DataFolder (read and write)
// A terminal item may also hold "delayMs": the entry is answered after that many ms.
// The tape is the file named by KELMFARE_FAKE_TAPE (none: every entry answers "NO ANSWER ON
// TAPE"), read again for each new settings object (see Settings); the settings folder starts
// as KELMFARE_FAKE_SETTINGS_FOLDER (default empty). The
// objects check the calling conventions strictly (flags, argument count and order, the
// named argument of a property put), so a bridge that breaks them fails its tests.
#include <objbase.h>
#include <oleauto.h>
#include <olectl.h>
#include <windows.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "training/tape_take.h"

namespace {

using json = nlohmann::json;

// g_objects counts live automation objects and g_locks the LockServer calls; DllCanUnloadNow
// allows unloading only when both are zero.
HMODULE g_module = nullptr;
std::atomic<long> g_objects{0}, g_locks{0};

// {5B0E6B1A-3C1D-4F60-9A51-6B2E0D7C4A01} and the two after it.
const CLSID kTerminalClsid = {0x5b0e6b1a, 0x3c1d, 0x4f60, {0x9a, 0x51, 0x6b, 0x2e, 0x0d, 0x7c, 0x4a, 0x01}};
const CLSID kXmlClsid = {0x5b0e6b1a, 0x3c1d, 0x4f60, {0x9a, 0x51, 0x6b, 0x2e, 0x0d, 0x7c, 0x4a, 0x02}};
const CLSID kSettingsClsid = {0x5b0e6b1a, 0x3c1d, 0x4f60, {0x9a, 0x51, 0x6b, 0x2e, 0x0d, 0x7c, 0x4a, 0x03}};

// Converts UTF-8 to UTF-16 in two passes, first for the length, then into a buffer of that size;
// empty input returns early because a zero-length conversion call fails.
std::wstring Wide(const std::string& s) {
  if (s.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

// A missing variable gives an empty string, which Load treats as no tape, or as an empty settings
// folder.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// --- the tape ---

struct Item {
  // key is the entry to match exactly for a terminal item, or the text a request must contain for
  // an XML item. pages holds the answer's screens, the first shown at once and the rest fetched by
  // GetMore. When fails is set, fail is the description raised instead of an answer.
  std::wstring key;
  std::vector<std::vector<std::wstring>> pages;
  std::wstring answer, fail;
  bool fails = false, used = false;
  int delayMs = 0;  // "delayMs": the host takes this long to answer (for tests of a stopped bridge)
};

struct Tape {
  std::mutex mutex;
  // loaded makes Load read the file once per rewind; error keeps a load failure so every later
  // call raises it.
  bool loaded = false;
  std::string error;
  std::vector<Item> terminal, xml;
  std::wstring settingsFolder;

  // Starts the tape afresh, read again from its file (mutex held).
  void Rewind() {
    loaded = false;
    error.clear();
    terminal.clear();
    xml.clear();
  }

  // Runs on the first call after a rewind. The folder is set before the tape path is checked, so
  // it applies even with no tape; with no tape both lists stay empty and every lookup misses.
  void Load() {  // mutex held
    if (loaded) return;
    loaded = true;
    settingsFolder = Wide(Env("KELMFARE_FAKE_SETTINGS_FOLDER"));
    std::string path = Env("KELMFARE_FAKE_TAPE");
    if (path.empty()) return;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      error = "cannot read the tape " + path;
      return;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    // Parsing without exceptions gives a discarded value on bad JSON; that, or valid JSON that is
    // not an object, is reported as not a tape.
    json j = json::parse(ss.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
      error = path + " is not a tape";
      return;
    }
    // A missing or non-string field reads as empty text.
    auto text = [](const json& o, const char* k) {
      return o.contains(k) && o[k].is_string() ? Wide(o[k].get<std::string>()) : std::wstring();
    };
    // The empty-array default lets a tape leave out terminal or xml. fails is set by the presence
    // of fail even when its text is empty, and a non-string line in a page becomes an empty line.
    for (const json& it : j.value("terminal", json::array())) {
      Item item;
      item.key = text(it, "entry");
      item.fail = text(it, "fail");
      item.fails = it.contains("fail");
      // Only an integer delayMs counts; anything else leaves no delay.
      if (it.contains("delayMs") && it["delayMs"].is_number_integer()) item.delayMs = it["delayMs"].get<int>();
      for (const json& page : it.value("pages", json::array())) {
        std::vector<std::wstring> lines;
        for (const json& l : page) lines.push_back(l.is_string() ? Wide(l.get<std::string>()) : std::wstring());
        item.pages.push_back(std::move(lines));
      }
      terminal.push_back(std::move(item));
    }
    for (const json& it : j.value("xml", json::array())) {
      Item item;
      item.key = text(it, "contains");
      item.answer = text(it, "answer");
      item.fail = text(it, "fail");
      item.fails = it.contains("fail");
      xml.push_back(std::move(item));
    }
  }
};

Tape g_tape;

// --- late-bound objects ---

enum Kind { kMethod = 1, kGet = 2, kPut = 4 };

// One dispatch member: the name GetIDsOfNames matches, its DISPID, the Kind bits of the calls it
// accepts, and its argument count.
struct Member {
  const wchar_t* name;
  DISPID id;
  int kinds;
  UINT args;  // arguments of a call or get (a put adds the value)
};

// A failure raised by a member: becomes DISP_E_EXCEPTION with this description.
struct Raise {
  std::wstring text;
  HRESULT code;
};

// Implements IUnknown and IDispatch over a member table. Invoke checks flags and counts against
// the table, copies the arguments into natural order and hands them to the subclass's Call; a new
// object holds one reference, owned by its creator.
class Automation : public IDispatch {
 public:
  Automation(const Member* members, size_t count, const wchar_t* source)
      : members_(members), count_(count), source_(source) {
    // Counted for DllCanUnloadNow from construction to destruction.
    ++g_objects;
  }
  virtual ~Automation() { --g_objects; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // refs_ is atomic so references taken on different threads count right; the last Release deletes
  // the object.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  // No type information, so callers must bind by name through GetIDsOfNames.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    if (n) *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Names are matched without regard to case, as late binding does.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT n, LCID, DISPID* ids) override {
    HRESULT hr = S_OK;
    for (UINT i = 0; i < n; ++i) {
      ids[i] = DISPID_UNKNOWN;
      // Only the first name is a member; any further names, which would be argument names, get
      // DISPID_UNKNOWN and the call fails, though the member's id is still filled in.
      if (i > 0) {
        hr = DISP_E_UNKNOWNNAME;  // no named arguments
        continue;
      }
      for (size_t m = 0; m < count_; ++m)
        if (_wcsicmp(names[0], members_[m].name) == 0) ids[0] = members_[m].id;
      if (ids[0] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* ex, UINT* badArg) override {
    const Member* m = nullptr;
    for (size_t i = 0; i < count_; ++i)
      if (members_[i].id == id) m = &members_[i];
    // A null params is refused along with an unknown id, so the checks below may dereference it.
    if (!m || !params) return DISP_E_MEMBERNOTFOUND;
    // PUTREF is handled as a put.
    bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    if (put) {
      if (!(m->kinds & kPut)) return DISP_E_MEMBERNOTFOUND;
      // A put carries its value as the one named argument DISPID_PROPERTYPUT.
      if (params->cNamedArgs != 1 || !params->rgdispidNamedArgs || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
        return DISP_E_PARAMNOTFOUND;
      // A put counts the member's own arguments plus the value, e.g. 1 for DataFolder.
      if (params->cArgs != m->args + 1) return DISP_E_BADPARAMCOUNT;
    } else {
      // A call may carry both METHOD and PROPERTYGET; it is accepted when either matches what the
      // member allows, so ResponseLine answers to both.
      bool ok =
          ((flags & DISPATCH_METHOD) && (m->kinds & kMethod)) || ((flags & DISPATCH_PROPERTYGET) && (m->kinds & kGet));
      if (!ok) return DISP_E_MEMBERNOTFOUND;
      if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
      if (params->cArgs != m->args) return DISP_E_BADPARAMCOUNT;
    }
    // Arguments in their natural order: COM passes them last first.
    std::vector<VARIANT> args(params->cArgs);
    for (UINT i = 0; i < params->cArgs; ++i) {
      VariantInit(&args[i]);
      // VariantCopyInd copies through any VT_BYREF, so Call sees values. With cArgs 2, args[0] is
      // rgvarg[1], the first argument written. On failure every slot is cleared; slots not yet
      // copied are still empty from VariantInit.
      HRESULT hr = VariantCopyInd(&args[i], &params->rgvarg[params->cArgs - 1 - i]);
      if (FAILED(hr)) {
        for (VARIANT& a : args) VariantClear(&a);
        return hr;
      }
    }
    VARIANT out;
    VariantInit(&out);
    HRESULT hr = S_OK;
    try {
      hr = Call(id, put, args, out, badArg, params->cArgs);
    } catch (const Raise& r) {
      if (ex) {
        *ex = EXCEPINFO{};
        ex->bstrSource = SysAllocString(source_);
        ex->bstrDescription = SysAllocStringLen(r.text.data(), static_cast<UINT>(r.text.size()));
        ex->scode = r.code;
      }
      hr = DISP_E_EXCEPTION;
    } catch (...) {
      hr = E_UNEXPECTED;
    }
    for (VARIANT& a : args) VariantClear(&a);
    // out goes to the caller only on success with a result slot; otherwise it is cleared, freeing
    // any string set before a failure.
    if (SUCCEEDED(hr) && result)
      *result = out;
    else
      VariantClear(&out);
    return hr;
  }

 protected:
  // One member's work; args in natural order, already dereferenced.
  virtual HRESULT Call(DISPID id, bool put, std::vector<VARIANT>& args, VARIANT& out, UINT* badArg, UINT count) = 0;

  // Argument i as a type, or DISP_E_TYPEMISMATCH (with puArgErr in COM's reversed numbering).
  static HRESULT As(std::vector<VARIANT>& args, UINT i, VARTYPE vt, UINT* badArg, UINT count) {
    // Converts in place, so after success args[i] holds the wanted type. badArg counts from the
    // last argument: with 2 arguments, natural index 0 reports 1.
    HRESULT hr = VariantChangeType(&args[i], &args[i], 0, vt);
    if (FAILED(hr) && badArg) *badArg = count - 1 - i;
    return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
  }
  static void SetText(VARIANT& out, const std::wstring& s) {
    out.vt = VT_BSTR;
    // Allocated with an explicit length, so embedded nulls survive; the caller owns the string
    // through out.
    out.bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
  }
  static void SetLong(VARIANT& out, long n) {
    out.vt = VT_I4;
    out.lVal = n;
  }

 private:
  std::atomic<ULONG> refs_{1};
  const Member* members_;
  size_t count_;
  const wchar_t* source_;
};

// The DISPIDs 1 to 5 are the cases of Terminal::Call; ResponseLine may be called or read as a
// property.
const Member kTerminalMembers[] = {{L"MakeEntry", 1, kMethod, 1},
                                   {L"more", 2, kGet, 0},
                                   {L"GetMore", 3, kMethod, 2},
                                   {L"NumResponseLines", 4, kGet, 0},
                                   {L"ResponseLine", 5, kMethod | kGet, 1}};

class Terminal : public Automation {
 public:
  Terminal() : Automation(kTerminalMembers, 5, L"KelmFareFake.Terminal") {}

 protected:
  // Each Terminal keeps its own screen: lines_ is what NumResponseLines and ResponseLine read, and
  // pending_ holds the pages not yet fetched.
  HRESULT Call(DISPID id, bool, std::vector<VARIANT>& args, VARIANT& out, UINT* badArg, UINT count) override {
    switch (id) {
      case 1: {
        if (HRESULT hr = As(args, 0, VT_BSTR, badArg, count); FAILED(hr)) return hr;
        std::wstring entry(args[0].bstrVal, SysStringLen(args[0].bstrVal));
        // A leading <FORMAT> and a trailing </FORMAT> are dropped before matching, so an entry is
        // found with or without the wrapper; 8 and 9 are their lengths.
        if (entry.rfind(L"<FORMAT>", 0) == 0) entry = entry.substr(8);
        if (entry.size() >= 9 && entry.compare(entry.size() - 9, 9, L"</FORMAT>") == 0) entry.resize(entry.size() - 9);
        // The previous answer is cleared before the lookup, so a failing entry leaves an empty
        // screen.
        lines_.clear();
        pending_.clear();
        std::unique_lock lock(g_tape.mutex);
        g_tape.Load();
        if (!g_tape.error.empty()) throw Raise{Wide(g_tape.error), E_FAIL};
        // An item whose key equals the entry is taken through TakeTapeItem; with no match the
        // screen shows one no-answer line and the call succeeds.
        const Item* item = kf::TakeTapeItem(g_tape.terminal, [&](const Item& it) { return it.key == entry; });
        if (!item) {
          lines_ = {L"NO ANSWER ON TAPE"};
          return S_OK;
        }
        Item got = *item;  // the tape may be rewound while this entry waits
        // The lock is released before the delay, so XmlSession calls and other terminals go on
        // while this entry waits.
        lock.unlock();
        if (got.delayMs > 0) Sleep(static_cast<DWORD>(got.delayMs));
        if (got.fails) throw Raise{got.fail.empty() ? L"host object failure" : got.fail, E_FAIL};
        if (!got.pages.empty()) {
          lines_ = got.pages[0];
          pending_.assign(got.pages.begin() + 1, got.pages.end());
        }
        return S_OK;
      }
      case 2:
        // more reports how many pages GetMore can still fetch.
        SetLong(out, static_cast<long>(pending_.size()));
        return S_OK;
      case 3:
        // Both arguments must convert to integers, but their values are not used; each call
        // appends the next pending page to the screen, and with none left it changes nothing.
        for (UINT i = 0; i < 2; ++i)
          if (HRESULT hr = As(args, i, VT_I4, badArg, count); FAILED(hr)) return hr;
        if (!pending_.empty()) {
          lines_.insert(lines_.end(), pending_.front().begin(), pending_.front().end());
          pending_.erase(pending_.begin());
        }
        return S_OK;
      case 4:
        SetLong(out, static_cast<long>(lines_.size()));
        return S_OK;
      case 5: {
        if (HRESULT hr = As(args, 0, VT_I4, badArg, count); FAILED(hr)) return hr;
        long i = args[0].lVal;
        // Lines count from 0; an index outside the screen gives DISP_E_BADINDEX.
        if (i < 0 || static_cast<size_t>(i) >= lines_.size()) return DISP_E_BADINDEX;
        SetText(out, lines_[static_cast<size_t>(i)]);
        return S_OK;
      }
    }
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  std::vector<std::wstring> lines_;
  std::vector<std::vector<std::wstring>> pending_;
};

const Member kXmlMembers[] = {{L"ExecuteXMLQuery", 1, kMethod, 2}};

class XmlSession : public Automation {
 public:
  XmlSession() : Automation(kXmlMembers, 1, L"KelmFareFake.XmlSession") {}

 protected:
  // The first argument is the request; the second, the header, must be text but is not matched. An
  // item matches when its contains text occurs anywhere in the request, so an empty key matches
  // any request.
  HRESULT Call(DISPID, bool, std::vector<VARIANT>& args, VARIANT& out, UINT* badArg, UINT count) override {
    for (UINT i = 0; i < 2; ++i)
      if (HRESULT hr = As(args, i, VT_BSTR, badArg, count); FAILED(hr)) return hr;
    std::wstring request(args[0].bstrVal, SysStringLen(args[0].bstrVal));
    std::lock_guard lock(g_tape.mutex);
    g_tape.Load();
    if (!g_tape.error.empty()) throw Raise{Wide(g_tape.error), E_FAIL};
    const Item* item =
        kf::TakeTapeItem(g_tape.xml, [&](const Item& it) { return request.find(it.key) != std::wstring::npos; });
    if (!item) {
      SetText(out, L"<NoAnswerOnTape/>");
      return S_OK;
    }
    // Unlike Terminal, the lock is held to the end, so the item pointer into the tape stays valid
    // while it is read.
    if (item->fails) throw Raise{item->fail.empty() ? L"host object failure" : item->fail, E_FAIL};
    SetText(out, item->answer);
    return S_OK;
  }
};

const Member kSettingsMembers[] = {{L"DataFolder", 1, kGet | kPut, 0}};

class Settings : public Automation {
 public:
  // A new settings object starts the tape afresh, as each run of the program starts its tape
  // host afresh: the bridge makes one per session, so each session plays the whole tape.
  Settings() : Automation(kSettingsMembers, 1, L"KelmFareFake.Settings") {
    std::lock_guard lock(g_tape.mutex);
    g_tape.Rewind();
  }

 protected:
  HRESULT Call(DISPID, bool put, std::vector<VARIANT>& args, VARIANT& out, UINT* badArg, UINT count) override {
    // Every access loads the tape first, so a get right after construction returns the folder from
    // the environment; a put lasts until the next Settings object rewinds.
    std::lock_guard lock(g_tape.mutex);
    g_tape.Load();
    if (put) {
      if (HRESULT hr = As(args, 0, VT_BSTR, badArg, count); FAILED(hr)) return hr;
      g_tape.settingsFolder.assign(args[0].bstrVal, SysStringLen(args[0].bstrVal));
      return S_OK;
    }
    SetText(out, g_tape.settingsFolder);
    return S_OK;
  }
};

// --- the COM server ---

template <typename T>
class Factory : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The factories are globals that are never deleted, so their counts are fixed answers.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // static objects
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // nothrow new turns a failed allocation into E_OUTOFMEMORY rather than an exception across
    // COM. The initial reference is released after QueryInterface, so on success the caller holds
    // the only one, and on failure the object is deleted.
    T* object = new (std::nothrow) T();
    if (!object) return E_OUTOFMEMORY;
    HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    lock ? ++g_locks : --g_locks;
    return S_OK;
  }
};

Factory<Terminal> g_terminalFactory;
Factory<XmlSession> g_xmlFactory;
Factory<Settings> g_settingsFactory;

struct ClassInfo {
  const CLSID* clsid;
  const wchar_t* progId;
  const wchar_t* description;
};
const ClassInfo kClasses[] = {{&kTerminalClsid, L"KelmFareFake.Terminal", L"Kelm Fare fake host terminal"},
                              {&kXmlClsid, L"KelmFareFake.XmlSession", L"Kelm Fare fake host XML session"},
                              {&kSettingsClsid, L"KelmFareFake.Settings", L"Kelm Fare fake host settings"}};

// Creates or opens a key under HKEY_CLASSES_ROOT and writes a string value; a null name sets the
// default value, and the size includes the terminating null, as REG_SZ expects.
bool SetKey(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  HKEY h;
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) != ERROR_SUCCESS)
    return false;
  LONG rc = RegSetValueExW(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(h);
  return rc == ERROR_SUCCESS;
}

std::wstring ClsidText(const CLSID& clsid) {
  wchar_t buf[64];
  // A braced GUID string needs 39 characters, so 64 is ample.
  StringFromGUID2(clsid, buf, 64);
  return buf;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // Kept for DllRegisterServer, which records this DLL's path as the in-process server.
    g_module = module;
    DisableThreadLibraryCalls(module);
  }
  return TRUE;
}

// Hands out the static factory for a known class id; its QueryInterface checks the interface asked
// for.
extern "C" HRESULT __stdcall DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (clsid == kTerminalClsid) return g_terminalFactory.QueryInterface(iid, out);
  if (clsid == kXmlClsid) return g_xmlFactory.QueryInterface(iid, out);
  if (clsid == kSettingsClsid) return g_settingsFactory.QueryInterface(iid, out);
  return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" HRESULT __stdcall DllCanUnloadNow() { return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE; }

extern "C" HRESULT __stdcall DllRegisterServer() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(g_module, path, MAX_PATH);
  for (const ClassInfo& c : kClasses) {
    std::wstring clsid = ClsidText(*c.clsid), key = L"CLSID\\" + clsid;
    // For each class: the ProgID key with its CLSID, and the CLSID key with its ProgID, the DLL
    // path and the Apartment threading model; the first failing write stops with SELFREG_E_CLASS
    // and leaves earlier keys in place.
    bool ok = SetKey(c.progId, nullptr, c.description) && SetKey(std::wstring(c.progId) + L"\\CLSID", nullptr, clsid) &&
              SetKey(key, nullptr, c.description) && SetKey(key + L"\\ProgID", nullptr, c.progId) &&
              SetKey(key + L"\\InprocServer32", nullptr, path) &&
              SetKey(key + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
    if (!ok) return SELFREG_E_CLASS;
  }
  return S_OK;
}

extern "C" HRESULT __stdcall DllUnregisterServer() {
  for (const ClassInfo& c : kClasses) {
    // Failures are ignored, so unregistering twice still reports success.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, c.progId);
    RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + ClsidText(*c.clsid)).c_str());
  }
  return S_OK;
}
