/*
 * Implements the checked readers declared in json_reader.h. Each typed reader fetches a member
 * through Get, which treats absent and null alike, then checks the JSON kind and throws through
 * Fail with a dotted path built by Path and Index. The composite readers (MoneyOf, Taxes, Places)
 * descend into nested objects and pass the longer path down, so a fault deep in a list is reported
 * as, for example, "taxes[1].code". Texts read through Text pass through Utf8ToCp1252, while
 * Amount returns its string unconverted.
 */
#include "training/json_reader.h"

#include <climits>
#include <stdexcept>

#include "common/codepage.h"
#include "common/dates.h"
#include "training/amounts.h"

namespace kf::training {

void JsonReader::Fail(const std::string& path, const std::string& what) const {
  // The file prefix appears only when a file name was given: file "a.json", path "fares[0].base"
  // and what "is missing" give "a.json: fares[0].base is missing".
  throw std::runtime_error((file_.empty() ? std::string() : file_ + ": ") + path + " " + what);
}

const JsonReader::json* JsonReader::Get(const json& obj, const std::string& key) {
  auto it = obj.find(key);
  // A member written as null counts as absent, so "key": null takes the fallback exactly as a
  // missing key does.
  return it == obj.end() || it->is_null() ? nullptr : &*it;
}

const JsonReader::json* JsonReader::Get(const json& obj, const std::string& parent, const std::string& key,
                                        bool required) const {
  const json* v = Get(obj, key);
  // Fail throws, so a required member never comes back as nullptr; Need relies on this when it
  // dereferences the result.
  if (!v && required) Fail(Path(parent, key), "is missing");
  return v;
}

void JsonReader::NeedObject(const json& v, const std::string& path) const {
  if (!v.is_object()) Fail(path, "must be an object");
}

void JsonReader::NeedList(const json& v, const std::string& path) const {
  if (!v.is_array()) Fail(path, "must be a list");
}

std::string JsonReader::Text(const json& v, const std::string& path) const {
  if (!v.is_string()) Fail(path, "must be a text");
  // The kind check comes first, so a number or boolean is rejected rather than turned into text,
  // and the converted bytes are Windows-1252.
  return Utf8ToCp1252(v.get<std::string>());
}

std::string JsonReader::Str(const json& obj, const std::string& parent, const std::string& key, bool required,
                            const std::string& fallback) const {
  const json* v = Get(obj, parent, key, required);
  return v ? Text(*v, Path(parent, key)) : fallback;
}

int JsonReader::Int(const json& obj, const std::string& parent, const std::string& key, bool required,
                    int fallback) const {
  const json* v = Get(obj, parent, key, required);
  if (!v) return fallback;
  // A number beyond int would wrap silently into some other value.
  if (!v->is_number_integer() || (v->is_number_unsigned() && v->get<unsigned long long>() > INT_MAX) ||
      (!v->is_number_unsigned() && (v->get<long long>() < INT_MIN || v->get<long long>() > INT_MAX)))
    Fail(Path(parent, key),
         "must be a whole number from " + std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX));
  // A float such as 2.0 fails the is_number_integer test instead of being truncated, and after the
  // range checks get<int> cannot wrap.
  return v->get<int>();
}

// Bool has no required flag, so an absent or null member always yields the fallback.
bool JsonReader::Bool(const json& obj, const std::string& parent, const std::string& key, bool fallback) const {
  const json* v = Get(obj, parent, key, false);
  if (!v) return fallback;
  if (!v->is_boolean()) Fail(Path(parent, key), "must be true or false");
  return v->get<bool>();
}

const JsonReader::json& JsonReader::Array(const json& obj, const std::string& parent, const std::string& key,
                                          bool required) const {
  // The static empty list lets an absent member still be returned by reference, and it outlives
  // every call.
  static const json kEmpty = json::array();
  const json* v = Get(obj, parent, key, required);
  if (!v) return kEmpty;
  NeedList(*v, Path(parent, key));
  return *v;
}

std::vector<std::string> JsonReader::Texts(const json& obj, const std::string& parent, const std::string& key) const {
  std::vector<std::string> out;
  const json& a = Array(obj, parent, key, false);
  // Each element is checked as text under its indexed path, so the third bad entry of "names" is
  // reported as "names[2]".
  for (size_t i = 0; i < a.size(); ++i) out.push_back(Text(a[i], Index(Path(parent, key), i)));
  return out;
}

std::string JsonReader::DateText(const json& obj, const std::string& parent, const std::string& key,
                                 bool required) const {
  std::string d = Str(obj, parent, key, required);
  // An empty text, whether absent or written as "", is returned without the yyyymmdd check.
  if (!d.empty() && !ParseYmd(d)) Fail(Path(parent, key), "must be a date written yyyymmdd (\"" + d + "\")");
  return d;
}

std::string JsonReader::Amount(const json& obj, const std::string& parent, const std::string& key,
                               bool required) const {
  const json* v = Get(obj, parent, key, required);
  if (!v) return {};
  // A JSON number such as 12.5 is rejected here, and unlike Str the accepted text is not converted
  // to Windows-1252.
  if (!v->is_string()) Fail(Path(parent, key), "must be a text such as \"12.50\"");
  std::string a = v->get<std::string>();
  if (!IsAmountText(a)) Fail(Path(parent, key), "must be an amount such as \"12.50\" (\"" + a + "\")");
  return a;
}

std::string JsonReader::Currency(const json& obj, const std::string& parent, const std::string& key) const {
  std::string c = Str(obj, parent, key, true);
  // Only the length is checked, not whether the three characters are letters.
  if (c.size() != 3) Fail(Path(parent, key), "must be a three-letter currency code");
  return c;
}

Money JsonReader::MoneyOf(const json& obj, const std::string& parent, const std::string& key, bool required) const {
  const json* v = Get(obj, parent, key, required);
  Money m;
  // When absent, a default Money is returned; when present, both currency and amount are required,
  // because Amount defaults to required.
  if (!v) return m;
  std::string path = Path(parent, key);
  NeedObject(*v, path);
  m.currency = Currency(*v, path, "currency");
  m.amount = Amount(*v, path, "amount");
  return m;
}

std::vector<TaxItem> JsonReader::Taxes(const json& obj, const std::string& parent, const std::string& key) const {
  std::vector<TaxItem> out;
  const json& a = Array(obj, parent, key, false);
  std::string path = Path(parent, key);
  for (size_t i = 0; i < a.size(); ++i) {
    std::string p = Index(path, i);
    NeedObject(a[i], p);
    TaxItem t;
    t.code = Str(a[i], p, "code", true);
    // Only the length of the tax code is checked, after Str has already required the member.
    if (t.code.size() != 2) Fail(Path(p, "code"), "must be a two-letter tax code");
    t.amount = Amount(a[i], p, "amount");
    out.push_back(t);
  }
  return out;
}

// Takes the list itself instead of a member of an object, so the caller supplies the full path,
// and placeKey names the member that holds the three-letter code.
std::vector<PlaceAmount> JsonReader::Places(const json& a, const std::string& path, const char* placeKey) const {
  std::vector<PlaceAmount> out;
  NeedList(a, path);
  for (size_t i = 0; i < a.size(); ++i) {
    std::string p = Index(path, i);
    NeedObject(a[i], p);
    PlaceAmount x;
    x.place = Str(a[i], p, placeKey, true);
    // Only the length is checked, so any three characters are accepted.
    if (x.place.size() != 3) Fail(Path(p, placeKey), "must be a three-letter code");
    x.amount = Amount(a[i], p, "amount");
    out.push_back(x);
  }
  return out;
}

}  // namespace kf::training
