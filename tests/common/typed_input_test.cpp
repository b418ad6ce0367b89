#include "common/typed_input.h"

#include <gtest/gtest.h>

namespace kf {
namespace {

struct DateCase {
  const char* typed;
  bool ok;
  const char* stored;
};

// Today for the short forms: 20 March 2026.
constexpr Date kToday{2026, 3, 20};

TEST(TypedDate, AcceptedFormsAndRealDatesOnly) {
  const DateCase cases[] = {
      {"5/3/2024", true, "05/03/2024"},    // d/m/yyyy is day first, never 3 May or NVA2/1/FEB24
      {"1/12/2024", true, "01/12/2024"},   //
      {"05/11/2024", true, "05/11/2024"},  // dd/mm/yyyy kept as it is
      {"20012027", true, "20/01/2027"},    // ddmmyyyy: 20 JAN, not 20 DEC
      {"05NOV24", true, "05/11/2024"},     // ddMONyy
      {"05nov24", true, "05/11/2024"},     //
      {"5NOV24", true, "05/11/2024"},      //
      {"5/3/24", true, "05/03/2024"},      // a two-digit year is 20yy
      {"15APR", true, "15/04/2026"},       // ddMON: the first such day on or after today
      {"10MAR", true, "10/03/2027"},       //   already past this year: next year
      {"20MAR", true, "20/03/2026"},       //   today itself
      {"29FEB", true, "29/02/2028"},       //   waits for a leap year
      {"29/02/2024", true, "29/02/2024"},  // leap year
      {"29/02/2025", false, ""},           // common year
      {"29FEB25", false, ""},              //
      {"29022100", false, ""},             // beyond the two-digit years
      {"31/04/2024", false, ""},           // April has 30 days
      {"31APR", false, ""},                //
      {"00/01/2024", false, ""},           //
      {"12/13/2024", false, ""},           // month first is not a form
      {"1/1/1999", false, ""},             //
      {"abc", false, ""},                  //
      {"05XYZ24", false, ""},              //
      {"05NOV2024", false, ""},            //
      {"5/3/202", false, ""},              //
      {"5/3", false, ""},                  //
      {"1/2/3/2024", false, ""},           //
      {"123/1/2024", false, ""},           //
      {"2001202", false, ""},              //
      {"-5/3/2024", false, ""},            //
      {"", true, ""},                      // empty clears the date
      {"   ", true, ""},                   //
      {" 05/11/2024 ", true, "05/11/2024"},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.typed);
    const TypedResult r = ParseTypedDate(c.typed, kToday);
    EXPECT_EQ(r.ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(r.text, c.stored);
    }
  }
}

struct AmountCase {
  AmountForm form;
  char separator;
  const char* typed;
  bool ok;
  const char* stored;
};

TEST(TypedAmount, PlainDecimalsInEveryForm) {
  const AmountForm P = AmountForm::Plain, C = AmountForm::Currency, T = AmountForm::TaxItem, X = AmountForm::Charges;
  const AmountCase cases[] = {
      {P, '.', "125.50", true, "125.50"},
      {P, '.', "125", true, "125"},
      {P, '.', ".5", true, ".5"},
      {P, '.', "0.12", true, "0.12"},
      {P, '.', "2.675", false, ""},  // three decimals
      {P, '.', "1.005", false, ""},
      {P, '.', "1E3", false, ""},    // exponent
      {P, '.', "12,50", false, ""},  // not the system's separator
      {P, ',', "12,50", true, "12.50"},
      {P, ',', "12.50", true, "12.50"},
      {P, ',', "1,2.3", false, ""},  // a second separator
      {P, '.', "1.2.3", false, ""},
      {P, '.', "-5.00", false, ""},  // sign
      {P, '.', "+5.00", false, ""},
      {P, '.', "1 000", false, ""},  // blank inside
      {P, '.', ".", false, ""},
      {P, '.', "123456789012.99", true, "123456789012.99"},  // 12 digits before the point
      {P, '.', "1234567890123", false, ""},
      {P, '.', "123456789012345678901234567890", false, ""},
      {P, '.', "", true, ""},
      {C, '.', "USD637.50", true, "USD637.50"},
      {C, ',', "EUR12,5", true, "EUR12.5"},
      {C, '.', "USD2.675", false, ""},
      {C, '.', "637.50", false, ""},  // no currency
      {C, '.', "USD", false, ""},     // no amount
      {C, '.', "US637.50", false, ""},
      {C, '.', "USD-5", false, ""},
      {T, '.', "US12.50", true, "US12.50"},
      {T, '.', "C48.00", true, "C48.00"},  // a code ending in a digit
      {T, '.', "US2.675", false, ""},
      {T, '.', "12.50", false, ""},  // no code
      {T, '.', "US", false, ""},
      {T, '.', "US1E3", false, ""},
      {X, '.', "XF4.50", true, "XF4.50"},
      {X, '.', "XF4.5ZP3.80", true, "XF4.5ZP3.80"},
      {X, '.', "ZP3.80", true, "ZP3.80"},
      {X, ',', "XF4,50ZP3,80", true, "XF4.50ZP3.80"},
      {X, '.', "XF5.60ZP5.005", false, ""},  // each part checked
      {X, '.', "XF5.605ZP5.00", false, ""},
      {X, '.', "XF4.50ZP", false, ""},
      {X, '.', "ZP3.80XF4.50", false, ""},  // XF comes first
      {X, '.', "XF1XF2", false, ""},
      {X, '.', "YQ4.50", false, ""},
      {X, '.', "4.50", false, ""},
  };
  for (const AmountCase& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " sep " + c.separator + " form " + std::to_string(static_cast<int>(c.form)));
    const TypedResult r = CheckTypedAmount(c.typed, c.form, c.separator);
    EXPECT_EQ(r.ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(r.text, c.stored);
    }
  }
}

}  // namespace
}  // namespace kf
