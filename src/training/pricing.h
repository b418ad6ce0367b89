// Answers of the fare quote: the quote entries, the fare construction and the filing of
// an option, from the scenario's "pricing" section. Called by the training host before its
// own answers.
//
// Entries answered (everything that begins with "FQ"):
//   FQ[-ACCOUNT][@BASIS]{/modifier}   the main quote; when priced, the fares are filed
//   FQ.Y{/modifier}                   economy quote (alternative 1)
//   FQBA<sep><sep>-AB[-ACCOUNT:NR]{/modifier}, FQBB<sep><sep>-AB[-ACCOUNT]{/modifier}
//                                     best-buy quotes (alternatives 2 and 3)
//   FQ/S2-3@YLOW.5@YLOW[/P...]/CUA:USD/ET[:N]   files the option whose fare bases these are
//   FQN<n>                            fare construction of fare line n of the last quote
// Modifiers: /S<segments> ("2-3.5"), /P<passengers> ("1.3*C05": a type after "*" replaces
// the booking's), /X<transit segments>, /C<plating carrier>[:<currency>], /ET, :N (public
// fares only). No /S: every unflown air or open segment; no /P: every passenger with the
// type the booking gives it (INF for an infant, the P-C remark's code, else ADT).
// No currency after the carrier (the "/ET" form) prices in the local currency.
//
// The "pricing" section (JSON object; every member optional):
//
//   "localCurrency": "VND"      currency of a quote that names none (default "VND")
//   "noFare": {"FQ": "...", "FQ.Y": "...", "FQBA": "...", "FQBB": "...", "FILE": "..."}
//                               the line answered when nothing prices; defaults:
//                               "NO VALID FARE FOR INPUT CRITERIA" for FQ and FQ.Y,
//                               "NO FARES AVAILABLE" for FQBA and FQBB,
//                               "UNABLE TO FILE - NO FARE FOR FARE BASIS" for a filing
//   "solutions": [ ... ]        the priced journeys, tried in this order
//
// A solution:
//   "name": "booked fare"       free text for the scenario's reader
//   "quotes": ["FQ", "FQ.Y", "FQBA", "FQBB"]
//                               the quote forms that find it (default ["FQ"]); a main
//                               quote with a forced basis (@BASIS) finds, whatever this
//                               list says, the solutions whose components all carry BASIS;
//                               a filing finds the solution whose component bases match
//   "account": "ABC"            found only with this account code (FQ-ABC, -AB-ABC); with
//                               an account code these solutions are tried first, then the
//                               ones without account
//   "public": true              false: not found with ":N" (default: true without an
//                               account, false with one)
//   "carriers": ["UA"]          plating carriers it is found with (default: any; an empty
//                               carrier field finds it too)
//   "transit": [2]              found only when exactly these segments are marked /X
//   "guaranteed": true          best-buy lines begin "FQG " (false: "FQM ")
//   "answer": ["UNABLE TO PRICE - CHECK ITINERARY"]
//                               the host answers these lines instead of a price
//   "components": [{"segments": [2, 3], "basis": "YLOW", "designator": "CH25"}, ...]
//                               required: the fare components in journey order; the
//                               solution is found only when the quoted segments are
//                               exactly the segments of its components
//   "fares": {"ADT": {...}, "C05": {...}, "CNN": {...}, "INF": {...}}
//                               required: the fare per passenger type; a type without its
//                               own entry takes "CNN" when it is a child code (C and two
//                               digits), else "ADT"; a passenger without a fare leaves
//                               the solution unfound
// A passenger type's fare:
//   "prices": [{"currency": "USD", "fare": "850.00", "taxes": [{"code": "US", "amount": "63.75"}]}]
//                               required: the fare and taxes per currency of sale; the
//                               solution is found only in these currencies
//   "base": {"currency": "USD", "amount": "850.00"}
//                               the fare in its own currency, filed as the base fare with
//                               the price as its equivalent (default: the price itself)
//   "bases": ["YLOWCH", ...], "designators": ["CH25", ...]   per component, replacing the
//                               component's basis and designator for this type
//   "baggage": "2PC", "validity": "flight" (not valid before/after = the flight date),
//   "roe": "1.00", "fareCalculation": "...", "endorsement": "...", "infoMessages": [...],
//   "pfc": [{"airport": "SFO", "amount": "4.50"}],
//   "zp": {"decPos": 2, "items": [{"city": "SFO", "amount": "5.20"}]}
//                               carried into the filed fare (the fare calculation is
//                               built from the components when not given)
//
// Without "solutions" the host prices the booking as filed: one solution, found by every
// quote form, built from the first filed fare of each passenger type (components joined
// over connections, the filed amounts, taxes and segment data). A fare with an equivalent
// is sold in the equivalent's currency and in its own, the taxes converted at the rate of
// the two amounts.
//
// Fare lines (line 0 echoes the entry, "@" written as "<PILLOW/>"):
//   FQ.Y:  "FQM " pax 5-11, currency 15-17, fare 18-29, taxes 33-40, total 43-53, PTC 55-57
//   FQBA/FQBB one-line form: "FQG " pax 5-10, bases 12-21, currency 23-25, fare 27-34,
//          taxes 35-42, total 43-53, PTC 55-57; when the bases need more room, two lines:
//          "FQG " pax 5-11, bases from 13; then currency 20-22, blanks 23-26, fare 27-34,
//          taxes 35-42, total 43-53, PTC 55-57
//   FQN:   the fare calculation, then "   FARE  COMPONENT   BASIS" and one line per
//          component: its number in 1-3, from 10 "ORG DST BASIS" padded to 22, six blanks,
//          carrier and segments.
// Amounts are per passenger.
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "training/state.h"

namespace kf::training {

// The answer screens to a quote entry, or nullopt when the entry is not one of them.
std::optional<std::vector<std::vector<std::string>>> AnswerPricingEntry(TrainingState& state, const std::string& entry);

}  // namespace kf::training
