#include "booking/stored_fare_detail.h"

#include "booking/filed_fare_sheet.h"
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

constexpr int kMaxTaxItems = 100;  // the answer's tax item list
constexpr int kMaxSiblings = 100;  // the walk gives up when no DocumentSelect comes

// The items of a list element's first array child: TaxDataAry/TaxData and the like.
XmlNodeList ArrayItems(const XmlElement& parent, const std::string& array, const std::string& item) {
  return parent.FirstElement(array).getElementsByTagName(item);
}

void ReadSiblings(XmlElement node, StoredFareDetail& detail) {
  std::vector<std::string> taxes;
  StoredFarePassengerGroup* group = nullptr;  // the latest passenger description
  for (int step = 0; step < kMaxSiblings && !node.IsNull(); ++step, node = node.nextSibling()) {
    const std::string name = node.nodeName();
    if (name == "DocumentSelect") break;

    if (name == "GenQuoteDetails") {
      taxes.clear();
      const XmlNodeList taxDataItems = ArrayItems(node, "TaxDataAry", "TaxData");
      for (const XmlElement& t : taxDataItems.items()) {
        if (static_cast<int>(taxes.size()) >= kMaxTaxItems) break;
        taxes.push_back(t.FirstText("Country") + Trim(t.FirstText("Amt")));
      }
    } else if (name == "AgntEnteredPsgrDescInfo") {
      StoredFarePassengerGroup g;
      const XmlNodeList appliesToItems = ArrayItems(node, "ApplesToAry", "AppliesTo");
      for (const XmlElement& a : appliesToItems.items()) g.passengers += a.FirstText("AbsNameNum");
      g.taxes = taxes;
      detail.groups.push_back(std::move(g));
      group = &detail.groups.back();
    } else if (name == "SegRelatedInfo") {
      StoredFareSegmentDates d;
      d.segment = Trim(node.FirstText("RelSegNum"));
      d.nvb = StoredFareDate(node.FirstText("NotValidBeforeDt"));
      d.nva = StoredFareDate(node.FirstText("NotValidAfterDt"));
      if (group != nullptr && (!d.nvb.empty() || !d.nva.empty())) group->dates.push_back(std::move(d));
    } else if (name == "PsgrFacilityCharge") {
      const XmlNodeList pFCItems = ArrayItems(node, "PFCAry", "PFC");
      for (const XmlElement& p : pFCItems.items()) {
        StoredFareCityAmount a{p.FirstText("Airp"), "XF" + PlainNumText(Val(p.FirstText("Amt")))};
        if (group != nullptr) group->pfcs.push_back(std::move(a));
      }
    } else if (name == "TaxBreakdown") {
      const int decimals = static_cast<int>(ValInt(node.FirstText("DecPos")));
      const XmlNodeList taxItems = ArrayItems(node, "TaxAry", "Tax");
      for (const XmlElement& t : taxItems.items()) {
        StoredFareCityAmount a{t.FirstText("City"),
                               "ZP" + FormatDot00(ImpliedDecimalAmount(t.FirstText("Amt"), decimals))};
        if (group != nullptr) group->zps.push_back(std::move(a));
      }
    }
  }
}

// The first row from the first body row down whose text in col satisfies test, or 0.
template <typename Test>
int FindBodyRow(const Sheet& s, int col, Test test) {
  for (int r = ffsheet::kFirstBodyRow; r <= s.MaxRows(); ++r)
    if (test(s.At(col, r).text)) return r;
  return 0;
}

void SetWithLoaded(Sheet& s, int col, int row, const std::string& text) {
  s.SetText(col, row, text);
  s.SetText(ffsheet::Loaded(col), row, text);
}

}  // namespace

StoredFareDetailRead ReadStoredFareDetail(const XmlDocument& doc) {
  StoredFareDetailRead read;
  if (BookingAnswerFails(doc, false)) {
    read.stop = kNoBookingMessage;
    return read;
  }
  XmlElement quote = doc.FirstElement("DocProdDisplayStoredQuote");
  if (quote.IsNull()) {
    read.stop = "Booking has no valid Filed fare";
    return read;
  }
  try {
    ReadSiblings(quote.FirstElement("FareNumInfo"), read.detail);
  } catch (const RuntimeError& e) {
    // What was read before the missing element stays in the detail.
    read.fault = e;
  }
  return read;
}

bool GroupAppliesToSheet(const StoredFarePassengerGroup& group, const Sheet& sheet) {
  const std::string digit = Mid(sheet.At(ffsheet::kRowLabel, ffsheet::kPassengerRow).text, 3, 1);
  return !digit.empty() && InStrNoCase(group.passengers, digit) > 0;
}

void PlaceStoredFareGroup(const StoredFarePassengerGroup& group, Sheet& s) {
  using namespace ffsheet;
  if (int fareRow = FindBodyRow(s, kRowLabel, [](const std::string& t) { return t == kFareLabel; }); fareRow > 0) {
    for (int i = 0; i < static_cast<int>(group.taxes.size()) && i < kTaxSlots; ++i) {
      const std::string& tax = group.taxes[static_cast<size_t>(i)];
      if (tax.empty()) break;
      SetWithLoaded(s, kFirstTax + i % kTaxesPerRow, fareRow + i / kTaxesPerRow, tax);
    }
  }
  // The first row of each segment number, read once for all the dates.
  std::vector<std::pair<long, int>> segmentRows;
  if (!group.dates.empty())
    for (int r = kFirstBodyRow; r <= s.MaxRows(); ++r) {
      const std::string& t = s.At(kSegment, r).text;
      if (t.find_first_not_of(' ') == std::string::npos) continue;
      const long seg = ValInt(t);
      bool known = false;
      for (const auto& sr : segmentRows) known = known || sr.first == seg;
      if (!known) segmentRows.emplace_back(seg, r);
    }
  for (const StoredFareSegmentDates& d : group.dates) {
    const long seg = ValInt(d.segment);
    int row = 0;
    for (const auto& sr : segmentRows)
      if (sr.first == seg) {
        row = sr.second;
        break;
      }
    if (row == 0) continue;
    if (!d.nvb.empty()) SetWithLoaded(s, kNvb, row, d.nvb);
    if (!d.nva.empty()) SetWithLoaded(s, kNva, row, d.nva);
  }
  // The PFC goes in front of the cell's text and the ZP behind it: "XF4.5ZP3.80".
  for (const StoredFareCityAmount& a : group.pfcs) {
    int row = FindBodyRow(s, kDeparture, [&a](const std::string& t) { return t == a.city; });
    if (row == 0) continue;
    for (int col : {kXfZp, Loaded(kXfZp)}) s.SetText(col, row, a.text + s.At(col, row).text);
  }
  for (const StoredFareCityAmount& a : group.zps) {
    int row = FindBodyRow(s, kDeparture, [&a](const std::string& t) { return t == a.city; });
    if (row == 0) continue;
    for (int col : {kXfZp, Loaded(kXfZp)}) s.SetText(col, row, s.At(col, row).text + a.text);
  }
}

void PlaceStoredFareDetail(const StoredFareDetail& detail, const std::vector<Sheet*>& fareSheets) {
  for (const StoredFarePassengerGroup& group : detail.groups)
    for (Sheet* s : fareSheets)
      if (GroupAppliesToSheet(group, *s)) PlaceStoredFareGroup(group, *s);
}

void LoadStoredFareDetail(Context& ctx, Grid& farFF, int fareNumber) {
  std::vector<Sheet*> fareSheets;
  const std::string tag = ffsheet::FareTag(fareNumber);
  for (int k = 1; k <= farFF.SheetCount(); ++k)
    if (farFF.sheet(k).At(ffsheet::kTag, 0).text == tag) fareSheets.push_back(&farFF.sheet(k));

  auto session = ctx.host.CreateXmlSession();
  XmlDocument doc;
  RunXmlRequest(*session, req::StoredFareOnly(std::to_string(fareNumber)), doc);
  StoredFareDetailRead read = ReadStoredFareDetail(doc);
  if (!read.stop.empty()) StopWithMessage(ctx.desktop, read.stop);
  PlaceStoredFareDetail(read.detail, fareSheets);
  if (read.fault) throw *read.fault;
}

}  // namespace kf
