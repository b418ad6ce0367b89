#include "exchange/old_ticket.h"

#include "common/errors.h"
#include "common/number.h"
#include "common/text.h"
#include "exchange/frmexch.h"
#include "exchange/sheet.h"
#include "exchange/taxes.h"
#include "forms/host_calls.h"
#include "host/entry.h"
#include "host/xmlrequest.h"

namespace kf::exch {

namespace {

Coupon ReadCoupon(const XmlElement& e) {
  Coupon c;
  c.status = e.FirstTextOrEmpty("CouponStatus");
  c.date = e.FirstTextOrEmpty("Dt");
  c.board = e.FirstTextOrEmpty("StartAirp");
  c.off = e.FirstTextOrEmpty("EndAirp");
  c.airline = e.FirstTextOrEmpty("AirV");
  c.fareBasis = e.FirstTextOrEmpty("FIC");
  c.designator = e.FirstTextOrEmpty("TkDesignator");
  c.notValidBefore = e.FirstTextOrEmpty("NotValidBeforeDt");
  c.notValidAfter = e.FirstTextOrEmpty("NotValidAfterDt");
  c.allowanceIndicator = e.FirstTextOrEmpty("AllowInd");
  c.allowanceCount = e.FirstTextOrEmpty("AllowCnt");
  return c;
}

// An amount given in units of its smallest part: the point set decimalPlaces from the right.
Decimal ImpliedDecimals(const std::string& amount, long decimalPlaces) {
  const std::string digits = Val(amount).ToString();
  if (decimalPlaces <= 0) return Val(digits);
  return Val(AmountText(digits, std::to_string(decimalPlaces)));
}

// The first itinerary row whose trimmed board city is city, or 0.
int BoardCityRow(const Sheet& s, int itineraryRows, const std::string& city) {
  for (int r = 1; r <= itineraryRows; ++r)
    if (Trim(s.Text(3, r)) == city) return r;
  return 0;
}

// "/"-joined texts, the final "/" removed.
std::string SlashJoined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += p + "/";
  if (!out.empty()) out.pop_back();
  return out;
}

// Currency then amount text, from one element holding the three amount children of a kind.
std::string BaseFareText(const XmlElement& from) {
  return from.FirstText("BaseFareCurrency") + AmountText(from.FirstText("BaseFareAmt"), from.FirstText("BaseDecPos"));
}
std::string EquivalentFareText(const XmlElement& from) {
  const std::string currency = from.FirstTextOrEmpty("EquivCurrency");
  if (currency.empty()) return {};
  return currency + AmountText(from.FirstText("EquivAmt"), from.FirstText("EquivDecPos"));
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

OldTicketResult ReadOldTicket(FrmExch& w, HostXmlSession& session, int fareNumber, const std::string& ticketNumber) {
  Context& ctx = w.ctx();
  Grid& grid = w.farTicket.grid;
  Sheet& s = grid.S();
  const int itineraryRows = s.MaxRows();

  // The electronic ticket.
  const std::string ticket = ReplaceAll(ticketNumber, " ", "");
  XmlDocument tkt;
  RunXmlRequest(session, req::ETicket(ticket), tkt);
  if (tkt.Count("AirSegInfo") == 0) {
    // The host's own text when it gave one, else what was missing.
    std::string text = tkt.FirstTextOrEmpty("Text");
    if (text.empty()) text = "The e-ticket request for ticket " + ticket + " gave no ticket coupons";
    ctx.desktop.MsgBox(text, mb::kCritical, "Error retrieving ticket");
    ctx.desktop.EndProgram();
  }
  // The ticket display must answer: without it the ticket's coupons were not checked.
  const std::string display = "*TE/" + Left(ticket, 13);
  const std::string shown = SendEntry(ctx.host, ctx.env, display, w.Text1);
  if (AnswerRefused(shown)) {
    ctx.desktop.MsgBox("The ticket display " + display + " failed: " + AnswerForMessage(shown), mb::kCritical,
                       "Ticket No: " + ticket + " error");
    return {};
  }

  std::vector<Coupon> coupons;
  for (const XmlNodeList all = tkt.getElementsByTagName("AirSegInfo"); const XmlElement& e : all.items())
    coupons.push_back(ReadCoupon(e));
  const int first = FirstUsableCoupon(coupons, ctx.env.Today(), ctx.env.dateOrder);
  if (first < 0) {
    ctx.desktop.MsgBox("Invalid ticket number or ticket not valid for EXCHANGE", mb::kExclamation,
                       "Ticket No: " + ticket + " error");
    return {};
  }
  const std::string cityPairGuess = coupons.front().board;
  std::string oldRouting;
  for (size_t i = static_cast<size_t>(first); i < coupons.size(); ++i)
    AppendLeg(oldRouting, coupons[i].board, coupons[i].airline, coupons[i].off);

  // The stored fare (the new fare) with the booking.
  XmlDocument fare;
  RunXmlRequest(session, req::BookingWithStoredFare(std::to_string(fareNumber)), fare);
  if (BookingAnswerFails(fare, true)) StopWithMessage(ctx.desktop, kNoBookingMessage);
  if (fare.Count("DocProdDisplayStoredQuote") == 0)
    StopWithMessage(ctx.desktop, "Error retrieving FF" + std::to_string(fareNumber));
  const XmlElement quote = fare.getElementsByTagName("DocProdDisplayStoredQuote").Item(0);

  // Fare basis, validity and baggage per segment; row n is segment n.
  std::string newRouting;
  const XmlNodeList segments = quote.getElementsByTagName("SegRelatedInfo");
  for (long i = 0; i < segments.length(); ++i) {
    const XmlElement seg = segments.Item(i);
    const long row = ValInt(seg.getElementsByTagName("AssocSegs").Item(0).FirstText("SegNum"));
    if (row < 1 || row > itineraryRows) continue;
    const int r = static_cast<int>(row);
    s.SetText(6, r, seg.FirstTextOrEmpty("FIC") + seg.FirstTextOrEmpty("TkDesignator"));
    s.SetText(7, r, YmdToDmy(seg.FirstTextOrEmpty("NotValidBeforeDt")));
    s.SetText(8, r, YmdToDmy(seg.FirstTextOrEmpty("NotValidAfterDt")));
    s.SetText(9, r, seg.FirstTextOrEmpty("BagInfo"));
    s.SetText(kColSegmentPosition, r, std::to_string(i + 1));
    for (int c : {4, 6, 7, 8, 9}) {
      // Per-airport charges are entered once per board city.
      if (c == 4 && RepeatedBoardCity(s, r)) continue;
      s.SetBack(c, r, kWhite);
      s.SetLocked(c, r, false);
    }
    AppendLeg(newRouting, Trim(s.Text(3, r)), Mid(s.Text(1, r), 6, 2), Trim(s.Text(5, r)));
  }

  const std::string cityPair = !cityPairGuess.empty() ? cityPairGuess + "/" + Right(newRouting, 3)
                                                      : Left(newRouting, 3) + "/" + Right(newRouting, 3);
  const bool sameRouting = oldRouting == newRouting;

  // Old-ticket values for the options ticked, when the journey is the same.
  if (sameRouting) {
    int start = 1;
    for (size_t i = static_cast<size_t>(first); i < coupons.size(); ++i, ++start) {
      const Coupon& c = coupons[i];
      int row = 0;
      for (int r = start; r <= itineraryRows && row == 0; ++r)
        if (Trim(s.Text(3, r)) + Trim(s.Text(5, r)) == c.board + c.off) row = r;
      if (row == 0) continue;
      if (w.chkFB.value == 1)
        s.SetText(6 + kOldOffset, row, c.fareBasis + (c.designator.empty() ? "" : "/" + c.designator));
      if (w.chkNVB.value == 1) s.SetText(7 + kOldOffset, row, YmdToDmy(c.notValidBefore));
      if (w.chkNVA.value == 1) s.SetText(8 + kOldOffset, row, YmdToDmy(c.notValidAfter));
      if (w.chkBAG.value == 1) s.SetText(9 + kOldOffset, row, OldAllowance(c));
    }
  }

  // Fare calculation.
  const std::string oldFareConstruct = tkt.FirstTextOrEmpty("FareConstructText");
  const std::string newFareConstruct = fare.FirstTextOrEmpty("FareConstructText");
  const FareCalcCut cut = CutNewFareCalc(newFareConstruct);
  {
    const int r = AddLabelRow(grid, kFareCalcLabel);
    s.AddSpan(2, r, 7, 1);
    s.SetText(2, r, cut.text);
    SetLabelCell(s, 9, r, "");
    if (w.chkFC.value == 1 && sameRouting) s.SetText(2 + kOldOffset, r, CutOldFareCalc(oldFareConstruct));
  }
  s.SetText(kColFareCalcText, 1, FareCalcColumnText(newFareConstruct));

  // Paid taxes: the old fare construction's tax tail, then the old ticket's tax items.
  std::vector<std::string> paid = ParsePaidTaxText(PaidTaxTextOf(oldFareConstruct));
  for (const XmlNodeList all = tkt.getElementsByTagName("TaxdataElement"); const XmlElement& t : all.items()) {
    const std::string code = t.FirstTextOrEmpty("Country");
    if (code != "XT") paid.push_back(code + t.FirstTextOrEmpty("Amt"));
  }
  AddTaxRows(grid, kPaidTaxesLabel, paid, false);

  // New taxes: the stored fare's tax items.
  const XmlElement details = quote.getElementsByTagName("GenQuoteDetails").Item(0);
  std::vector<std::string> newTaxes;
  for (const XmlNodeList all = details.getElementsByTagName("TaxData"); const XmlElement& t : all.items()) {
    const std::string code = t.FirstText("Country");
    if (code != "XT") newTaxes.push_back(code + Trim(t.FirstText("Amt")));
  }
  AddTaxRows(grid, kNewTaxesLabel, newTaxes, true);

  // Per-airport (XF) and per-segment (ZP) charges on the itinerary rows.
  for (const XmlNodeList all = quote.getElementsByTagName("PFC"); const XmlElement& pfc : all.items()) {
    const int r = BoardCityRow(s, itineraryRows, pfc.FirstText("Airp"));
    if (r == 0) continue;
    s.SetFore(3, r, kRed);
    s.SetText(4, r, "XF" + FormatDot00(Val(pfc.FirstText("Amt"))));
  }
  const XmlNodeList breakdown = quote.getElementsByTagName("TaxBreakdown");
  if (breakdown.length() > 0) {
    const long decimalPlaces = ValInt(breakdown.Item(0).FirstText("DecPos"));
    for (const XmlNodeList all = breakdown.Item(0).getElementsByTagName("Tax"); const XmlElement& tax : all.items()) {
      const int r = BoardCityRow(s, itineraryRows, tax.FirstText("City"));
      if (r == 0) continue;
      s.SetFore(3, r, kRed);
      s.SetText(4, r, s.Text(4, r) + "ZP" + FormatDot00(ImpliedDecimals(tax.FirstText("Amt"), decimalPlaces)));
    }
  }

  // Old and new amounts.
  const XmlElement ticketRoot = tkt.Root();
  {
    const int r = AddLabelRow(grid, kOldAmountLabel);
    SetLabelCell(s, 2, r, "Base");
    s.SetText(3, r, BaseFareText(ticketRoot));
    SetLabelCell(s, 4, r, "Equivalent");
    s.SetText(5, r, EquivalentFareText(ticketRoot));
    s.At(3, r).amount = AmountForm::Currency;
    s.At(5, r).amount = AmountForm::Currency;
    SetLabelCell(s, 6, r, "Net fare");
    s.SetType(7, r, CellType::Number);
    SetLabelCell(s, 8, r, "ROE");
    s.SetText(9, r, cut.roe);
  }
  {
    const int r = AddLabelRow(grid, kNewAmountLabel);
    SetLabelCell(s, 2, r, "Base");
    s.SetText(3, r, BaseFareText(details));
    SetLabelCell(s, 4, r, "Equivalent");
    s.SetText(5, r, EquivalentFareText(details));
    s.At(3, r).amount = AmountForm::Currency;
    s.At(5, r).amount = AmountForm::Currency;
    SetLabelCell(s, 6, r, "Net fare");
    s.SetType(7, r, CellType::Number);
    SetLabelCell(s, 8, r, "Tour code");
  }

  // Additional collection and endorsement.
  {
    const int r = AddLabelRow(grid, kAdcLabel);
    Cell& adc = s.At(2, r);
    adc.type = CellType::Number;
    adc.decimals = 2;
    adc.locked = true;
    adc.fore = kRed;
    adc.align = HAlign::Right;
    SetLabelCell(s, 3, r, "Endorsement");
    s.AddSpan(4, r, 6, 1);
    std::vector<std::string> infos;
    for (const XmlNodeList all = fare.getElementsByTagName("InfoMsg"); const XmlElement& m : all.items())
      infos.push_back(m.FirstTextOrEmpty("Text"));
    s.SetText(4, r, SlashJoined(infos));
    if (w.chkEndor.value == 1) {
      std::vector<std::string> lines;
      for (const XmlNodeList all = tkt.getElementsByTagName("FreeText"); const XmlElement& ft : all.items()) {
        if (ft.FirstTextOrEmpty("InfoType") != "0010") continue;
        for (const XmlNodeList texts = ft.getElementsByTagName("Text"); const XmlElement& line : texts.items()) {
          std::string t = line.Text();
          if (StartsWith(t, "/")) t = Mid(t, 2);
          lines.push_back(t);
        }
      }
      s.SetText(4 + kOldOffset, r, SlashJoined(lines));
    }
  }

  ComputeAdditionalCollection(s);
  return {true, cityPair};
}

}  // namespace kf::exch
