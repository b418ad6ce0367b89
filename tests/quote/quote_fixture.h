// Builders for the quote window's tests: booking answers, fare answer lines at the positions
// the window reads, tapes, and a fixture that opens the window on a tape host.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/text.h"
#include "forms/form.h"
#include "quote/frmquote.h"
#include "support/window_harness.h"
#include "training/tape_host.h"

namespace kf::test {

// ---- Booking answers -------------------------------------------------------------------

inline std::string El(const std::string& tag, const std::string& text) {
  return "<" + tag + ">" + text + "</" + tag + ">";
}

inline std::string NameGroup(int num, const std::string& last, int count, const std::string& type = "") {
  return El("LNameInfo", El("LNameNum", std::to_string(num)) + El("NumPsgrs", std::to_string(count)) +
                             El("NameType", type) + El("LName", last));
}
inline std::string FirstName(int abs, const std::string& first) {
  return El("FNameInfo", El("AbsNameNum", std::to_string(abs)) + El("FName", first));
}
inline std::string NameRemark(int abs, const std::string& remark) {
  return El("NameRmkInfo", El("AbsNameNum", std::to_string(abs)) + El("NameRmk", remark));
}
inline std::string AirSeg(int num, const std::string& carrier, const std::string& flight, const std::string& dt,
                          const std::string& from, const std::string& to, const std::string& bic = "Y",
                          bool flown = false) {
  return El("AirSeg", El("SegNum", std::to_string(num)) + El("Status", "HK") + El("Dt", dt) + El("DayChg", "00") +
                          El("AirV", carrier) + El("NumPsgrs", "2") + El("StartAirp", from) + El("EndAirp", to) +
                          El("StartTm", "0700") + El("EndTm", "0820") + El("BIC", bic) + El("FltNum", flight) +
                          El("OpSuf", "") + El("FltFlownInd", flown ? "Y" : "N"));
}
inline std::string OpenSeg(int num, const std::string& carrier, const std::string& dt, const std::string& from,
                           const std::string& to, const std::string& bic = "Y") {
  return El("OpenAirSeg", El("SegNum", std::to_string(num)) + El("AirV", carrier) + El("Dt", dt) +
                              El("StartAirp", from) + El("EndAirp", to) + El("BIC", bic));
}
inline std::string Arnk(int num) { return El("ARNK", El("SegNum", std::to_string(num))); }

inline std::string Booking(const std::string& body) {
  return "<PNRBFManagement_11><PNRBFRetrieve><Control><KLRCnt>5</KLRCnt></Control>" +
         El("GenPNRInfo", El("FileAddr", "A1B2") + El("RecLoc", "QK7ZTM") + El("OwningAgncyPCC", "7GS4")) + body +
         "</PNRBFRetrieve></PNRBFManagement_11>";
}

// Two adults, HAN-DAD-SGN on VN: every quote entry ends in /CVN:USD/ET.
inline std::string TwoPaxTwoSegments() {
  return Booking(NameGroup(1, "NGUYEN", 2) + FirstName(1, "VAN AN MR") + FirstName(2, "THI BINH MRS") +
                 AirSeg(1, "VN", "123", "20240305", "HAN", "DAD") + AirSeg(2, "VN", "456", "20240306", "DAD", "SGN"));
}

// ---- Fare answer lines -----------------------------------------------------------------

inline std::string L(const std::string& s, long n) { return PadRight(s, n).substr(0, static_cast<size_t>(n)); }
inline std::string R(const std::string& s, long n) { return PadLeft(s, n); }

// "FQ.Y" fare line: pax 5-11, currency 15-17, amount 18-29, taxes 33-40, total 43-53, PTC 54-57.
inline std::string SingleFare(const std::string& pax, const std::string& cur, const std::string& fare,
                              const std::string& tax, const std::string& total, const std::string& ptc = "ADT") {
  return "FQM " + L(pax, 7) + "   " + cur + R(fare, 12) + "   " + R(tax, 8) + "  " + R(total, 11) + " " + ptc;
}
// "FQBA"/"FQBB" one-line form: pax 5-10, basis 11-22, currency 23-25, amount 27-34, taxes
// 35-42, total 43-53, PTC 54-57.
inline std::string PairedFare(const std::string& pax, const std::string& basis, const std::string& cur,
                              const std::string& fare, const std::string& tax, const std::string& total,
                              const std::string& ptc = "ADT", const std::string& head = "FQG ") {
  return head + L(pax, 6) + L(basis, 12) + cur + " " + R(fare, 8) + R(tax, 8) + R(total, 11) + " " + ptc;
}
// Two-line form: the first line has no currency at 23-25; the second has the currency at
// 20-22, blanks 23-26, amount 27-34, taxes 35-42, total 43-53, PTC 54-57.
inline std::string TwoLineHead(const std::string& pax, const std::string& basis, const std::string& head = "FQG ") {
  return head + L(pax, 7) + basis;
}
inline std::string TwoLineTail(const std::string& cur, const std::string& fare, const std::string& tax,
                               const std::string& total, const std::string& ptc = "ADT") {
  return Space(19) + cur + "    " + R(fare, 8) + R(tax, 8) + R(total, 11) + " " + ptc;
}

// Fare construction answer ("FQN" & n): a header, then one numbered line per component.
inline std::string ComponentLine(int n, const std::string& from, const std::string& to, const std::string& basis,
                                 const std::string& amount = "120.00") {
  return L(" " + std::to_string(n), 9) + from + " " + to + " " + basis + "          NUC" + R(amount, 9);
}
inline std::vector<std::string> Construction(const std::vector<std::string>& componentLines) {
  std::vector<std::string> lines = {"FQN", "   FARE  COMPONENT   BASIS          NUC AMOUNT"};
  lines.insert(lines.end(), componentLines.begin(), componentLines.end());
  lines.push_back("  ROE 1.000000");
  return lines;
}

// ---- Tapes ------------------------------------------------------------------------------

class TapeBuilder {
 public:
  TapeBuilder& Xml(const std::string& contains, const std::string& answer) {
    j_["xml"].push_back({{"contains", contains}, {"answer", answer}});
    return *this;
  }
  TapeBuilder& Entry(const std::string& entry, const std::vector<std::string>& lines) {
    j_["terminal"].push_back({{"entry", entry}, {"pages", nlohmann::json::array({lines})}});
    return *this;
  }
  TapeBuilder& Pages(const std::string& entry, const std::vector<std::vector<std::string>>& pages) {
    j_["terminal"].push_back({{"entry", entry}, {"pages", pages}});
    return *this;
  }
  TapeBuilder& Fail(const std::string& entry, const std::string& text) {
    j_["terminal"].push_back({{"entry", entry}, {"fail", text}});
    return *this;
  }
  Tape Build() const { return ParseTape(j_.dump(), "quote test tape"); }

 private:
  nlohmann::json j_ = {{"terminal", nlohmann::json::array()}, {"xml", nlohmann::json::array()}};
};

inline TapeBuilder BookingTape(const std::string& booking) {
  TapeBuilder t;
  t.Xml("<CurrentPNR/>", booking);
  return t;
}

// ---- The window on a tape host ------------------------------------------------------------

// Calls a probe whenever a terminal object is made, to look at the window while the host works.
class ProbeHost : public HostFactory {
 public:
  explicit ProbeHost(HostFactory& inner) : inner_(inner) {}
  std::function<void()> onTerminal;
  std::unique_ptr<HostTerminal> CreateTerminal() override {
    if (onTerminal) onTerminal();
    return inner_.CreateTerminal();
  }
  std::unique_ptr<HostXmlSession> CreateXmlSession() override { return inner_.CreateXmlSession(); }
  std::unique_ptr<HostSettingsInfo> CreateSettingsInfo() override { return inner_.CreateSettingsInfo(); }

 private:
  HostFactory& inner_;
};

// Stands in for the modify-fare window.
class StubFF : public Form {
 public:
  explicit StubFF(Context& ctx) : Form(ctx, "FrmFF", "Kelm Fare Modify") {}
};

class QuoteWindowTest : public ::testing::Test {
 protected:
  // Opens the quote window on the tape; usesSpecial is the UsesSpecialCharacters value
  // ("0" gives the separator "+").
  void Open(const Tape& tape, const std::string& usesSpecial = "0") {
    // A fresh window each time, so that one test can run several cases.
    harness.Close();
    transcript.lines.clear();
    desktop.answers.clear();
    desktop.boxes.clear();
    desktop.events.clear();
    desktop.ended = false;
    HarnessOptions o;
    o.now = DateTime{Date{2024, 3, 1}, 9, 0, 0};
    o.dateOrder = DateOrder::MonthFirst;
    o.usesSpecialCharacters = usesSpecial;
    o.wrapHost = [this](HostFactory& recorded) {
      auto p = std::make_unique<ProbeHost>(recorded);
      probe = p.get();
      return p;
    };
    ctx = &harness.Open(tape, o);
    ctx->forms.Register("frmquote", [this] { return std::make_unique<FrmQuote>(*ctx); });
    ctx->forms.Register("FrmFF", [this] { return std::make_unique<StubFF>(*ctx); });
    form = static_cast<FrmQuote*>(ctx->forms.Get("frmquote"));
    ctx->forms.Show("frmquote");
  }

  // The terminal entries sent so far, in order.
  std::vector<std::string> Entries() const {
    std::vector<std::string> e;
    for (const std::string& l : transcript.lines)
      if (StartsWith(l, "> ")) e.push_back(l.substr(2));
    return e;
  }
  void Quote() {
    form->Fire([this] { form->CmdQuote.onClick(); });
  }
  void Choose(int col) {
    form->Fire([this, col] { form->faropt.grid.AgentPressButton(col, 1); });
  }
  Sheet& Options() { return form->faropt.grid.S(); }
  Sheet& Itinerary() { return form->Itifar.grid.S(); }
  Sheet& Passengers() { return form->Paxfar.grid.S(); }
  bool Waiting() const { return form->txtwait.visible || form->Timer1.enabled; }
  // Types text key by key into a box, through its key filter.
  static void Type(TextBox& box, const std::string& text) {
    box.SetText("");
    for (char c : text) {
      char k = box.onKeyPress ? box.onKeyPress(c) : c;
      if (k) box.SetText(box.Text() + k);
    }
  }

  WindowHarness harness;
  FakeDesktop& desktop = harness.desktop;
  TranscriptLines& transcript = harness.sent;
  ProbeHost* probe = nullptr;
  Context* ctx = nullptr;
  FrmQuote* form = nullptr;
};

}  // namespace kf::test
