/*
 * Reads the old electronic ticket out of the host's e-ticket answer into plain ETicket data,
 * looking up each element by name anywhere in the document. ReadETicket gathers the coupons, fare
 * construction, taxes, fare amounts and endorsement lines. It builds one coupon with ReadCoupon
 * for each AirSegInfo element. ReadAmounts, shared by both ReadFareAmounts overloads, takes the
 * base fare and, when a currency is named, its equivalent. Missing parts leave fields empty or set
 * a ReadFault rather than throwing.
 */
#include "booking/old_ticket.h"

#include "common/text.h"
#include "host/xmldom.h"

namespace kf {

namespace {

ETicketCoupon ReadCoupon(const XmlElement& e) {
  ETicketCoupon c;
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

// Works on an element or a document alike: both look up descendants by name.
template <class Node>
FareAmounts ReadAmounts(const Node& from) {
  FareAmounts a;
  const XmlNodeList currency = from.getElementsByTagName("BaseFareCurrency");
  const XmlNodeList digits = from.getElementsByTagName("BaseFareAmt");
  const XmlNodeList decimals = from.getElementsByTagName("BaseDecPos");
  // All three base elements are needed together: if one is missing, the fault is set and every
  // amount field stays empty, the equivalent fields included.
  if (currency.length() == 0 || digits.length() == 0 || decimals.length() == 0) {
    a.fault = MissingElement();
    return a;
  }
  a.currency = currency.Item(0).Text();
  a.digits = digits.Item(0).Text();
  a.decimals = decimals.Item(0).Text();
  a.equivCurrency = from.FirstTextOrEmpty("EquivCurrency");
  // With no equivalent currency no equivalent is looked for, so the equivalent fields stay empty
  // and equivFault stays unset.
  if (a.equivCurrency.empty()) return a;
  const XmlNodeList equivDigits = from.getElementsByTagName("EquivAmt");
  const XmlNodeList equivDecimals = from.getElementsByTagName("EquivDecPos");
  if (equivDigits.length() == 0 || equivDecimals.length() == 0) {
    a.equivFault = MissingElement();
    return a;
  }
  a.equivDigits = equivDigits.Item(0).Text();
  a.equivDecimals = equivDecimals.Item(0).Text();
  return a;
}

}  // namespace

FareAmounts ReadFareAmounts(const XmlElement& from) { return ReadAmounts(from); }
FareAmounts ReadFareAmounts(const XmlDocument& from) { return ReadAmounts(from); }

ETicket ReadETicket(const XmlDocument& doc) {
  ETicket t;
  const XmlNodeList coupons = doc.getElementsByTagName("AirSegInfo");
  t.hasCoupons = coupons.length() > 0;
  // Read before the coupon test, so that an answer without AirSegInfo elements still brings back
  // the host's words.
  t.hostText = doc.FirstTextOrEmpty("Text");
  // Without coupons nothing else is read: fare construction, taxes, amounts and endorsements stay
  // empty.
  if (!t.hasCoupons) return t;
  t.coupons.reserve(static_cast<size_t>(coupons.length()));
  for (const XmlElement& e : coupons.items()) t.coupons.push_back(ReadCoupon(e));
  t.fareConstruct = doc.FirstTextOrEmpty("FareConstructText");
  for (const XmlNodeList all = doc.getElementsByTagName("TaxdataElement"); const XmlElement& e : all.items()) {
    const std::string code = e.FirstTextOrEmpty("Country");
    if (code != "XT") t.taxes.push_back(code + e.FirstTextOrEmpty("Amt"));
  }
  t.amounts = ReadFareAmounts(doc);
  // Free texts of type 0010 carry the endorsement; a line may begin with "/".
  for (const XmlNodeList all = doc.getElementsByTagName("FreeText"); const XmlElement& ft : all.items()) {
    if (ft.FirstTextOrEmpty("InfoType") != "0010") continue;
    for (const XmlNodeList texts = ft.getElementsByTagName("Text"); const XmlElement& line : texts.items()) {
      std::string text = line.Text();
      // Mid from position 2 takes the slash off the front; lines without a slash are kept whole.
      if (StartsWith(text, "/")) text = Mid(text, 2);
      t.endorsements.push_back(std::move(text));
    }
  }
  return t;
}

}  // namespace kf
