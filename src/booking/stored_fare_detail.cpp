#include "booking/stored_fare_detail.h"

#include <functional>
#include <vector>

#include "common/dates.h"
#include "common/text.h"
#include "forms/form.h"
#include "forms/host_calls.h"
#include "grid/grid.h"
#include "host/xmlrequest.h"

namespace kf {

Decimal ImpliedDecimalAmount(const std::string& amount, int decimals) {
  std::string s = Val(amount).ToString();
  if (decimals <= 0) return Val(s);
  std::string sign;
  if (!s.empty() && s[0] == '-') {
    sign = "-";
    s = s.substr(1);
  }
  // Too few digits for the decimal places: the missing ones are leading zeros.
  if (static_cast<long>(s.size()) < decimals) s = std::string(static_cast<size_t>(decimals) - s.size(), '0') + s;
  long whole = static_cast<long>(s.size()) - decimals;
  return Val(sign + Left(s, whole) + "." + Right(s, decimals));
}

std::string StoredFareDate(const std::string& ymd) { return YmdToDmy(ymd); }

namespace {

constexpr int kTaxSlots = 21;      // three rows of seven on a fare sheet
constexpr int kMaxTaxItems = 100;  // the answer's tax item list
constexpr int kMaxSiblings = 100;

// The first row from row 2 down whose column text satisfies the test, or 0.
int FindRowFrom2(const Sheet& s, int col, const std::function<bool(const std::string&)>& test) {
  for (int r = 2; r <= s.MaxRows(); ++r)
    if (test(s.Text(col, r))) return r;
  return 0;
}

// Calls f for every sheet tagged with the fare whose passenger digit occurs in the passenger list.
void ForMatchingSheets(Grid& g, int fareNumber, const std::string& passengers, const std::function<void(Sheet&)>& f) {
  std::string tag = "FF" + std::to_string(fareNumber);
  for (int k = 1; k <= g.SheetCount(); ++k) {
    g.SetAddressedSheet(k);
    Sheet& s = g.S();
    std::string digit = Mid(s.Text(1, 1), 3, 1);
    if (s.Text(12, 0) == tag && !digit.empty() && InStrNoCase(passengers, digit) > 0) f(s);
  }
}

void SetWithLoaded(Sheet& s, int col, int row, const std::string& text) {
  s.SetText(col, row, text);
  s.SetText(col + 11, row, text);
}

}  // namespace

void LoadStoredFareDetail(Context& ctx, Grid& farFF, int fareNumber) {
  auto session = ctx.host.CreateXmlSession();
  XmlDocument doc;
  RunXmlRequest(*session, req::StoredFareOnly(std::to_string(fareNumber)), doc);
  if (BookingAnswerFails(doc, false)) StopWithMessage(ctx.desktop, kNoBookingMessage);
  XmlNodeList quotes = doc.getElementsByTagName("DocProdDisplayStoredQuote");
  if (quotes.length() == 0) StopWithMessage(ctx.desktop, "Booking has no valid Filed fare");

  int remembered = farFF.AddressedSheet();
  std::vector<std::string> taxes;  // slot i + 1
  std::string passengers;

  XmlElement node = quotes.Item(0).getElementsByTagName("FareNumInfo").Item(0);
  for (int step = 0; step < kMaxSiblings && !node.IsNull(); ++step, node = node.nextSibling()) {
    std::string name = node.nodeName();
    if (name == "DocumentSelect") break;

    if (name == "GenQuoteDetails") {
      taxes.clear();
      XmlNodeList items = node.getElementsByTagName("TaxDataAry").Item(0).getElementsByTagName("TaxData");
      for (const XmlElement& t : items.items()) {
        if (static_cast<int>(taxes.size()) >= kMaxTaxItems) break;
        taxes.push_back(t.FirstText("Country") + Trim(t.FirstText("Amt")));
      }
    } else if (name == "AgntEnteredPsgrDescInfo") {
      passengers.clear();
      XmlNodeList items = node.getElementsByTagName("ApplesToAry").Item(0).getElementsByTagName("AppliesTo");
      for (const XmlElement& a : items.items()) passengers += a.FirstText("AbsNameNum");
      ForMatchingSheets(farFF, fareNumber, passengers, [&](Sheet& s) {
        int fareRow = FindRowFrom2(s, 1, [](const std::string& t) { return t == "FARE"; });
        if (fareRow == 0) return;
        for (int i = 0; i < static_cast<int>(taxes.size()) && i < kTaxSlots; ++i) {
          if (taxes[static_cast<size_t>(i)].empty()) break;
          SetWithLoaded(s, 5 + i % 7, fareRow + i / 7, taxes[static_cast<size_t>(i)]);
        }
      });
    } else if (name == "SegRelatedInfo") {
      std::string seg = Trim(node.FirstText("RelSegNum"));
      std::string nvb = StoredFareDate(node.FirstText("NotValidBeforeDt"));
      std::string nva = StoredFareDate(node.FirstText("NotValidAfterDt"));
      if (nvb.empty() && nva.empty()) continue;
      ForMatchingSheets(farFF, fareNumber, passengers, [&](Sheet& s) {
        int row =
            FindRowFrom2(s, 12, [&](const std::string& t) { return !Trim(t).empty() && ValInt(t) == ValInt(seg); });
        if (row == 0) return;
        if (!nvb.empty()) SetWithLoaded(s, 9, row, nvb);
        if (!nva.empty()) SetWithLoaded(s, 10, row, nva);
      });
    } else if (name == "PsgrFacilityCharge") {
      XmlNodeList items = node.getElementsByTagName("PFCAry").Item(0).getElementsByTagName("PFC");
      for (const XmlElement& p : items.items()) {
        std::string airport = p.FirstText("Airp");
        std::string text = "XF" + PlainNumText(Val(p.FirstText("Amt")));
        ForMatchingSheets(farFF, fareNumber, passengers, [&](Sheet& s) {
          int row = FindRowFrom2(s, 3, [&](const std::string& t) { return t == airport; });
          if (row == 0) return;
          s.SetText(4, row, text + s.Text(4, row));
          s.SetText(15, row, text + s.Text(15, row));
        });
      }
    } else if (name == "TaxBreakdown") {
      int decimals = static_cast<int>(ValInt(node.FirstText("DecPos")));
      XmlNodeList items = node.getElementsByTagName("TaxAry").Item(0).getElementsByTagName("Tax");
      for (const XmlElement& t : items.items()) {
        std::string city = t.FirstText("City");
        std::string text = "ZP" + FormatDot00(ImpliedDecimalAmount(t.FirstText("Amt"), decimals));
        ForMatchingSheets(farFF, fareNumber, passengers, [&](Sheet& s) {
          int row = FindRowFrom2(s, 3, [&](const std::string& c) { return c == city; });
          if (row == 0) return;
          s.SetText(4, row, s.Text(4, row) + text);
          s.SetText(15, row, s.Text(15, row) + text);
        });
      }
    }
  }
  farFF.SetAddressedSheet(remembered);
}

}  // namespace kf
