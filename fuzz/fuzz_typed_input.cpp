// Typed cell input: whatever the date and amount checks accept is in the stored form, reads
// back to itself, and can be written into an entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/dates.h"
#include "common/number.h"
#include "common/typed_input.h"

namespace {

void CheckDate(const std::string& text) {
  for (const kf::Date today : {kf::Date{2026, 12, 13}, kf::Date{2027, 2, 28}, kf::Date{2099, 12, 31}}) {
    const kf::TypedResult r = kf::ParseTypedDate(text, today);
    if (!r.ok || r.text.empty()) continue;
    // Stored as a real dd/mm/yyyy date that the entry writer takes, and stable when checked again.
    const std::optional<kf::Date> d = kf::ParseDmy(r.text);
    if (r.text.size() != 10 || !d || !d->Valid()) abort();
    if (kf::DmyToHostDate(r.text).size() != 7) abort();
    const kf::TypedResult again = kf::ParseTypedDate(r.text, today);
    if (!again.ok || again.text != r.text) abort();
  }
}

void CheckAmount(const std::string& text) {
  for (const kf::AmountForm form :
       {kf::AmountForm::Plain, kf::AmountForm::Currency, kf::AmountForm::TaxItem, kf::AmountForm::Charges}) {
    for (const char sep : {'.', ','}) {
      const kf::TypedResult r = kf::CheckTypedAmount(text, form, sep);
      if (!r.ok || r.text.empty()) continue;
      // Stored with "." only, and accepted unchanged when checked again.
      if (r.text.find(',') != std::string::npos) abort();
      const kf::TypedResult again = kf::CheckTypedAmount(r.text, form, '.');
      if (!again.ok || again.text != r.text) abort();
      if (form == kf::AmountForm::Plain) {
        // A plain amount is an exact number of at most two decimals.
        const std::optional<kf::Decimal> d = kf::Decimal::TryParse(r.text, false);
        if (!d || d->RoundHalfEven(2) != *d) abort();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckDate(text);
  CheckAmount(text);
  return 0;
}
