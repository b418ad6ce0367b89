/*
 * Builds a scenario as JSON text for a generated group booking, assembled by string concatenation
 * and no JSON library. GroupBookingScenario checks the counts, builds one list of legs with
 * Itinerary, and hands the same legs to the segments, to every filed fare and to every ticket.
 * Each fare is identical apart from its number and passengers, and each ticket is identical apart
 * from its number and passenger. The amounts come from fixed per-leg prices, so the totals follow
 * from the segment count alone.
 */
#include "training/group_booking.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace kf::training {

namespace {

// Quotes without escaping; every value passed in is a fixed text or number built in this file.
std::string Q(const std::string& s) { return "\"" + s + "\""; }

std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
  return out;
}

// 7 gives "07"; values from 10 up are written unchanged.
std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// A booking itinerary: segment i flies cities[i-1] to cities[i], on future dates.
struct Leg {
  int number;
  std::string carrier, flight, date, board, off;
};

std::vector<Leg> Itinerary(int count) {
  // The 17 cities allow at most 16 legs, which is where the segment limit comes from.
  static const char* const kCities[] = {"SFO", "DEN", "ORD", "JFK", "BOS", "MIA", "ATL", "DFW", "IAH",
                                        "PHX", "LAS", "SEA", "PDX", "SLC", "MSP", "DTW", "LAX"};
  std::vector<Leg> legs;
  for (int i = 1; i <= count; ++i) {
    Leg l;
    l.number = i;
    // Odd legs are UA and even legs AA; leg 1 is flight 117 and leg 2 is flight 134.
    l.carrier = i % 2 ? "UA" : "AA";
    l.flight = std::to_string(100 + 17 * i);
    // Two segments a day from 10 January 2027.
    l.date = "202701" + Two(10 + (i - 1) / 2);
    l.board = kCities[i - 1];
    l.off = kCities[i];
    legs.push_back(l);
  }
  return legs;
}

std::string SegmentsJson(const std::vector<Leg>& legs) {
  std::vector<std::string> items;
  for (const Leg& l : legs)
    items.push_back("{ \"number\": " + std::to_string(l.number) + ", \"kind\": \"air\", \"carrier\": " + Q(l.carrier) +
                    ", \"flight\": " + Q(l.flight) + ", \"date\": " + Q(l.date) + ", \"board\": " + Q(l.board) +
                    ", \"off\": " + Q(l.off) + ", \"class\": \"Y\", \"time\": \"0830\" }");
  return "[" + Joined(items) + "]";
}

// The passenger connects at the arrival of every leg but each fourth one and the last.
bool Connects(size_t leg, size_t legCount) { return leg % 4 != 3 && leg + 1 != legCount; }

// Fare calculation: the legs (X/ at a connection), a fare component amount at each stopover,
// the total, then the ZP and XF summary of the first four boarding cities.
std::string FareCalc(const std::vector<Leg>& legs, int perLeg, const std::string& total) {
  // With five legs the text is "SFO UA X/DEN AA X/ORD UA X/JFK AA BOS 400.00 UA MIA 100.00
  // USD500.00END ZP SFODENORDJFK XF SFO4.5DEN4.5ORD4.5JFK4.5". Legs 1 to 4 form one component, and
  // the last leg stands alone.
  std::string fc = legs.front().board;
  int legsInComponent = 0;
  for (size_t i = 0; i < legs.size(); ++i) {
    ++legsInComponent;
    const bool connects = Connects(i, legs.size());
    fc += " " + legs[i].carrier + " " + (connects ? "X/" : "") + legs[i].off;
    if (!connects) {
      fc += " " + std::to_string(perLeg * legsInComponent) + ".00";
      legsInComponent = 0;
    }
  }
  // The total is joined straight to END with no blank, a form that EndMark and
  // ComposeFareCalculation recognise.
  fc += " USD" + total + "END ZP ";
  for (size_t i = 0; i < 4 && i < legs.size(); ++i) fc += legs[i].board;
  fc += " XF ";
  for (size_t i = 0; i < 4 && i < legs.size(); ++i) fc += legs[i].board + "4.5";
  return fc;
}

std::string TaxesJson(const std::string& us, int charges) {
  // Two charges give ZP "10.40" and XF "9.00". The AY amount does not depend on the count.
  const double zp = 5.20 * charges, xf = 4.50 * charges;
  char zpText[16], xfText[16];
  std::snprintf(zpText, sizeof zpText, "%.2f", zp);
  std::snprintf(xfText, sizeof xfText, "%.2f", xf);
  return "[{ \"code\": \"US\", \"amount\": " + Q(us) + " }, { \"code\": \"ZP\", \"amount\": " + Q(zpText) +
         " }, { \"code\": \"XF\", \"amount\": " + Q(xfText) + " }, { \"code\": \"AY\", \"amount\": \"11.20\" }]";
}

std::string FareJson(int number, const std::vector<int>& passengers, const std::vector<Leg>& legs) {
  std::vector<std::string> pax, segs, pfc, zp;
  for (int p : passengers) pax.push_back(std::to_string(p));
  for (size_t i = 0; i < legs.size(); ++i) {
    const bool connects = Connects(i, legs.size());
    segs.push_back("{ \"segment\": " + std::to_string(legs[i].number) + ", \"fareBasis\": \"YLOW\", \"connection\": " +
                   (connects ? "true" : "false") + ", \"notValidBefore\": " + Q(legs[i].date) +
                   ", \"notValidAfter\": " + Q(legs[i].date) + ", \"baggage\": \"2PC\" }");
  }
  // PFC and ZP items cover the first four boarding cities, or fewer on a shorter itinerary.
  for (size_t i = 0; i < 4 && i < legs.size(); ++i) {
    pfc.push_back("{ \"airport\": " + Q(legs[i].board) + ", \"amount\": \"4.50\" }");
    zp.push_back("{ \"city\": " + Q(legs[i].board) + ", \"amount\": \"5.20\" }");
  }
  const int perLeg = 100;
  // 100 per leg, so 16 legs give a base of "1600.00".
  const std::string total = std::to_string(perLeg * static_cast<int>(legs.size())) + ".00";
  return "{ \"number\": " + std::to_string(number) + ", \"passengers\": [" + Joined(pax) +
         "], \"commission\": \"5\", \"passengerType\": \"ADT\", \"filedDate\": \"20261210\", \"segments\": [" +
         Joined(segs) + "], \"base\": { \"currency\": \"USD\", \"amount\": " + Q(total) +
         " }, \"taxes\": " + TaxesJson("120.00", 4) + ", \"pfc\": [" + Joined(pfc) +
         "], \"zp\": { \"decPos\": 2, \"items\": [" + Joined(zp) +
         "] }, \"fareCalculation\": " + Q(FareCalc(legs, perLeg, total)) +
         ", \"endorsement\": \"NONREF/PENALTY APPLIES\" }";
}

// An e-ticket on the same journey, every coupon open.
std::string TicketJson(int passenger, const std::vector<Leg>& legs) {
  std::vector<std::string> coupons;
  for (size_t i = 0; i < legs.size(); ++i) {
    const Leg& l = legs[i];
    coupons.push_back("{ \"number\": " + std::to_string(i + 1) + ", \"status\": \"OPEN\", \"date\": " + Q(l.date) +
                      ", \"board\": " + Q(l.board) + ", \"off\": " + Q(l.off) + ", \"carrier\": " + Q(l.carrier) +
                      ", \"flight\": " + Q(l.flight) + ", \"class\": \"Y\", \"fareBasis\": \"YSAVE\", " +
                      "\"notValidBefore\": " + Q(l.date) + ", \"notValidAfter\": " + Q(l.date) +
                      ", \"allowCount\": \"1\", \"allowIndicator\": \"P\" }");
  }
  // 90 per leg, so a ticket's base is below the filed fare's base for the same legs.
  const int perLeg = 90;
  const std::string total = std::to_string(perLeg * static_cast<int>(legs.size())) + ".00";
  // The number ends with the passenger as two digits, so passengers 1 to 27 each get a distinct
  // ticket number.
  return "{ \"number\": \"01673824510" + Two(passenger) + "\", \"passenger\": " + std::to_string(passenger) +
         ", \"issueDate\": \"20261120\", \"platingCarrier\": \"UA\", \"coupons\": [" + Joined(coupons) +
         "], \"base\": { \"currency\": \"USD\", \"amount\": " + Q(total) + " }, \"taxes\": " + TaxesJson("108.00", 3) +
         ", \"fareCalculation\": " + Q(FareCalc(legs, perLeg, total)) +
         ", \"endorsements\": [\"NONREF\", \"/VALID UA AA ONLY\"] }";
}

// Passengers in name groups of three (at most 9 * 3).
std::string NamesJson(int passengers) {
  // Each group of up to three passengers shares a last name; 27 passengers fill all nine last
  // names, and a last group can hold fewer than three.
  static const char* const kLast[] = {"PHAM", "VO", "DANG", "TRAN", "LE", "NGO", "BUI", "DO", "HO"};
  static const char* const kFirst[] = {"VAN AN MR", "THI BICH MRS", "VAN CUONG MR"};
  std::vector<std::string> groups;
  for (int p = 0; p < passengers; p += 3) {
    std::vector<std::string> first;
    for (int k = p; k < passengers && k < p + 3; ++k) first.push_back(Q(kFirst[k - p]));
    groups.push_back("{ \"lastName\": " + Q(kLast[(p / 3) % 9]) + ", \"firstNames\": [" + Joined(first) + "] }");
  }
  return "[" + Joined(groups) + "]";
}

std::string ScenarioJson(const std::string& description, int passengers, const std::vector<Leg>& legs,
                         const std::vector<std::string>& fares, const std::vector<std::string>& tickets) {
  return "{ \"description\": " + Q(description) +
         ", \"bookingOpen\": true, \"recordLocator\": \"BN9X4P\", \"owningPcc\": \"7SG1\", \"answerDelayMs\": 0, "
         "\"names\": " +
         NamesJson(passengers) + ", \"segments\": " + SegmentsJson(legs) + ", \"fares\": [" + Joined(fares) +
         "], \"tickets\": [" + Joined(tickets) + "] }";
}

}  // namespace

std::string GroupBookingScenario(const GroupBooking& b) {
  // The 27-passenger limit matches the nine last names of three passengers each.
  if (b.passengers < 1 || b.passengers > 27) throw std::invalid_argument("a group booking has 1 to 27 passengers");
  if (b.segments < 1 || b.segments > 16) throw std::invalid_argument("a group booking has 1 to 16 segments");
  if (b.filedFares < 0 || b.filedFares > 99) throw std::invalid_argument("a group booking has 0 to 99 filed fares");
  if (b.passengersPerFare < 1 || b.passengersPerFare > b.passengers)
    throw std::invalid_argument("a filed fare holds 1 to all passengers");
  const std::vector<Leg> legs = Itinerary(b.segments);
  std::vector<std::string> fares, tickets;
  for (int k = 1; k <= b.filedFares; ++k) {
    std::vector<int> pax;
    // Passengers are handed out in turn and wrap around: with 9 passengers and 2 per fare, fare 1
    // holds 1 and 2, and fare 5 holds 9 and 1.
    for (int i = 0; i < b.passengersPerFare; ++i) pax.push_back(((k - 1) * b.passengersPerFare + i) % b.passengers + 1);
    fares.push_back(FareJson(k, pax, legs));
  }
  // When tickets are off, the list stays empty and the scenario carries "tickets": [].
  if (b.tickets)
    for (int p = 1; p <= b.passengers; ++p) tickets.push_back(TicketJson(p, legs));
  const std::string description = std::to_string(b.passengers) + " passengers on " + std::to_string(b.segments) +
                                  " segments with " + std::to_string(b.filedFares) + " filed fares";
  return ScenarioJson(description, b.passengers, legs, fares, tickets);
}

}  // namespace kf::training
