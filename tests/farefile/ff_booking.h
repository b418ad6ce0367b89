// A booking for the modify-fare window tests, as the host shows it: the "*FF" list, the
// "*FB" displays (at their fixed character positions) and the stored fare detail answers.
//
// Filed fare 1: passengers 1 SMITH/JOHN MR and 2 SMITH/JANE MRS, DEN-SFO-LAX-DEN (segments
// 1 to 3), USD850.00, taxes US63.75 AY11.20 XF9.00 ZP7.60, PFC DEN and SFO 4.50, ZP DEN and
// SFO 3.80. Filed fare 2: passenger 3 DOE/ALEX MR, DEN-SFO, surface, LAX-DEN (segments 1
// and 3), USD700.00, taxes US52.50 AY5.60, no PFC or ZP.
#pragma once
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "common/text.h"

namespace kf::test {

// A display line: texts placed at 1-based character positions, blanks between.
inline std::string Cols(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string line;
  for (const auto& [pos, text] : parts) {
    // The line is padded with blanks up to column pos − 1 before WriteAt, so a part beyond the
    // current end starts exactly at its column rather than straight after the previous text.
    if (static_cast<int>(line.size()) < pos - 1) line.resize(static_cast<size_t>(pos - 1), ' ');
    line = WriteAt(line, pos, text);
  }
  return line;
}

// A fare line of the "*FF" list: "FQn" at 1, a dash at 6 and the segment field at 8. The amount is
// right-aligned in eight characters from column 31, so "1700.00" gets one leading blank and ends
// at column 38.
inline std::string FfFareLine(int n, const std::string& segs, const std::string& amount) {
  return Cols(
      {{1, "FQ" + std::to_string(n)}, {6, "-"}, {8, segs}, {19, "15FEB24"}, {27, "USD"}, {31, PadLeft(amount, 8)}});
}
// A passenger line under a fare: "Pn" at 2, the name at 6 and the passenger type at 38.
inline std::string FfPassengerLine(int p, const std::string& name, const std::string& type = "ADT") {
  return Cols({{2, "P" + std::to_string(p)}, {6, name}, {38, type}});
}

// Each fare line is followed by its passengers. Fare 1's 1700.00 is 850.00 for each of its two
// passengers, and fare 2's 700.00 is for one. "S1-3" is a range of segments, while "S1.3" lists
// segments 1 and 3.
inline std::vector<std::string> FfDisplay() {
  return {"FILED FARES EXIST FOR PNR ABC123",
          FfFareLine(1, "S1-3", "1700.00"),
          FfPassengerLine(1, "SMITH/JOHN MR"),
          FfPassengerLine(2, "SMITH/JANE MRS"),
          FfFareLine(2, "S1.3", "700.00"),
          FfPassengerLine(3, "DOE/ALEX MR"),
          "<SOM/>"};
}

// Every column title starts where SegLine writes its field: CTY at 3, FLT at 10, DATE at 17, FARE
// BASIS at 31, NVB at 47, NVA at 53, BG at 59 and SG at 63.
inline const std::string kSegmentHeader = "X CTY CX FLT CL DATE  TIME ST FARE BASIS      NVB   NVA   BG  SG";

// The carrier, class, time and status are the same on every line. The flight number is
// right-aligned in four characters, so "567" becomes " 567" under FLT.
inline std::string SegLine(const std::string& xo, const std::string& city, const std::string& flight,
                           const std::string& date, const std::string& basis, const std::string& nvb,
                           const std::string& nva, const std::string& bag, int seg) {
  return Cols({{1, xo},
               {3, city},
               {7, "UA"},
               {10, PadLeft(flight, 4)},
               {15, "Y"},
               {17, date},
               {23, "0800"},
               {28, "OK"},
               {31, basis},
               {47, nvb},
               {53, nva},
               {59, bag},
               {63, std::to_string(seg)}});
}

// Four tax slots 13 characters apart, starting at columns 11, 24, 37 and 50. Each slot has its
// amount right-aligned in seven characters and its code eight columns on. Unused slots are filled
// with dots, and taxes past the fourth are not written.
inline std::string TaxLine(const std::string& head, std::vector<std::pair<std::string, std::string>> taxes) {
  std::string line = head;
  long start = 11;
  for (int i = 0; i < 4; ++i, start += 13) {
    if (i < static_cast<int>(taxes.size()))
      line = Cols({{1, line},
                   {static_cast<int>(start), PadLeft(taxes[static_cast<size_t>(i)].second, 7)},
                   {static_cast<int>(start) + 8, taxes[static_cast<size_t>(i)].first}});
    else
      line = Cols({{1, line}, {static_cast<int>(start), "......."}, {static_cast<int>(start) + 8, ".."}});
  }
  return line;
}

// The number is written after a fixed "P0", so passenger 3 becomes "P03".
inline std::string PassengerHeader(int p, const std::string& name) {
  return Cols({{1, "P0" + std::to_string(p)}, {5, name}, {33, "ADT"}, {38, "GUARANTEED"}, {50, "LAST TKT DTE"}});
}

// The "*FB" display of fare 1 for passenger p.
inline std::vector<std::string> FbDisplayFare1(int p, const std::string& name) {
  // Fare 1 wraps its FC text in the middle of the total ("USD8" / "50.00"), so the total is only
  // whole once the two lines are joined. The components are 425.00 + 425.00 = 850.00. XF gives
  // DEN4.5 and SFO4.5, 9.00 as on the tax line, while ZP names DEN and SFO with no amounts. The
  // EQV and ROE cells hold no amounts.
  return {"*FB1P" + std::to_string(p),
          PassengerHeader(p, name),
          kSegmentHeader,
          SegLine("O", "DEN", "1234", "15MAR", "YLOW", ".....", "15MAR", "20K", 1),
          SegLine("X", "SFO", "567", "15MAR", "YLOW", ".....", "15MAR", "20K", 2),
          SegLine("O", "LAX", "890", "22MAR", "YLOW/CH", ".....", "22MAR", "20K", 3),
          "O DEN",
          Cols({{1, "FARE"},
                {6, "USD"},
                {10, PadLeft("850.00", 8)},
                {19, "EQV"},
                {23, "..."},
                {27, "........"},
                {37, "ROE"},
                {41, "<PILLOW/>..........."}}),
          TaxLine("TAXS", {{"US", "63.75"}, {"AY", "11.20"}, {"XF", "9.00"}, {"ZP", "7.60"}}),
          TaxLine("", {}),
          "FC DEN UA X/SFO UA LAX 425.00 UA DEN 425.00 USD8",
          "50.00 END ROE1.00 XF DEN4.5 SFO4.5 ZP DEN SFO",
          "ENDORSEMENTS> EB - NONREF//NO CHANGES",
          "<SOM/>"};
}

// Fare 2 has a surface line, ARNK at column 14, in place of segment 2. USD 700.00 at a rate of
// 0.921428 is 644.9996, shown as EUR 645.00. Its FC text is on one line, with "/-LAX" as the
// surface sector and 350.00 + 350.00 = 700.00.
inline std::vector<std::string> FbDisplayFare2() {
  return {"*FB2P3",
          PassengerHeader(3, "DOE/ALEX MR"),
          kSegmentHeader,
          SegLine("O", "DEN", "1234", "15MAR", "BLOW", "15MAR", "15MAR", "1PC", 1),
          Cols({{1, "X"}, {3, "SFO"}, {14, "ARNK"}}),
          SegLine("O", "LAX", "890", "22MAR", "BLOW", "22MAR", "22MAR", "1PC", 3),
          "O DEN",
          Cols({{1, "FARE"},
                {6, "USD"},
                {10, PadLeft("700.00", 8)},
                {19, "EQV"},
                {23, "EUR"},
                {27, PadLeft("645.00", 8)},
                {37, "ROE"},
                {41, "0.921428"}}),
          TaxLine("TAXS", {{"US", "52.50"}, {"AY", "5.60"}}),
          TaxLine("", {}),
          "FC DEN UA SFO 350.00 /-LAX UA DEN 350.00 USD700.00 END",
          "<SOM/>"};
}

// One TaxData element per pair: the code goes in Country and the amount in Amt, both as given.
inline std::string TaxDataXml(std::vector<std::pair<std::string, std::string>> taxes) {
  std::string s = "<GenQuoteDetails><QuoteDateTime>20240215</QuoteDateTime><TaxDataAry>";
  for (auto& [code, amt] : taxes) s += "<TaxData><Country>" + code + "</Country><Amt>" + amt + "</Amt></TaxData>";
  return s + "</TaxDataAry></GenQuoteDetails>";
}

// One AppliesTo element per passenger number, in the order given.
inline std::string AppliesToXml(std::vector<int> passengers) {
  std::string s = "<AgntEnteredPsgrDescInfo><ApplesToAry>";
  for (int p : passengers) s += "<AppliesTo><AbsNameNum>" + std::to_string(p) + "</AbsNameNum></AppliesTo>";
  return s + "</ApplesToAry></AgntEnteredPsgrDescInfo>";
}

// The segment number is written both as RelSegNum and as the one associated segment. An empty date
// is written as an empty element, and the bag is 20K on every segment.
inline std::string SegXml(int seg, const std::string& fic, const std::string& nvb, const std::string& nva) {
  return "<SegRelatedInfo><RelSegNum>" + std::to_string(seg) + "</RelSegNum><AssocSegs><SegNum>" + std::to_string(seg) +
         "</SegNum></AssocSegs><FIC>" + fic + "</FIC><TkDesignator/><NotValidBeforeDt>" + nvb +
         "</NotValidBeforeDt><NotValidAfterDt>" + nva + "</NotValidAfterDt><BagInfo>20K</BagInfo></SegRelatedInfo>";
}

// Wraps one fare's body with its fare number and a DocType of A. The FareNum element is also what
// RetrieveTape's "contains" texts match on.
inline std::string StoredFareXml(int fare, const std::string& body) {
  return "<PNRBFManagement_11><FareRedisplay><DocProdDisplayStoredQuote><FareNumInfo><FareNumAry><FareNum>" +
         std::to_string(fare) + "</FareNum></FareNumAry></FareNumInfo>" + body +
         "<DocumentSelect><DocType>A</DocType></DocumentSelect></DocProdDisplayStoredQuote></FareRedisplay>"
         "</PNRBFManagement_11>";
}

// The stored answer for fare 1: the same four taxes as the display, for passengers 1 and 2 on
// segments 1 to 3. The PFC is 4.50 at DEN and at SFO. The breakdown amounts 380 at DecPos 2 are
// 3.80 each, adding to the display's ZP7.60.
inline std::string StoredFare1Xml() {
  return StoredFareXml(
      1,
      TaxDataXml({{"US", "63.75"}, {"AY", "11.20"}, {"XF", "9.00"}, {"ZP", "7.60"}}) + AppliesToXml({1, 2}) +
          SegXml(1, "YLOW", "", "20240315") + SegXml(2, "YLOW", "", "20240315") + SegXml(3, "YLOW", "", "20240322") +
          "<PsgrFacilityCharge><PFCAry><PFC><Airp>DEN</Airp><Amt>4.50</Amt></PFC><PFC><Airp>SFO</Airp><Amt>4.50</Amt>"
          "</PFC></PFCAry></PsgrFacilityCharge>"
          "<TaxBreakdown><DecPos>2</DecPos><TaxAry><Tax><City>DEN</City><Amt>380</Amt></Tax><Tax><City>SFO</City>"
          "<Amt>380</Amt></Tax></TaxAry></TaxBreakdown>");
}

// The stored answer for fare 2 has no PFC or tax breakdown elements, and both its validity dates
// are set on each of segments 1 and 3.
inline std::string StoredFare2Xml() {
  return StoredFareXml(2, TaxDataXml({{"US", "52.50"}, {"AY", "5.60"}}) + AppliesToXml({3}) +
                              SegXml(1, "BLOW", "20240315", "20240315") + SegXml(3, "BLOW", "20240322", "20240322"));
}

inline nlohmann::json Entry(const std::string& entry, std::vector<std::string> lines) {
  // json::array({lines}) makes one page that holds all the lines.
  return {{"entry", entry}, {"pages", nlohmann::json::array({lines})}};
}

// The whole retrieve: "*FF", the three displays with their "FBI", and both stored fares.
inline nlohmann::json RetrieveTape() {
  nlohmann::json t;
  // The terminal entries in the order they are listed. The last, "FBI", is answered with the
  // single line "IGNORED".
  t["terminal"] = nlohmann::json::array({Entry("*FF", FfDisplay()), Entry("*FB1P1", FbDisplayFare1(1, "SMITH/JOHN MR")),
                                         Entry("*FB1P2", FbDisplayFare1(2, "SMITH/JANE MRS")),
                                         Entry("*FB2P3", FbDisplayFare2()), Entry("FBI", {"IGNORED"})});
  // Each XML answer is paired with a text that its request must contain, here the fare number
  // element.
  t["xml"] = nlohmann::json::array({{{"contains", "<FareNum>1</FareNum>"}, {"answer", StoredFare1Xml()}},
                                    {{"contains", "<FareNum>2</FareNum>"}, {"answer", StoredFare2Xml()}}});
  return t;
}

}  // namespace kf::test
