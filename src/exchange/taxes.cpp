#include "exchange/taxes.h"

#include "common/text.h"

namespace kf {

namespace {

// A tax cell's code and amount.
std::string CodeOf(const std::string& item) { return Left(item, 2); }
Decimal AmountOf(const std::string& item) { return Val(Mid(item, 3)); }

// Whether the text ends the way a paid tax does: two decimals, then a code of a letter and a
// letter or digit ("12.50US", "3.00C4").
bool EndsWithTaxItem(const std::string& s) {
  if (s.size() < 5) return false;
  const std::string t = Right(s, 5);
  return t[0] == '.' && IsDigit(t[1]) && IsDigit(t[2]) && IsUpperAZ(t[3]) && t[4] >= 48 && t[4] <= 90;
}

}  // namespace

std::vector<std::string> ParsePaidTaxText(const std::string& input) {
  std::vector<std::string> items;
  std::string text = input;
  while (text.size() >= 5 && !EndsWithTaxItem(text)) text.pop_back();
  while (text.size() >= 4) {
    text = RTrim(text);
    if (EndsWith(text, " PD")) text = RTrim(Left(text, static_cast<long>(text.size()) - 3));
    if (text.size() < 3) break;
    const std::string code = Right(text, 2);
    text.resize(text.size() - 2);
    if (!IsDigit(text.back())) break;
    // The amount is the number standing right before the code, so a code ending in a digit
    // (C4, E7) never lends that digit to the next amount.
    size_t start = text.size();
    while (start > 0 && (IsDigit(text[start - 1]) || text[start - 1] == '.')) --start;
    // The first tax needs a letter (the "XT" or the previous code) before its amount.
    bool letterBefore = false;
    for (size_t i = 0; i < start && !letterBefore; ++i) letterBefore = IsUpperAZ(text[i]);
    if (!letterBefore) break;
    items.push_back(code + text.substr(start));
    text.resize(start);
  }
  return items;
}

Decimal TaxDifference(const Sheet& sheet) { return TaxDifference(exch::ReadSheetModel(sheet)); }

Decimal TaxDifference(const exch::ExchangeSheetModel& sheet) {
  const std::vector<std::string>& paid = sheet.paidTaxes.items;
  Decimal total;
  for (const std::string& item : sheet.newTaxes.items) {
    const Decimal newAmount = AmountOf(item);
    total = (total + newAmount).RoundHalfEven(2);
    for (const std::string& p : paid) {
      if (CodeOf(p) != CodeOf(item)) continue;
      const Decimal paidAmount = AmountOf(p);
      total = (total - (paidAmount <= newAmount ? paidAmount : newAmount)).RoundHalfEven(2);
    }
  }
  return total < Decimal(0) ? Decimal(0) : total;
}

CollectableTaxes CollectableTaxesOf(const Sheet& sheet) { return CollectableTaxesOf(exch::ReadSheetModel(sheet)); }

CollectableTaxes CollectableTaxesOf(const exch::ExchangeSheetModel& sheet) {
  const std::vector<std::string>& paid = sheet.paidTaxes.items;
  CollectableTaxes out;
  Decimal total;
  for (const std::string& item : sheet.newTaxes.items) {
    Decimal remaining = AmountOf(item);
    for (const std::string& p : paid) {
      if (CodeOf(p) != CodeOf(item)) continue;
      const Decimal paidAmount = AmountOf(p);
      remaining = paidAmount <= remaining ? remaining - paidAmount : Decimal(0);
    }
    if (remaining > Decimal(0)) {
      out.items.push_back(CodeOf(item) + Format0Dot00(remaining));
      total += remaining;
    }
  }
  out.total = Format0Dot00(total);
  return out;
}

void FillExchangeMask(std::string& mask, const Sheet& sheet, const std::string& cityPair, const std::string& currency) {
  exch::ExchangeSheetModel model = exch::ReadSheetModel(sheet);
  model.cityPair = cityPair;
  FillExchangeMask(mask, model, currency);
}

void FillExchangeMask(std::string& mask, const exch::ExchangeSheetModel& sheet, const std::string& currency) {
  // Fields 1 to 7: the first seven paid taxes; field 8: the rest summed as one XT tax.
  std::vector<std::string> fields;
  Decimal rest;
  for (const std::string& item : sheet.paidTaxes.items) {
    if (fields.size() < 7)
      fields.push_back(item);
    else
      rest += AmountOf(item);
  }
  if (rest > Decimal(0)) fields.push_back("XT" + Format0Dot00(rest));

  mask = WriteAt(mask, 671, sheet.cityPair);

  if (Mid(mask, 398, 6) == "......") {
    static const long kStart[8] = {398, 411, 424, 437, 462, 475, 488, 501};
    for (size_t k = 0; k < fields.size() && k < 8; ++k) {
      std::string amount = Trim(Mid(fields[k], 3));
      if (amount.size() == 4)
        amount = ".." + amount;
      else if (amount.size() == 5)
        amount = "." + amount;
      mask = WriteAt(mask, kStart[k], amount);
      mask = WriteAt(mask, kStart[k] + 7, CodeOf(fields[k]));
    }
  }

  const std::string oldFare = exch::FareText(sheet.oldAmount);
  mask = WriteAt(mask, 525, currency + Format0Dot00(Val(Mid(oldFare, 4))));
}

}  // namespace kf
