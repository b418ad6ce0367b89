// Test support for the exchange stages: a fare sheet laid out directly in the grid model the
// way Retrieve leaves it (itinerary rows, fare calculation, paid taxes, two new-tax rows, old
// and new amounts, ADC, a hidden last row; hidden row-1 cells; loaded copies nine columns to
// the right), strict tapes built in code, and an exchange window on the window harness.
#pragma once
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "exchange/frmexch.h"
#include "forms/form.h"
#include "grid/grid.h"
#include "host/transcript.h"
#include "support/window_harness.h"

namespace kf::test {

struct SegmentLayout {
  std::string flight = "UA 123";
  std::string board = "DEN";
  std::string xfZp;
  std::string off = "SFO";
  std::string fareBasis = "YLOW";
  std::string nvb;
  std::string nva;
  std::string baggage = "1PC";
  std::string segNumber;  // hidden column 29; the row number when empty
  bool flown = false;
};

struct SheetLayout {
  std::string name = "FF1:SMITH/JOHN MR";
  std::string fare = "1";
  std::string ticket = "0161234567890";
  std::string commission;
  std::string grossAdc = "0";
  std::string cityPair = "DEN/SFO";
  std::vector<SegmentLayout> segments{SegmentLayout{}};
  std::string fareCalc = "DEN UA SFO 850.00USD850.00";
  std::vector<std::string> paidTaxes;
  std::vector<std::string> newTaxes;
  std::string oldBase = "USD800.00", oldEquiv, oldNet;
  std::string roe;
  std::string newBase = "USD850.00", newEquiv, newNet;
  std::string tourCode;
  std::string adc = " 0.00";
  std::string endorsement = "NONREF";
};

// Row numbers of the laid-out sheet.
struct SheetRows {
  int fareCalc = 0, firstPaid = 0, firstNew = 0, oldAmount = 0, newAmount = 0, adc = 0, last = 0;
};

inline int AppendRow(Sheet& s) {
  s.SetMaxRows(s.MaxRows() + 1);
  return s.MaxRows();
}

// Writes tax items, eight a row, into columns 2 to 9 of rows labelled label; at least
// minRows rows.
inline int AppendTaxRows(Sheet& s, const std::string& label, const std::vector<std::string>& items, int minRows) {
  int first = 0, row = 0, col = 10, made = 0;
  auto newRow = [&] {
    row = AppendRow(s);
    s.SetText(1, row, label);
    if (!first) first = row;
    ++made;
    col = 2;
  };
  for (const std::string& item : items) {
    if (col > 9) newRow();
    s.SetText(col++, row, item);
  }
  while (made < minRows) newRow();
  return first;
}

inline SheetRows LayOutExchangeSheet(Sheet& s, const SheetLayout& l) {
  s.Reset(29);
  s.name = l.name;
  SheetRows rows;
  for (size_t i = 0; i < l.segments.size(); ++i) {
    const SegmentLayout& g = l.segments[i];
    int r = AppendRow(s);
    std::string n = std::to_string(r);
    s.SetText(1, r, std::string(4 - (n.size() + 1), ' ') + n + ". " + g.flight + "  Y   15MAR");
    s.SetText(3, r, g.board);
    s.SetText(4, r, g.xfZp);
    s.SetText(5, r, g.off);
    s.SetText(6, r, g.fareBasis);
    s.SetType(7, r, CellType::Date);
    s.SetType(8, r, CellType::Date);
    s.SetText(7, r, g.nvb);
    s.SetText(8, r, g.nva);
    s.SetText(9, r, g.baggage);
    s.SetText(29, r, g.segNumber.empty() ? n : g.segNumber);
    s.SetRowHidden(r, g.flown);
  }
  rows.fareCalc = AppendRow(s);
  s.SetText(1, rows.fareCalc, "FARE CALCULATION");
  s.SetText(2, rows.fareCalc, l.fareCalc);
  rows.firstPaid = AppendTaxRows(s, "PAID TAXES", l.paidTaxes, 1);
  rows.firstNew = AppendTaxRows(s, "NEW TAXES", l.newTaxes, 2);
  rows.oldAmount = AppendRow(s);
  rows.newAmount = AppendRow(s);
  rows.adc = AppendRow(s);
  const std::vector<std::pair<int, std::vector<std::string>>> amountRows{
      {rows.oldAmount, {"OLD AMOUNT", "Base", l.oldBase, "Equivalent", l.oldEquiv, "Net fare", "", "ROE", l.roe}},
      {rows.newAmount,
       {"NEW AMOUNT", "Base", l.newBase, "Equivalent", l.newEquiv, "Net fare", "", "Tour code", l.tourCode}},
  };
  for (const auto& [r, cells] : amountRows)
    for (size_t c = 0; c < cells.size(); ++c) s.SetText(static_cast<int>(c) + 1, r, cells[c]);
  for (int r : {rows.oldAmount, rows.newAmount}) {
    s.SetType(7, r, CellType::Number);
  }
  s.SetText(7, rows.oldAmount, l.oldNet);
  s.SetText(7, rows.newAmount, l.newNet);
  s.SetText(1, rows.adc, "     ADC");
  s.SetText(2, rows.adc, l.adc);
  s.SetText(3, rows.adc, "Endorsement");
  s.SetText(4, rows.adc, l.endorsement);
  rows.last = AppendRow(s);
  s.SetRowHidden(rows.last, true);

  // Loaded values (row 1 keeps its hidden cells in columns 10 to 14).
  for (int r = 1; r <= s.MaxRows(); ++r)
    for (int k = 1; k <= 9; ++k)
      if (r != 1 || k > 5) s.SetText(k + 9, r, s.Text(k, r));
  s.SetText(10, 1, l.fare);
  s.SetText(11, 1, l.ticket);
  s.SetText(12, 1, l.commission);
  s.SetText(13, 1, l.grossAdc);
  s.SetText(28, 1, l.cityPair);
  for (int c = 10; c <= 29; ++c) s.SetColHidden(c, true);
  return rows;
}

// A strict tape written in code: terminal answers of one page, XML answers.
class TapeBuilder {
 public:
  TapeBuilder& Entry(const std::string& entry, const std::vector<std::string>& lines) {
    nlohmann::json page = nlohmann::json::array();
    for (const std::string& l : lines) page.push_back(Cp1252ToUtf8(l));
    terminal_.push_back({{"entry", Cp1252ToUtf8(entry)}, {"pages", nlohmann::json::array({page})}});
    return *this;
  }
  TapeBuilder& FailingEntry(const std::string& entry, const std::string& failure) {
    terminal_.push_back({{"entry", Cp1252ToUtf8(entry)}, {"fail", failure}});
    return *this;
  }
  TapeBuilder& Xml(const std::string& contains, const std::string& answer) {
    xml_.push_back({{"contains", Cp1252ToUtf8(contains)}, {"answer", answer}});
    return *this;
  }
  std::string Json() const {
    nlohmann::json j{{"strict", true}, {"terminal", terminal_}, {"xml", xml_}};
    return j.dump();
  }

 private:
  nlohmann::json terminal_ = nlohmann::json::array();
  nlohmann::json xml_ = nlohmann::json::array();
};

// The exchange window on a strict tape; every entry and request sent, and every tape
// complaint ("= TAPE ..."), lands in `transcript`.
class ExchangeHarness : public WindowHarness {
 public:
  explicit ExchangeHarness(std::string usesSpecialCharacters = "0")
      : usesSpecialCharacters_(std::move(usesSpecialCharacters)) {}
  // The window goes before the context it uses.
  ~ExchangeHarness() { window_.reset(); }

  // Creates the window on the tape; call once, before laying out sheets.
  FrmExch& Open(const TapeBuilder& tape, char decimalSeparator = '.') {
    HarnessOptions o;
    o.decimalSeparator = decimalSeparator;
    o.usesSpecialCharacters = usesSpecialCharacters_;
    window_.reset();
    WindowHarness::Open(tape.Json(), o);
    window_ = std::make_unique<FrmExch>(ctx());
    return *window_;
  }
  FrmExch& window() { return *window_; }
  // Lays out sheet k (1-based) of farTicket; the grid gets at least k sheets.
  SheetRows Sheet(int k, const SheetLayout& layout) {
    Grid& g = window_->farTicket.grid;
    if (g.SheetCount() < k) g.SetSheetCount(k);
    return LayOutExchangeSheet(g.sheet(k), layout);
  }
  // The message boxes shown, as "title | code | text".
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (const ShownBox& box : desktop.boxes)
      out.push_back(box.title + " | " + std::to_string(box.code) + " | " + box.text);
    return out;
  }
  std::string LogFilePath() const { return folder.File("exchange.log"); }
  bool LogFileSaved() const { return std::filesystem::exists(LogFilePath()); }

  TranscriptLines& transcript = sent;

 private:
  std::string usesSpecialCharacters_;
  std::unique_ptr<FrmExch> window_;
};

}  // namespace kf::test
