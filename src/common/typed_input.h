// Checks of what the agent types into a grid cell: dates and amounts. Typed text is checked
// strictly (never read leniently) so that nothing malformed reaches an entry.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "common/dates.h"

namespace kf {

// The outcome of a check: ok with the text to store, or refused.
struct TypedResult {
  bool ok = false;
  std::string text;
};

// A typed validity date: d/m/yyyy, dd/mm/yyyy (also a two-digit year), ddmmyyyy, ddMONyy or
// ddMON (the first such day on or after today, as the host's displays are read). Letters in
// any case; surrounding blanks ignored. Gives "dd/mm/yyyy", or "" for an empty text. Only
// real calendar dates of the years 2000 to 2099 (the host takes two-digit years).
TypedResult ParseTypedDate(std::string_view text, const Date& today);

// What an amount cell holds besides its amount.
enum class AmountForm : uint8_t {
  Plain,     // 125.50
  Currency,  // three-letter currency and the amount: USD125.50
  TaxItem,   // two-character tax code and the amount: US12.50, C48.00
  Charges,   // per-segment charges: XF4.50, ZP3.80 or XF4.50ZP3.80
};

// A typed amount: a plain decimal number with "." (or the system's decimal separator), at
// most two decimals, at most 12 digits before the point, no sign, exponent, blank or second
// separator; each amount part of the form checked alike. Gives the text with "." as the
// point, or "" for an empty text.
TypedResult CheckTypedAmount(std::string_view text, AmountForm form, char decimalSeparator);

// The forms a refusal message names.
std::string AcceptedDateForms();
std::string AcceptedAmountForms(AmountForm form);

}  // namespace kf
