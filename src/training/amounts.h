// Amounts as the training host's scenarios and entries write them: texts with "." as the
// decimal point ("850.00", "24500000").
#pragma once
#include <string>

namespace kf::training {

// An amount with its currency; an empty currency means "none" (no equivalent fare).
struct Money {
  std::string currency;
  std::string amount;  // "850.00"; the digits after "." are the amount's decimals
  bool Empty() const { return currency.empty(); }
  bool operator==(const Money&) const = default;
};

// A tax: two-letter code and amount text ("US", "63.75").
struct TaxItem {
  std::string code;
  std::string amount;
  bool operator==(const TaxItem&) const = default;
};

// A passenger facility charge by airport, or a US segment tax (ZP) by city.
struct PlaceAmount {
  std::string place;   // airport (PFC) or city (ZP)
  std::string amount;  // "4.50"
  bool operator==(const PlaceAmount&) const = default;
};

// Digits with at most one "." ("12.50", "850"), as amounts are written in scenarios and entries.
bool IsAmountText(const std::string& text);

}  // namespace kf::training
