// Amounts: the strict parser, the lenient reader and the entry writer agree, and what is
// written reads back to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "booking/fare_update.h"
#include "common/errors.h"
#include "common/number.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    (void)kf::Val(text);
  } catch (const kf::RuntimeError& e) {
    if (e.number() != kf::kOverflowError) abort();
  }
  if (std::optional<kf::Decimal> d = kf::Decimal::TryParse(text)) {
    // Exact: the shortest text reads back to the same value, and so does the lenient reader.
    if (kf::Decimal::TryParse(d->ToString()) != d) abort();
    if (kf::Val(text) != *d) abort();
    // Rounded to cents it reads back alike, unless rounding carried it past the 27 digits held.
    const kf::Decimal r = d->RoundHalfEven(2);
    const std::string cents = r.ToFixed(2);
    if (cents.find('.') - (cents[0] == '-' ? 1 : 0) <= 27 && kf::Decimal::TryParse(cents) != r) abort();
  }
  for (char sep : {'.', ','}) {
    std::optional<std::string> sent = kf::EntryAmountNumber(text, "850.00", sep);
    if (!sent || sent->empty()) continue;
    // What goes out is a plain number with "." and holds every typed digit's value.
    std::optional<kf::Decimal> back = kf::Decimal::TryParse(*sent, false);
    if (!back || sent->find(',') != std::string::npos) abort();
    std::string typed = text;
    for (char& c : typed)
      if (c == sep) c = '.';
    std::optional<kf::Decimal> typedValue = kf::Decimal::TryParse(typed.substr(typed.find_first_not_of(' ')), false);
    if (typedValue && *typedValue != *back) abort();
  }
  return 0;
}
