// The host's automation objects (terminal, structured request, settings), driven late bound
// through IDispatch: for one session of the bridge, or for kelmfare itself. Create, call and
// destroy it on one apartment thread only.
#pragma once
#include <oaidl.h>
#include <windows.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "com/com_objects.h"

namespace kf::com {

// A failed COM call, described with its HRESULT and the object's own error text.
struct ComError : std::runtime_error {
  explicit ComError(const std::string& text, HRESULT code = E_FAIL) : std::runtime_error(text), hr(code) {}
  HRESULT hr;
};

// One page of a terminal answer, in UTF-8, and how many pages still wait.
struct Page {
  std::vector<std::string> lines;
  int more = 0;
};

// A late-bound object: member names are looked up once and kept.
class LateBound {
 public:
  LateBound(IDispatch* object, std::string role) : object_(object), role_(std::move(role)) {}
  ~LateBound();
  LateBound(const LateBound&) = delete;
  LateBound& operator=(const LateBound&) = delete;

  // Calls a member with args in their natural order (they go to rgvarg reversed, as COM
  // wants); the result, or ComError naming the object and member.
  VARIANT Call(const std::string& member, WORD flags, std::vector<VARIANT> args = {});
  int GetInt(const std::string& member);
  std::string GetText(const std::string& member);
  static std::string ToText(VARIANT& v, const std::string& what);

 private:
  DISPID Id(const std::string& member);
  IDispatch* object_;
  std::string role_;
  std::map<std::string, DISPID> ids_;
};

// Creates the object of a class identifier (a ProgID, or a CLSID written {...}); throws
// ComError saying whether the identifier is unknown or the object cannot be made.
IDispatch* CreateByClassId(const std::string& classId, const std::string& role);

class ComSession {
 public:
  explicit ComSession(const ComObjects& objects);  // throws ComError
  std::string SettingsFolder();
  Page Entry(const std::string& text);  // MakeEntry: the first page
  Page More();                          // GetMore(1, 0): the next page
  std::string Xml(const std::string& request, const std::string& header);

 private:
  Page Lines(int from);
  const ComObjects config_;
  LateBound terminal_, xml_, settings_;
  int more_ = 0;       // pages waiting after the last call
  int delivered_ = 0;  // response lines already sent for this entry
};

}  // namespace kf::com
