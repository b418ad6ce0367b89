/*
 * Fills the modify-fare sheets from the host's stored fare answer. LoadStoredFareDetail sends the
 * request for one fare and stops the program on an unusable answer. It then hands each passenger
 * group to every sheet whose passenger the group names. Each value is written to its cell and to
 * that cell's loaded copy, so each placed cell ends up equal to its loaded copy. The Grid overload
 * chooses sheets by the fare tag in row 0 and keeps nothing of the detail.
 */
#include "fareops/stored_fare_sheet.h"

#include "booking/filed_fare_sheet.h"
#include "common/text.h"
#include "forms/form.h"
#include "forms/host_calls.h"
#include "grid/grid.h"
#include "host/xmldom.h"
#include "host/xmlrequest.h"

namespace kf {

namespace {

// The first row from the first body row down whose text in col satisfies test, or 0.
template <typename Test>
int FindBodyRow(const Sheet& s, int col, Test test) {
  // Rows are scanned top down from the first body row through MaxRows, so only the first match
  // counts; 0 means no row matched, and every caller then skips the value.
  for (int r = ffsheet::kFirstBodyRow; r <= s.MaxRows(); ++r)
    if (test(s.At(col, r).text)) return r;
  return 0;
}

void SetWithLoaded(Sheet& s, int col, int row, const std::string& text) {
  s.SetText(col, row, text);
  s.SetText(ffsheet::Loaded(col), row, text);
}

}  // namespace

bool GroupAppliesToSheet(const StoredFarePassengerGroup& group, const Sheet& sheet) {
  // A label shorter than three characters gives an empty digit, which counts as no match instead
  // of being searched for; a result above 0 means the digit occurs in the group's passenger text.
  const std::string digit = Mid(sheet.At(ffsheet::kRowLabel, ffsheet::kPassengerRow).text, 3, 1);
  return !digit.empty() && InStrNoCase(group.passengers, digit) > 0;
}

void PlaceStoredFareGroup(const StoredFarePassengerGroup& group, Sheet& s) {
  using namespace ffsheet;
  if (int fareRow = FindBodyRow(s, kRowLabel, [](const std::string& t) { return t == kFareLabel; }); fareRow > 0) {
    // Taxes fill kTaxesPerRow columns and then go on to the next row: with kTaxesPerRow of 3,
    // index 4 lands in column kFirstTax + 1 on fareRow + 1. The first empty tax ends the list, and
    // at most kTaxSlots are placed.
    for (int i = 0; i < static_cast<int>(group.taxes.size()) && i < kTaxSlots; ++i) {
      const std::string& tax = group.taxes[static_cast<size_t>(i)];
      if (tax.empty()) break;
      SetWithLoaded(s, kFirstTax + i % kTaxesPerRow, fareRow + i / kTaxesPerRow, tax);
    }
  }
  // The first row of each segment number, read once for all the dates.
  std::vector<std::pair<long, int>> segmentRows;
  // A segment cell that is empty or all spaces belongs to no segment. A number already seen keeps
  // its first row, so later rows of the same number get no dates.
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
    // A date for a segment the sheet lacks is dropped, and an empty NVB or NVA leaves the cell's
    // current text as it is.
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

void LoadStoredFareDetail(Context& ctx, const std::vector<Sheet*>& fareSheets, int fareNumber, StoredFareDetail& into) {
  auto session = ctx.host.CreateXmlSession();
  XmlDocument doc;
  RunXmlRequest(*session, req::StoredFareOnly(std::to_string(fareNumber)), doc);
  StoredFareDetailRead read = ReadStoredFareDetail(doc, StoredFareRequest::FareOnly);
  if (read.status != StoredFareStatus::kUsable) StopWithMessage(ctx.desktop, FareOnlyStopMessage(read.status));
  // Placing must come before the move, which leaves read.detail moved-from. The fault is thrown
  // only after both steps, so the part read before it is on the sheets and in into.
  PlaceStoredFareDetail(read.detail, fareSheets);
  into = std::move(read.detail);
  if (read.fault) throw *read.fault;
}

void LoadStoredFareDetail(Context& ctx, Grid& farFF, int fareNumber) {
  std::vector<Sheet*> fareSheets;
  const std::string tag = ffsheet::FareTag(fareNumber);
  for (int k = 1; k <= farFF.SheetCount(); ++k)
    if (farFF.sheet(k).At(ffsheet::kTag, 0).text == tag) fareSheets.push_back(&farFF.sheet(k));
  StoredFareDetail detail;
  LoadStoredFareDetail(ctx, fareSheets, fareNumber, detail);
}

}  // namespace kf
