// Reads the members of the training host's JSON files (scenarios and their pricing section)
// with one set of checks, naming the file and the member's path ("segments[2].board") in
// every complaint. Texts are converted to Windows-1252 as they are read.
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "training/amounts.h"

namespace kf::training {

class JsonReader {
 public:
  using json = nlohmann::json;

  // file: the name that starts every complaint; empty for a section read on its own.
  explicit JsonReader(std::string file = {}) : file_(std::move(file)) {}

  // Throws std::runtime_error "FILE: PATH WHAT" (or "PATH WHAT" without a file).
  [[noreturn]] void Fail(const std::string& path, const std::string& what) const;

  static std::string Path(const std::string& parent, const std::string& key) {
    return parent.empty() ? key : parent + "." + key;
  }
  static std::string Index(const std::string& parent, size_t i) { return parent + "[" + std::to_string(i) + "]"; }

  // The member, or nullptr when it is absent or null.
  static const json* Get(const json& obj, const std::string& key);
  // The member, or nullptr when it is absent or null and not required.
  const json* Get(const json& obj, const std::string& parent, const std::string& key, bool required) const;
  const json& Need(const json& obj, const std::string& parent, const std::string& key) const {
    return *Get(obj, parent, key, true);
  }

  void NeedObject(const json& v, const std::string& path) const;
  void NeedList(const json& v, const std::string& path) const;

  // A text value.
  std::string Text(const json& v, const std::string& path) const;
  // A text member; fallback when absent and not required.
  std::string Str(const json& obj, const std::string& parent, const std::string& key, bool required,
                  const std::string& fallback = {}) const;
  int Int(const json& obj, const std::string& parent, const std::string& key, bool required, int fallback = 0) const;
  bool Bool(const json& obj, const std::string& parent, const std::string& key, bool fallback = false) const;
  // A list member; empty when absent and not required.
  const json& Array(const json& obj, const std::string& parent, const std::string& key, bool required) const;
  std::vector<std::string> Texts(const json& obj, const std::string& parent, const std::string& key) const;
  // A yyyymmdd date text, or empty.
  std::string DateText(const json& obj, const std::string& parent, const std::string& key, bool required) const;
  // An amount text: digits with at most one "." ("850.00", "24500000").
  std::string Amount(const json& obj, const std::string& parent, const std::string& key, bool required = true) const;
  // A three-letter currency code (required).
  std::string Currency(const json& obj, const std::string& parent, const std::string& key) const;
  // {"currency", "amount"}; empty when absent and not required.
  Money MoneyOf(const json& obj, const std::string& parent, const std::string& key, bool required) const;
  // A list of {"code", "amount"}; empty when absent.
  std::vector<TaxItem> Taxes(const json& obj, const std::string& parent, const std::string& key) const;
  // A list of {placeKey: three-letter code, "amount"}.
  std::vector<PlaceAmount> Places(const json& a, const std::string& path, const char* placeKey) const;

 private:
  std::string file_;
};

}  // namespace kf::training
