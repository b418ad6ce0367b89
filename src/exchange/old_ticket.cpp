#include "exchange/old_ticket.h"

#include <map>

#include "common/errors.h"
#include "common/number.h"
#include "common/text.h"
#include "exchange/sheet.h"
#include "exchange/taxes.h"
#include "forms/host_calls.h"
#include "host/entry.h"
#include "host/xmlrequest.h"

namespace kf::exch {

namespace {

// An amount given in units of its smallest part: the point set decimalPlaces from the right.
Decimal ImpliedDecimals(const std::string& amount, long decimalPlaces) {
  const std::string digits = Val(amount).ToString();
  if (decimalPlaces <= 0) return Val(digits);
  return Val(AmountText(digits, std::to_string(decimalPlaces)));
}

// "/"-joined texts, the final "/" removed.
std::string SlashJoined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += p + "/";
  if (!out.empty()) out.pop_back();
  return out;
}

// Currency then amount text of the base fare, and of the equivalent fare when there is one.
std::string BaseFareText(const FareAmounts& a) { return a.currency + AmountText(a.digits, a.decimals); }
std::string EquivalentFareText(const FareAmounts& a) {
  if (a.equivCurrency.empty()) return {};
  return a.equivCurrency + AmountText(a.equivDigits, a.equivDecimals);
}

// Appends an amount row: base fare, equivalent, net fare and a last labelled cell. An amount
// the reader could not read raises its fault where that amount would stand.
int AddAmountRow(Grid& grid, const std::string& label, const FareAmounts& amounts, const std::string& lastLabel) {
  Sheet& s = grid.S();
  const int r = AddLabelRow(grid, label);
  SetLabelCell(s, kBaseFare.visible - 1, r, "Base");
  RaiseIf(amounts.fault);
  s.SetText(kBaseFare.visible, r, BaseFareText(amounts));
  SetLabelCell(s, kEquivalent.visible - 1, r, "Equivalent");
  RaiseIf(amounts.equivFault);
  s.SetText(kEquivalent.visible, r, EquivalentFareText(amounts));
  s.At(kBaseFare.visible, r).amount = AmountForm::Currency;
  s.At(kEquivalent.visible, r).amount = AmountForm::Currency;
  SetLabelCell(s, kNetFare.visible - 1, r, "Net fare");
  s.SetType(kNetFare.visible, r, CellType::Number);
  SetLabelCell(s, kRoeOrTourCode.visible - 1, r, lastLabel);
  return r;
}

}  // namespace

Date CouponDate(const std::string& ymd, DateOrder order) {
  const std::string y = Left(ymd, 4), m = Mid(ymd, 5, 2), d = Right(ymd, 2);
  // The short date text in the system's order, read back in that order.
  const std::string text = order == DateOrder::MonthFirst ? m + "/" + d + "/" + y : d + "/" + m + "/" + y;
  const auto parts = Split(text, "/");
  const std::optional<Date> date =
      ParseDmy(order == DateOrder::MonthFirst ? parts[1] + "/" + parts[0] + "/" + parts[2] : text);
  if (!date) throw RuntimeError(err::kTypeMismatch, "Type mismatch");
  return *date;
}

int FirstUsableCoupon(const std::vector<Coupon>& coupons, const Date& today, DateOrder order) {
  int fallback = -1;
  for (size_t i = 0; i < coupons.size(); ++i) {
    const Coupon& c = coupons[i];
    if (c.status != "OPEN" && c.status != "ARPT") continue;
    if (fallback < 0) fallback = static_cast<int>(i);
    if (c.status == "OPEN" || c.date.empty() || !(CouponDate(c.date, order) < today)) return static_cast<int>(i);
  }
  return fallback;
}

void AppendLeg(std::string& routing, const std::string& board, const std::string& airline, const std::string& off) {
  if (routing.empty())
    routing = board;
  else if (Right(routing, 3) != board)
    routing += "//" + board;
  routing += airline + off;
}

std::string OldAllowance(const Coupon& c) {
  return c.allowanceIndicator == "P" ? c.allowanceCount + "PC" : c.allowanceCount + c.allowanceIndicator;
}

std::string FillFareSheet(Grid& grid, const ETicket& old, int firstCoupon, const StoredFareBySegment& fare,
                          const OldTicketOptions& options) {
  Sheet& s = grid.S();
  const int itineraryRows = s.MaxRows();
  const std::vector<Coupon>& coupons = old.coupons;
  const std::string cityPairGuess = coupons.front().board;
  std::string oldRouting;
  for (size_t i = static_cast<size_t>(firstCoupon); i < coupons.size(); ++i)
    AppendLeg(oldRouting, coupons[i].board, coupons[i].airline, coupons[i].off);

  // Fare basis, validity and baggage per segment; row n is segment n.
  const std::vector<bool> repeatedCity = RepeatedBoardCities(s, itineraryRows);
  std::string newRouting;
  for (const StoredFareSegment& seg : fare.segments) {
    if (seg.segment < 1 || seg.segment > itineraryRows) continue;
    const int r = static_cast<int>(seg.segment);
    s.SetText(kFareBasis.visible, r, seg.fareBasis);
    s.SetText(kNvb.visible, r, YmdToDmy(seg.notValidBefore));
    s.SetText(kNva.visible, r, YmdToDmy(seg.notValidAfter));
    s.SetText(kBaggage.visible, r, seg.baggage);
    s.SetText(kColSegmentPosition, r, std::to_string(seg.position));
    for (const SheetColumn& c : {kCharges, kFareBasis, kNvb, kNva, kBaggage}) {
      // Per-airport charges are entered once per board city.
      if (c.visible == kCharges.visible && repeatedCity[static_cast<size_t>(r)]) continue;
      s.SetBack(c.visible, r, kWhite);
      s.SetLocked(c.visible, r, false);
    }
    // The carrier stands in the flight text after the segment number.
    AppendLeg(newRouting, Trim(s.Text(kBoard.visible, r)), Mid(s.Text(kFlight.visible, r), 6, 2),
              Trim(s.Text(kOff.visible, r)));
  }
  RaiseIf(fare.segmentsFault);

  const std::string cityPair = !cityPairGuess.empty() ? cityPairGuess + "/" + Right(newRouting, 3)
                                                      : Left(newRouting, 3) + "/" + Right(newRouting, 3);
  const bool sameRouting = oldRouting == newRouting;

  // Old-ticket values for the options ticked, when the journey is the same: each coupon
  // finds its row by board and off city, searching on from the row of the coupon before.
  if (sameRouting) {
    int start = 1;
    for (size_t i = static_cast<size_t>(firstCoupon); i < coupons.size(); ++i, ++start) {
      const Coupon& c = coupons[i];
      int row = 0;
      for (int r = start; r <= itineraryRows && row == 0; ++r)
        if (Trim(s.Text(kBoard.visible, r)) + Trim(s.Text(kOff.visible, r)) == c.board + c.off) row = r;
      if (row == 0) continue;
      if (options.fareBasis)
        s.SetText(kFareBasis.oldTicket, row, c.fareBasis + (c.designator.empty() ? "" : "/" + c.designator));
      if (options.notValidBefore) s.SetText(kNvb.oldTicket, row, YmdToDmy(c.notValidBefore));
      if (options.notValidAfter) s.SetText(kNva.oldTicket, row, YmdToDmy(c.notValidAfter));
      if (options.baggage) s.SetText(kBaggage.oldTicket, row, OldAllowance(c));
    }
  }

  // Fare calculation.
  const FareCalcCut cut = CutNewFareCalc(fare.fareConstruct);
  {
    const int r = AddLabelRow(grid, kFareCalcLabel);
    s.AddSpan(kFareCalc.visible, r, 7, 1);
    s.SetText(kFareCalc.visible, r, cut.text);
    SetLabelCell(s, kVisibleCols, r, "");
    if (options.fareCalc && sameRouting) s.SetText(kFareCalc.oldTicket, r, CutOldFareCalc(old.fareConstruct));
  }
  s.SetText(kColFareCalcText, 1, FareCalcColumnText(fare.fareConstruct));

  // Paid taxes: the old fare construction's tax tail, then the old ticket's tax items.
  std::vector<std::string> paid = ParsePaidTaxText(PaidTaxTextOf(old.fareConstruct));
  paid.insert(paid.end(), old.taxes.begin(), old.taxes.end());
  AddTaxRows(grid, kPaidTaxesLabel, paid, false);

  // New taxes: the stored fare's tax items.
  RaiseIf(fare.taxesFault);
  AddTaxRows(grid, kNewTaxesLabel, fare.taxes, true);

  // Per-airport (XF) and per-segment (ZP) charges on the itinerary rows.
  const std::map<std::string, int> cityRows = BoardCityRows(s, itineraryRows);
  auto rowOf = [&](const std::string& city) {
    const auto found = cityRows.find(city);
    return found == cityRows.end() ? 0 : found->second;
  };
  for (const CityCharge& pfc : fare.pfcs) {
    const int r = rowOf(pfc.city);
    if (r == 0) continue;
    if (!pfc.amount) RaiseIf(MissingElement());
    s.SetFore(kBoard.visible, r, kRed);
    s.SetText(kCharges.visible, r, "XF" + FormatDot00(Val(*pfc.amount)));
  }
  RaiseIf(fare.pfcsFault);
  if (fare.hasSegmentTaxes) {
    const long decimalPlaces = ValInt(fare.segmentTaxDecimals);
    for (const CityCharge& tax : fare.segmentTaxes) {
      const int r = rowOf(tax.city);
      if (r == 0) continue;
      if (!tax.amount) RaiseIf(MissingElement());
      s.SetFore(kBoard.visible, r, kRed);
      s.SetText(kCharges.visible, r,
                s.Text(kCharges.visible, r) + "ZP" + FormatDot00(ImpliedDecimals(*tax.amount, decimalPlaces)));
    }
    RaiseIf(fare.segmentTaxesFault);
  }

  // Old and new amounts.
  {
    const int r = AddAmountRow(grid, kOldAmountLabel, old.amounts, "ROE");
    s.SetText(kRoeOrTourCode.visible, r, cut.roe);
  }
  AddAmountRow(grid, kNewAmountLabel, fare.amounts, "Tour code");

  // Additional collection and endorsement.
  {
    const int r = AddLabelRow(grid, kAdcLabel);
    Cell& adc = s.At(kAdc.visible, r);
    adc.type = CellType::Number;
    adc.decimals = 2;
    adc.locked = true;
    adc.fore = kRed;
    adc.align = HAlign::Right;
    SetLabelCell(s, kEndorsement.visible - 1, r, "Endorsement");
    s.AddSpan(kEndorsement.visible, r, 6, 1);
    s.SetText(kEndorsement.visible, r, SlashJoined(fare.infoMessages));
    if (options.endorsement) s.SetText(kEndorsement.oldTicket, r, SlashJoined(old.endorsements));
  }

  ComputeAdditionalCollection(s);
  return cityPair;
}

}  // namespace kf::exch
