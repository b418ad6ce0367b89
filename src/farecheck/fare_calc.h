// The reader of a fare calculation (the fare construction text of a filed fare or ticket):
//
//   SFO UA X/DEN UA CHI 425.00/-NYC AA LAX 425.00 USD850.00END ZP SFODENJFK XF SFO4.5DEN4.5JFK4.5
//   LON BA NYC Q10.00 500.00 BA LON 1S75.00 500.00 NUC1085.00END ROE0.781000
//
// It reads the origin, each sector (carrier and city, "X/" or "E/" before a city, "/-" for a
// surface sector, side trips in brackets), the fare component amounts (a mileage mark "M" or
// "10M" before one is passed over), Q surcharges ("Q10.00", "Q LONNYC10.00"), stopover and
// transfer charges ("1S75.00", "2T20.00"), the total (NUC or a currency, then "END" or the end
// of the text) and after "END" the rate of exchange and the XF and ZP breakdowns; other words
// after "END" are passed over. The sheets show the text with its END part cut off, so "END"
// is not required.
//
// A text it cannot read completely is refused with the reason: the checks then say "not
// checked" rather than judge a fare they misread.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/number.h"

namespace kf::farecheck {

// An amount as written: its value and how many decimals it shows.
struct WrittenAmount {
  Decimal value;
  int decimals = 0;
  std::string text;
};

// One sector: the city it reaches and how.
struct Sector {
  std::string city;
  bool surface = false;  // "/-CITY": no flight, the passenger travels there otherwise
};

// One item of a tax breakdown: an airport or city and its amount (none when only the city
// is listed, as in "ZP SFODEN").
struct BreakdownItem {
  std::string city;
  std::optional<WrittenAmount> amount;
};

struct FareCalculation {
  std::string origin;
  std::vector<Sector> sectors;
  // Everything that adds up to the total: fare component amounts, surcharges, charges.
  std::vector<WrittenAmount> parts;
  std::string totalUnit;  // "NUC" or a currency code
  WrittenAmount total;
  std::optional<WrittenAmount> roe;              // from "ROE" after "END"
  std::optional<std::vector<BreakdownItem>> xf;  // "XF" after "END"
  std::optional<std::vector<BreakdownItem>> zp;  // "ZP" after "END"
};

// Reads the text (letter case does not matter). On a text it cannot read, returns nullopt
// and sets why to a short reason ("\"P\" at character 25 is not read").
std::optional<FareCalculation> ReadFareCalculation(std::string_view text, std::string& why);

// An amount written as digits with an optional point and decimals ("425.00", "4.5", "25300"),
// at most 12 digits before the point and 10 after; nullopt for anything else.
std::optional<WrittenAmount> ReadWrittenAmount(std::string_view text);

}  // namespace kf::farecheck
