/*
 * Drives the three host objects through IDispatch. LateBound wraps one object, caches the DISPIDs
 * of its members, packs arguments into DISPPARAMS, frees them after each call and turns failures
 * into ComError with the object's role, the member and the HRESULT text. ComSession creates the
 * terminal, XML and settings objects through CreateByClassId. For the terminal it tracks how many
 * pages wait and how many response lines of the current entry were already returned, so Entry and
 * More give back only new lines.
 */
#include "com/com_session.h"

#include <objbase.h>
#include <oleauto.h>

#include "com/win_text.h"

namespace kf::com {

namespace {

VARIANT Text(const std::string& utf8) {
  VARIANT v;
  VariantInit(&v);
  std::wstring w = Utf8ToWide(utf8);
  v.vt = VT_BSTR;
  // The BSTR belongs to the VARIANT; LateBound::Call frees it with VariantClear after the call.
  v.bstrVal = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
  return v;
}

VARIANT Short(short n) {  // a literal integer as the program's runtime passes it
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I2;
  v.iVal = n;
  return v;
}

VARIANT Long(long n) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = n;
  return v;
}

// A null BSTR reads as an empty text; the length comes from SysStringLen, so embedded nulls are
// kept.
std::string Bstr(BSTR b) { return b ? WideToUtf8(b, SysStringLen(b)) : std::string(); }

}  // namespace

LateBound::~LateBound() {
  if (object_) object_->Release();
}

// A DISPID is cached only after a successful lookup, so a missing member is looked up again, and
// fails again, on every call.
DISPID LateBound::Id(const std::string& member) {
  auto it = ids_.find(member);
  if (it != ids_.end()) return it->second;
  std::wstring w = Utf8ToWide(member);
  LPOLESTR names[1] = {w.data()};
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = object_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) throw ComError("the " + role_ + " object has no member " + member + ": " + HresultText(hr));
  ids_[member] = id;
  return id;
}

VARIANT LateBound::Call(const std::string& member, WORD flags, std::vector<VARIANT> args) {
  DISPID id = Id(member);
  // rgvarg wants the last argument first, so Call({a, b}) passes b at index 0 and a at index 1.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO ex{};
  UINT badArg = 0;
  HRESULT hr = object_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result, &ex, &badArg);
  // Arguments are freed whether Invoke succeeded or not. A by-reference BSTR is freed by hand,
  // because VariantClear does not free referenced data; that also deletes the BSTR pointer that
  // Xml allocates with new.
  for (VARIANT& a : args) {
    if (a.vt == (VT_BSTR | VT_BYREF)) {
      SysFreeString(*a.pbstrVal);
      delete a.pbstrVal;
    } else {
      VariantClear(&a);
    }
  }
  if (FAILED(hr)) {
    std::string text = "the " + role_ + " object's " + member + " failed: " + HresultText(hr);
    if (hr == DISP_E_EXCEPTION) {
      // A deferred fill-in function must run before the exception fields are read.
      if (ex.pfnDeferredFillIn) ex.pfnDeferredFillIn(&ex);
      // scode is preferred; wCode is used only when scode is zero.
      HRESULT inner = ex.scode ? ex.scode : static_cast<HRESULT>(ex.wCode);
      std::string source = Bstr(ex.bstrSource), description = Bstr(ex.bstrDescription);
      if (inner) text += "; " + HresultText(inner);
      if (!description.empty()) text += ": " + (source.empty() ? std::string() : source + ": ") + description;
    }
    // SysFreeString accepts null, so fields the object left empty need no check.
    SysFreeString(ex.bstrSource);
    SysFreeString(ex.bstrDescription);
    SysFreeString(ex.bstrHelpFile);
    VariantClear(&result);
    throw ComError(text, hr);
  }
  // The caller owns the result and must clear it, as every caller here does or leaves to ToText.
  return result;
}

// Always clears v, so the caller hands it over. An empty or null result gives "". Any other type
// is converted in place, for example a number 42 becomes "42".
std::string LateBound::ToText(VARIANT& v, const std::string& what) {
  if (v.vt == VT_EMPTY || v.vt == VT_NULL) {
    VariantClear(&v);
    return std::string();
  }
  HRESULT hr = VariantChangeType(&v, &v, 0, VT_BSTR);
  if (FAILED(hr)) {
    VariantClear(&v);
    throw ComError(what + " is not a text: " + HresultText(hr));
  }
  std::string s = Bstr(v.bstrVal);
  VariantClear(&v);
  return s;
}

int LateBound::GetInt(const std::string& member) {
  // Both flags are passed so the member may be either a property or a method. The result is then
  // coerced to VT_I4, so a short or a numeric text such as "3" gives 3.
  VARIANT v = Call(member, DISPATCH_PROPERTYGET | DISPATCH_METHOD);
  HRESULT hr = VariantChangeType(&v, &v, 0, VT_I4);
  if (FAILED(hr)) {
    VariantClear(&v);
    throw ComError("the " + role_ + " object's " + member + " is not a number: " + HresultText(hr));
  }
  int n = static_cast<int>(v.lVal);
  VariantClear(&v);
  return n;
}

std::string LateBound::GetText(const std::string& member) {
  VARIANT v = Call(member, DISPATCH_PROPERTYGET | DISPATCH_METHOD);
  return ToText(v, "the " + role_ + " object's " + member);
}

IDispatch* CreateByClassId(const std::string& classId, const std::string& role) {
  std::wstring w = Utf8ToWide(classId);
  CLSID clsid;
  HRESULT hr = !w.empty() && w[0] == L'{' ? CLSIDFromString(w.c_str(), &clsid) : CLSIDFromProgID(w.c_str(), &clsid);
  if (FAILED(hr))
    throw ComError(
        "the " + role + " object's class identifier " + classId + " is not registered on this PC: " + HresultText(hr),
        hr);
  IDispatch* object = nullptr;
  // Accepts an in-process or a local server. The caller takes over the returned reference, which
  // LateBound releases.
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                        reinterpret_cast<void**>(&object));
  if (FAILED(hr) || !object)
    throw ComError("the " + role + " object (" + classId + ") cannot be created: " + HresultText(hr), hr);
  return object;
}

// Members are built in declaration order. If the XML object fails, the terminal object already
// built is destroyed and released before the ComError leaves.
ComSession::ComSession(const ComObjects& config)
    : config_(config),
      terminal_(CreateByClassId(config.terminal, "terminal"), "terminal"),
      xml_(CreateByClassId(config.xmlSession, "XML request"), "XML request"),
      settings_(CreateByClassId(config.settings, "settings"), "settings") {}

std::string ComSession::SettingsFolder() { return settings_.GetText(config_.settingsFolderProperty); }

Page ComSession::Lines(int from) {
  const MemberNames& m = config_.members;
  Page page;
  // A negative page count is taken as 0.
  page.more = std::max(0, terminal_.GetInt(m.more));
  int n = terminal_.GetInt(m.numResponseLines);
  // GetMore adds the next page to the response lines; a terminal that replaced them instead
  // (fewer lines than already sent) has its lines sent whole.
  if (n < from) from = 0;
  for (int i = from; i < n; ++i) {
    // The index goes as VT_I4, unlike the VT_I2 arguments of GetMore.
    VARIANT line = terminal_.Call(m.responseLine, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {Long(i)});
    page.lines.push_back(LateBound::ToText(line, "response line " + std::to_string(i)));
  }
  more_ = page.more;
  delivered_ = n;
  return page;
}

Page ComSession::Entry(const std::string& text) {
  // Reset before MakeEntry, so if it throws, More returns an empty page instead of reading stale
  // lines.
  more_ = 0;
  delivered_ = 0;
  VARIANT r = terminal_.Call(config_.members.makeEntry, DISPATCH_METHOD, {Text(text)});
  VariantClear(&r);
  return Lines(0);
}

Page ComSession::More() {
  if (more_ <= 0) return Page{};  // no page waits: GetMore is not called
  VARIANT r = terminal_.Call(config_.members.getMore, DISPATCH_METHOD, {Short(1), Short(0)});
  VariantClear(&r);
  return Lines(delivered_);
}

std::string ComSession::Xml(const std::string& request, const std::string& header) {
  // Both texts go by reference, as the program's runtime passes string variables.
  auto byRef = [](const std::string& s) {
    VARIANT v;
    VariantInit(&v);
    std::wstring w = Utf8ToWide(s);
    v.vt = VT_BSTR | VT_BYREF;
    v.pbstrVal = new BSTR(SysAllocStringLen(w.data(), static_cast<UINT>(w.size())));
    return v;
  };
  VARIANT answer = xml_.Call(config_.members.executeXmlQuery, DISPATCH_METHOD, {byRef(request), byRef(header)});
  return LateBound::ToText(answer, "the XML answer");
}

}  // namespace kf::com
