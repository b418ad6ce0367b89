// The pricing section of a training scenario ("pricing" in scenarios/*.json): the quote
// solutions the training host prices with. Read on its own, so that the scenario reader
// checks the section without the pricing entries.
#pragma once
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/text.h"
#include "training/amounts.h"

namespace kf::training::pricing {

struct Price {
  std::string currency;
  std::string fare;
  std::vector<TaxItem> taxes;
};

// Segment data of a filed fare, kept when the solution is derived from the booking.
struct SegmentData {
  std::string notValidBefore, notValidAfter, baggage;
};

struct TypeFare {
  std::optional<Money> base;
  std::vector<Price> prices;
  std::vector<std::string> bases, designators;  // per component; empty: the component's
  std::string baggage;
  bool flightValidity = false;
  std::string roe, fareCalculation, endorsement;
  std::vector<std::string> infoMessages;
  std::vector<PlaceAmount> pfc;
  int zpDecPos = 2;
  std::vector<PlaceAmount> zp;
  std::map<int, SegmentData> segmentData;

  const Price* PriceIn(const std::string& currency) const {
    for (const auto& p : prices)
      if (p.currency == currency) return &p;
    return nullptr;
  }
};

struct Component {
  std::vector<int> segments;
  std::string basis, designator;
};

struct Solution {
  std::vector<std::string> quotes;
  std::string account;
  bool isPublic = true;
  std::vector<std::string> carriers;
  std::optional<std::set<int>> transit;
  bool guaranteed = true;
  std::vector<std::string> answer;
  std::vector<Component> components;
  std::vector<std::pair<std::string, TypeFare>> fares;

  const TypeFare* Find(const std::string& type) const {
    for (const auto& [t, f] : fares)
      if (t == type) return &f;
    return nullptr;
  }
  // The fare a passenger type pays: its own, a child's generic one, else the adult one.
  const TypeFare* FareFor(const std::string& type) const {
    if (const TypeFare* f = Find(type)) return f;
    if (type.size() == 3 && type[0] == 'C' && IsDigit(type[1]) && IsDigit(type[2]))
      if (const TypeFare* f = Find("CNN")) return f;
    return Find("ADT");
  }
  std::set<int> Segments() const {
    std::set<int> s;
    for (const auto& c : components) s.insert(c.segments.begin(), c.segments.end());
    return s;
  }
  bool FoundBy(const std::string& form) const { return std::find(quotes.begin(), quotes.end(), form) != quotes.end(); }
};

struct Pricing {
  std::string localCurrency = "VND";
  std::map<std::string, std::string> noFare;
  std::vector<Solution> solutions;
};

// Reads the section; throws std::runtime_error naming the field
// ("pricing.solutions[0].fares.ADT.prices is missing").
Pricing ReadPricingSection(const nlohmann::json& section);

}  // namespace kf::training::pricing

namespace kf::training {
// Checks a scenario's "pricing" section as ReadPricingSection does.
void CheckPricingSection(const nlohmann::json& section);
}  // namespace kf::training
