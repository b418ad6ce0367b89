/*
 * Parses the two text tables below into maps once, on first use: currency code to Currency, and
 * airport to city code. FindCurrency reads the first map; SameCity passes both codes through the
 * second, where a code that is not a listed airport stands for itself. The maps use std::less<> so
 * that a string_view finds a key without building a string.
 */
#include "farecheck/tables.h"

#include <map>
#include <sstream>

namespace kf::farecheck {

namespace {

// One currency a line: code, decimals of its amounts, the unit a fare converted from NUC is
// rounded to. A currency missing here is not checked for decimals or rounding.
const char* const kCurrencyTable = R"(
AED 2 1
ARS 2 1
AUD 2 1
BDT 2 10
BHD 3 1
BRL 2 1
CAD 2 1
CHF 2 1
CLP 0 100
CNY 2 10
COP 2 100
CZK 2 10
DKK 2 5
EGP 2 1
EUR 2 1
FJD 2 1
GBP 2 1
HKD 2 10
HUF 2 100
IDR 2 1000
ILS 2 1
INR 2 1
ISK 0 100
JOD 3 1
JPY 0 100
KES 2 10
KHR 2 100
KRW 0 100
KWD 3 1
KZT 2 100
LAK 2 1000
LKR 2 10
MAD 2 1
MMK 2 100
MNT 2 100
MOP 2 10
MXN 2 1
MYR 2 1
NGN 2 10
NOK 2 5
NPR 2 10
NZD 2 1
OMR 3 1
PEN 2 1
PHP 2 1
PKR 2 10
PLN 2 1
QAR 2 1
RUB 2 10
SAR 2 1
SEK 2 5
SGD 2 1
THB 2 10
TND 3 1
TRY 2 1
TWD 2 10
UAH 2 1
USD 2 1
VND 0 1000
XAF 0 100
XOF 0 100
XPF 0 100
ZAR 2 1
)";

// One city a line: its code, then the airports that serve it.
const char* const kCityTable = R"(
BER BER SXF TXL
BJS PEK PKX NAY
BKK BKK DMK
BUE EZE AEP
CHI ORD MDW
DFW DFW DAL
DTT DTW
HOU IAH HOU
JKT CGK HLP
LON LHR LGW STN LTN LCY SEN
MIL MXP LIN BGY
MOW SVO DME VKO
NYC JFK LGA EWR
OSA KIX ITM UKB
PAR CDG ORY BVA
RIO GIG SDU
ROM FCO CIA
SAO GRU CGH VCP
SEL ICN GMP
SHA PVG SHA
STO ARN BMA NYO
TYO NRT HND
WAS IAD DCA BWI
YMQ YUL YMX
YTO YYZ YTZ
)";

const std::map<std::string, Currency, std::less<>>& Currencies() {
  static const std::map<std::string, Currency, std::less<>> table = [] {
    std::map<std::string, Currency, std::less<>> m;
    std::istringstream in(kCurrencyTable);
    Currency c;
    std::string unit;
    // Reading stops at the first line that is not a code, a whole number and a word. One Currency
    // is reused for every line, and a code listed twice keeps its last line.
    while (in >> c.code >> c.decimals >> unit) {
      c.roundUnit = Decimal::Parse(unit);
      m[c.code] = c;
    }
    return m;
  }();
  return table;
}

// Airport -> city code.
const std::map<std::string, std::string, std::less<>>& CityOfAirport() {
  static const std::map<std::string, std::string, std::less<>> table = [] {
    std::map<std::string, std::string, std::less<>> m;
    std::istringstream in(kCityTable);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string city, airport;
      // Skips the empty first line of the raw string. An airport listed under two cities keeps the
      // later city.
      if (!(words >> city)) continue;
      while (words >> airport) m[airport] = city;
    }
    return m;
  }();
  return table;
}

// Returns the code itself when it is not a listed airport, so "ORD" gives "CHI" and "CHI" stays
// "CHI".
std::string_view CityOf(std::string_view code) {
  const auto& table = CityOfAirport();
  auto it = table.find(code);
  return it == table.end() ? code : std::string_view(it->second);
}

}  // namespace

const Currency* FindCurrency(std::string_view code) {
  const auto& table = Currencies();
  auto it = table.find(code);
  return it == table.end() ? nullptr : &it->second;
}

// Case matters here: "JFK" and "EWR" both give "NYC", but "jfk" matches only "jfk".
bool SameCity(std::string_view a, std::string_view b) { return a == b || CityOf(a) == CityOf(b); }

}  // namespace kf::farecheck
