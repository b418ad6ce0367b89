// The ticket-modifier stage over strict tapes: end of transaction, exchange masks, the
// additional collection check, tour code and net fare modifiers, remarks from a free work
// area and the final message.
#include "exchange/ticket_modifiers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/errors.h"
#include "common/text.h"
#include "exchange/fare_building.h"
#include "exchange/taxes.h"
#include "exchange_fixture.h"
#include "host/host_errors.h"

namespace kf {
namespace {

using test::ExchangeHarness;
using test::SheetLayout;
using test::TapeBuilder;

// The booking locator that an ER answer must show for the transaction to count as ended.
const std::string kLocator = "ABC123";
// The host's answer taken as success after the filled mask or a modifier entry.
const std::string kUpdated = "TICKET MODIFIERS UPDATED";
const std::string kFinalText = "Fare updated successfully. Please review before TKP";

// The exchange mask as the program reads it: 12 lines of 64 characters, the tax area empty.
std::string ExchangeMaskText(const std::string& passenger) {
  // First line: the header with the passenger, padded to 64; second line: the tab-stop character
  // and "FARE", padded to 63, so every line is 64 long and the whole text is 12 lines.
  std::string t = PadRight(">*EX **TICKET FOR " + passenger, 64);
  t += std::string(1, kTabStopChar) + PadRight("FARE", 63);
  t += std::string(64 * 10, ' ');
  // Positions below count on the mask without its first character.
  for (long pos : {398L, 411L, 424L, 437L, 462L, 475L, 488L, 501L}) t = WriteAt(t, pos + 1, "......  ..");
  // Eleven dots for the old fare at 525, and seven below for the city pair at 671, which "SGN/HAN"
  // fills exactly.
  t = WriteAt(t, 525 + 1, "...........");
  t = WriteAt(t, 671 + 1, ".......");
  return t;
}

// The host's lines of a mask text: mark-up for ">" and the tab stop, trailing blanks dropped.
std::vector<std::string> HostLines(const std::string& maskText) {
  // Cuts the text into 64-character lines, so the 768-character mask gives 12 host lines.
  std::vector<std::string> lines;
  for (size_t p = 0; p < maskText.size(); p += 64) {
    std::string l = RTrim(maskText.substr(p, 64));
    l = ReplaceAll(l, ">", "<SOM/>");
    l = ReplaceAll(l, std::string(1, kTabStopChar), "<TABSTOP/>");
    lines.push_back(l);
  }
  return lines;
}

// The mask the program must send back for a sheet laid out with this layout.
std::string FilledMask(const SheetLayout& layout) {
  Sheet sheet;
  test::LayOutExchangeSheet(sheet, layout);
  // The passenger is the part of the sheet name after ":", e.g. "FF2:JONES/ANN MS" gives
  // "JONES/ANN MS"; Mid(..., 2) drops the leading ">" so the positions match those
  // FillExchangeMask uses.
  std::string filled = Mid(ExchangeMaskText(Mid(layout.name, InStr(layout.name, ":") + 1)), 2);
  FillExchangeMask(filled, sheet, layout.cityPair);
  // The last character is dropped too, giving the exact text the tape expects the program to send
  // back.
  return Left(filled, static_cast<long>(filled.size()) - 1);
}

// First line of an add-collect mask: the host's total of 125.50 followed by the currency USD.
const std::string kAdcLine0 = ">*MR       TOTAL ADD COLLECT     125.50USD";
std::vector<std::string> AdcMaskLines(const std::string& line0 = kAdcLine0) {
  // The three host lines of that mask, with ">" in mark-up as the host sends it.
  return {ReplaceAll(line0, ">", "<SOM/>"), "FOP CASH", "CONFIRM ."};
}

// Each field becomes one XML element in WorkAreasAnswer: active as ActiveInd, booking as
// PNRDataInd, son as SONCity, pcc as AgncyPCC.
struct Area {
  std::string area, active, booking, son, duty, pcc;
};
// One AAAAreaInfo element per area, in the order given, inside the work area information answer.
std::string WorkAreasAnswer(const std::vector<Area>& areas) {
  std::string x = "<SessionWorkAreaInfo_1_0><AreaInfoResp>";
  for (const Area& a : areas)
    x += "<AAAAreaInfo><AAAArea>" + a.area + "</AAAArea><ActiveInd>" + a.active + "</ActiveInd><PNRDataInd>" +
         a.booking + "</PNRDataInd><SONCity>" + a.son + "</SONCity><Duty>" + a.duty + "</Duty><AgncyPCC>" + a.pcc +
         "</AgncyPCC></AAAAreaInfo>";
  return x + "</AreaInfoResp></SessionWorkAreaInfo_1_0>";
}
std::string TextAnswer(const std::string& text) { return "<SessionAnswer><Text>" + text + "</Text></SessionAnswer>"; }

// Area A is the agent's (active, holds the booking); D is the last free one.
const std::vector<Area> kAreas{{"A", "Y", "Y", "DEN", "AG", "1AB2"},
                               {"B", "N", "Y", "DEN", "AG", ""},
                               {"C", "N", "N", "DEN", "AG", ""},
                               {"D", "N", "N", "DEN", "TA", ""},
                               {"E", "N", "Y", "DEN", "AG", ""}};

// The tape key for a request to change to a work area with a duty.
std::string ChangeKey(const std::string& area, const std::string& duty) {
  return "<NewArea>" + area + "</NewArea><Duty>" + duty + "</Duty>";
}
// The tape key for a remark request.
std::string RemarkKey(const std::string& remark) { return "<Rmk>" + remark + "</Rmk>"; }

class TicketModifiers : public ::testing::Test {
 protected:
  // The ER answer carries the locator, which is what lets the stage go on without asking to retry.
  void CloseBooking(TapeBuilder& t) {
    t.Entry("r.sordane", {"RECEIVED FROM - SORDANE"});
    t.Entry("ER", {"<SOM/>" + kLocator + "/AG 1AB2 01MAR24", " 1.1SMITH/JOHN MR"});
  }
  // One sheet whose gross additional collection is 0: modifier, mask, filled mask accepted.
  void SheetWithoutAdc(TapeBuilder& t, const SheetLayout& l, const std::string& modifier) {
    // The modifier entry is answered with the still-empty exchange mask for this sheet's
    // passenger; the program must then send exactly FilledMask(l) and gets kUpdated.
    t.Entry(modifier, HostLines(ExchangeMaskText(Mid(l.name, InStr(l.name, ":") + 1))));
    t.Entry(FilledMask(l), {kUpdated});
  }
  // Remarks from area D, queue, return home, for the given exchanged tickets.
  void RemarksFromD(TapeBuilder& t, const std::vector<std::string>& tickets) {
    // The tape order is the order the program must follow: area information, change to D with its
    // TA duty, the booking remark (owner PCC, home PCC 1AB2, locator), one remark per ticket,
    // queue, then back to A.
    t.Xml("<AreaInfoReq>", WorkAreasAnswer(kAreas));
    t.Xml(ChangeKey("D", "TA"), TextAnswer("D-IN TA-OK "));
    t.Xml(RemarkKey("7XY9/1AB2/" + kLocator), "<PNRBFManagement_11/>");
    for (const std::string& ticket : tickets) t.Xml(RemarkKey(ticket), "<PNRBFManagement_11/>");
    t.Entry("QEM/SGN", {"QUEUED"});
    t.Xml(ChangeKey("A", "AG"), TextAnswer("A-IN AG-OK "));
  }
  // The owner PCC set here is the "7XY9" at the head of the booking remark; cmdEXC starts enabled
  // so tests can see whether the stage turns it off.
  FrmExch& Open(const TapeBuilder& t, char decimalSeparator = '.') {
    FrmExch& w = h.Open(t, decimalSeparator);
    w.Label1.caption = kLocator;
    w.cmdEXC.enabled = true;
    h.ctx().shared.BookingOwnerPcc = "7XY9";
    h.ctx().shared.BookingRecordLocator = kLocator;
    return w;
  }
  // Tape complaints: entries out of order or not on the tape, and unused tape items.
  std::vector<std::string> Complaints() { return h.TapeComplaints(); }
  std::vector<std::string> Boxes() const { return h.Boxes(); }
  // Reads the whole saved log file as bytes.
  std::string SavedLog() {
    std::ifstream in(h.LogFilePath(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  ExchangeHarness h;
};

TEST_F(TicketModifiers, AdcZeroPathRunsToTheFinalMessage) {
  SheetLayout l;
  TapeBuilder t;
  CloseBooking(t);
  SheetWithoutAdc(t, l, "TMU1FEX0161234567890");
  CloseBooking(t);
  RemarksFromD(t, {"SMITH/JOHN MR:0161234567890"});
  FrmExch& w = Open(t);
  h.Sheet(1, l);

  ExchangeTicketModifiers(w);

  EXPECT_EQ(Complaints(), std::vector<std::string>{});
  // The stage ends with this one box on success, and cmdEXC is turned off.
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Fare building | 64 | " + kFinalText});
  EXPECT_FALSE(w.cmdEXC.enabled);
  EXPECT_FALSE(h.LogFileSaved());
  // The log shows each entry of the stage behind ">", and the mask as read, line by line.
  const std::string& log = w.Text1.Text();
  // Entries are logged in upper case behind ">", and the received-from entry comes before ER.
  EXPECT_LT(log.find(CRLF + ">R.SORDANE"), log.find(CRLF + ">ER"));
  EXPECT_NE(log.find(CRLF + ">TMU1FEX0161234567890"), std::string::npos);
  // The first mask line appears padded to 64, then the tab-stop character starts the next line.
  EXPECT_NE(log.find(PadRight(">*EX **TICKET FOR SMITH/JOHN MR", 64) + CRLF + kTabStopChar), std::string::npos);
}

// Fare "2" becomes the number after TMU, the commission " Z@5/ " is trimmed to "Z@5/" and put
// before FEX, and the ticket is cut to its first 13 characters.
TEST_F(TicketModifiers, CommissionModifierAndTicketGoIntoTheModifierEntry) {
  SheetLayout l;
  l.fare = "2";
  l.commission = " Z@5/ ";
  l.ticket = "01612345678901234";  // only the first 13 characters are the ticket
  TapeBuilder t;
  CloseBooking(t);
  SheetWithoutAdc(t, l, "TMU2Z@5/FEX0161234567890");
  CloseBooking(t);
  RemarksFromD(t, {"SMITH/JOHN MR:0161234567890"});
  FrmExch& w = Open(t);
  h.Sheet(1, l);
  ExchangeTicketModifiers(w);
  EXPECT_EQ(Complaints(), std::vector<std::string>{});
}

// " 125.5" matches the host's 125.50, so the add-collect mask is confirmed and the stage runs on
// to the remarks.
TEST_F(TicketModifiers, MatchingAdcIsConfirmedWithTheMaskCutTo67AndS) {
  SheetLayout l;
  l.grossAdc = " 125.5";
  TapeBuilder t;
  CloseBooking(t);
  t.Entry("TMU1FEX0161234567890", HostLines(ExchangeMaskText("SMITH/JOHN MR")));
  t.Entry(FilledMask(l), AdcMaskLines());
  // The mask's first line without ">" padded to 63, then "FOP " makes 67 characters, then "S".
  const std::string confirm = PadRight(Mid(kAdcLine0, 2), 63) + "FOP " + "S";
  t.Entry(confirm, {kUpdated});
  CloseBooking(t);
  RemarksFromD(t, {"SMITH/JOHN MR:0161234567890"});
  FrmExch& w = Open(t);
  h.Sheet(1, l);

  ExchangeTicketModifiers(w);

  EXPECT_EQ(Complaints(), std::vector<std::string>{});
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Fare building | 64 | " + kFinalText});
  // The display form is cut the same way, its line end included.
  EXPECT_NE(w.Text1.Text().find(PadRight(Mid(kAdcLine0, 2), 63) + CRLF + "FOS"), std::string::npos);
}

// 120 against the host's 125.50: nothing is confirmed, cmdEXC stays enabled and the saved log
// already holds the modifier entry.
TEST_F(TicketModifiers, AdcMismatchStopsWithTheLogSaved) {
  SheetLayout l;
  l.grossAdc = " 120";
  TapeBuilder t;
  CloseBooking(t);
  t.Entry("TMU1FEX0161234567890", HostLines(ExchangeMaskText("SMITH/JOHN MR")));
  t.Entry(FilledMask(l), AdcMaskLines());
  FrmExch& w = Open(t);
  h.Sheet(1, l);

  ExchangeTicketModifiers(w);

  EXPECT_EQ(Complaints(), std::vector<std::string>{});  // nothing confirmed, no end of transaction
  EXPECT_EQ(Boxes(), std::vector<std::string>{"ADC not match | 16 | Something is not right. Please check ADC"});
  EXPECT_TRUE(w.cmdEXC.enabled);
  ASSERT_TRUE(h.LogFileSaved());
  EXPECT_NE(SavedLog().find(">TMU1FEX0161234567890"), std::string::npos);
}

TEST_F(TicketModifiers, HostAdcIgnoresTheCurrencyAndBlanks) {
  // The host's figure sits between column 29 and the currency; a figure with more decimals
  // is the same number.
  SheetLayout l;
  l.grossAdc = "7";
  TapeBuilder t;
  CloseBooking(t);
  t.Entry("TMU1FEX0161234567890", HostLines(ExchangeMaskText("SMITH/JOHN MR")));
  // "7.000" before "EUR" compares equal to the sheet's 7.
  const std::string line0 = ">*MR       TOTAL ADD COLLECT          7.000EUR";
  t.Entry(FilledMask(l), AdcMaskLines(line0));
  t.Entry(PadRight(Mid(line0, 2), 63) + "FOP S", {kUpdated});
  CloseBooking(t);
  RemarksFromD(t, {"SMITH/JOHN MR:0161234567890"});
  FrmExch& w = Open(t);
  h.Sheet(1, l);
  ExchangeTicketModifiers(w);
  EXPECT_EQ(Complaints(), std::vector<std::string>{});
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Fare building | 64 | " + kFinalText});
}

// Answers that stop the stage: the message, the log saved, nothing after, no final message.
struct StopCase {
  const char* name;
  std::string grossAdc;
  std::vector<std::string> modifierAnswer;  // empty: the usual exchange mask
  std::vector<std::string> filledAnswer;
  std::string wantBox;
};
// Gives each case its name in failure output.
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class TicketModifierStops : public TicketModifiers, public ::testing::WithParamInterface<StopCase> {};

TEST_P(TicketModifierStops, ShowTheAnswerAndSaveTheLog) {
  const StopCase& c = GetParam();
  SheetLayout l;
  l.grossAdc = c.grossAdc;
  TapeBuilder t;
  CloseBooking(t);
  // With no special modifier answer the usual mask is followed by the filled mask and its case
  // answer; otherwise only the modifier entry is on the tape, so any further entry would show up
  // as a complaint.
  if (c.modifierAnswer.empty()) {
    t.Entry("TMU1FEX0161234567890", HostLines(ExchangeMaskText("SMITH/JOHN MR")));
    t.Entry(FilledMask(l), c.filledAnswer);
  } else {
    t.Entry("TMU1FEX0161234567890", c.modifierAnswer);
  }
  FrmExch& w = Open(t);
  h.Sheet(1, l);

  ExchangeTicketModifiers(w);

  EXPECT_EQ(Complaints(), std::vector<std::string>{});
  EXPECT_EQ(Boxes(), std::vector<std::string>{c.wantBox});
  EXPECT_TRUE(h.LogFileSaved());
  EXPECT_TRUE(w.cmdEXC.enabled);
}

// The host's ">" mark-up comes back as ">" in the box; an add-collect mask with a zero ADC, and a
// plain update when an ADC is expected, both count as errors.
INSTANTIATE_TEST_SUITE_P(
    Answers, TicketModifierStops,
    ::testing::Values(
        StopCase{"UnexpectedMask",
                 "0",
                 {"<SOM/>INVALID TICKET NUMBER"},
                 {},
                 "Error | 16 | " + PadRight(">INVALID TICKET NUMBER", 64)},
        // An answer without any text names the entry instead of showing an empty box.
        StopCase{
            "EmptyAnswerToTheModifier", "0", {""}, {}, "Error | 16 | The host gave no answer to TMU1FEX0161234567890"},
        StopCase{"FilledMaskRejected",
                 "0",
                 {},
                 {"<SOM/>CHECK TAX<CARRIAGE_RETURN/>", "AMOUNTS"},
                 "Error | 16 | >CHECK TAX\rAMOUNTS\r"},
        StopCase{"ZeroAdcButAddCollectMask",
                 "0",
                 {},
                 AdcMaskLines(),
                 "Error | 16 | " + ReplaceAll(AdcMaskLines()[0], "<SOM/>", ">") + "\rFOP CASH\rCONFIRM .\r"},
        StopCase{"AdcExpectedButModifiersUpdated", "12.00", {}, {kUpdated}, "Error | 16 | " + PadRight(kUpdated, 64)}),
    [](const auto& info) { return std::string(info.param.name); });

// A refused confirmation shows the host's answer, which ends in CRLF, and saves the log.
TEST_F(TicketModifiers, ConfirmationRejectedStops) {
  SheetLayout l;
  l.grossAdc = "125.50";
  TapeBuilder t;
  CloseBooking(t);
  t.Entry("TMU1FEX0161234567890", HostLines(ExchangeMaskText("SMITH/JOHN MR")));
  t.Entry(FilledMask(l), AdcMaskLines());
  t.Entry(PadRight(Mid(kAdcLine0, 2), 63) + "FOP S", {"INVALID FORM OF PAYMENT"});
  FrmExch& w = Open(t);
  h.Sheet(1, l);
  ExchangeTicketModifiers(w);
  EXPECT_EQ(Complaints(), std::vector<std::string>{});
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Error | 16 | INVALID FORM OF PAYMENT\r\n"});
  EXPECT_TRUE(h.LogFileSaved());
}

// Tour code and net fare modifiers.
struct TourCase {
  const char* name;
  std::string tourCode, oldNet, newNet;
  char decimalSeparator;
  std::string wantEntry;  // "" when none is sent
};
void PrintTo(const TourCase& c, std::ostream* os) { *os << c.name; }

class TourCodes : public TicketModifiers, public ::testing::WithParamInterface<TourCase> {};

// The tour code entry, when expected, comes right after the filled mask and before the transaction
// is ended.
TEST_P(TourCodes, ModifierFollowsTourCodeAndNetFares) {
  const TourCase& c = GetParam();
  SheetLayout l;
  l.tourCode = c.tourCode;
  l.oldNet = c.oldNet;
  l.newNet = c.newNet;
  TapeBuilder t;
  CloseBooking(t);
  SheetWithoutAdc(t, l, "TMU1FEX0161234567890");
  if (!c.wantEntry.empty()) t.Entry(c.wantEntry, {kUpdated + " - TOUR CODE"});
  CloseBooking(t);
  RemarksFromD(t, {"SMITH/JOHN MR:0161234567890"});
  FrmExch& w = Open(t, c.decimalSeparator);
  h.Sheet(1, l);

  ExchangeTicketModifiers(w);

  EXPECT_EQ(Complaints(), std::vector<std::string>{});
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Fare building | 64 | " + kFinalText});
  if (!c.wantEntry.empty()) {
    // Logged after it was sent: behind its answer's time stamp.
    const std::string& log = w.Text1.Text();
    EXPECT_LT(log.find(kUpdated + " - TOUR CODE"), log.find(CRLF + ">" + c.wantEntry));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modifiers, TourCodes,
    ::testing::Values(TourCase{"TourCodeAlone", "IT4UA123", "", "", '.', "TMU1TCIT4UA123"},
                      TourCase{"NetFareDifference", "IT4UA123", "800.5", "850", '.', "TMU1NFUSD49.50/AI-IT4UA123"},
                      TourCase{"NetFareWithoutOldNet", "BT99", "", "0.5", '.', "TMU1NFUSD0.50/AI-BT99"},
                      TourCase{"DecimalCommaSystemStillSendsAPoint", "IT4UA123", "100", "1200.25", ',',
                               "TMU1NFUSD1100.25/AI-IT4UA123"},
                      TourCase{"NetFareWithoutTourCodeSendsNothing", "", "800", "850", '.', ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The refused tour code stops the stage: no ER follows on the tape, and the answer is shown with
// its CRLF.
TEST_F(TicketModifiers, RejectedTourCodeStops) {
  SheetLayout l;
  l.tourCode = "IT4UA123";
  TapeBuilder t;
  CloseBooking(t);
  SheetWithoutAdc(t, l, "TMU1FEX0161234567890");
  t.Entry("TMU1TCIT4UA123", {"INVALID TOUR CODE"});
  FrmExch& w = Open(t);
  h.Sheet(1, l);
  ExchangeTicketModifiers(w);
  EXPECT_EQ(Complaints(), std::vector<std::string>{});
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Error | 16 | INVALID TOUR CODE\r\n"});
  EXPECT_TRUE(h.LogFileSaved());
}

// Two ER answers without the locator each bring an "Error found" box; the user retries both, and
// the third answer holds "ABC123", so the stage goes on and the log is not saved.
TEST_F(TicketModifiers, ErWithoutTheLocatorIsRetriedUntilItShowsIt) {
  SheetLayout l;
  TapeBuilder t;
  t.Entry("r.sordane", {"RECEIVED FROM - SORDANE"});
  t.Entry("ER", {"SIMULTANEOUS CHANGES TO PNR"});
  t.Entry("ER", {"SIMULTANEOUS CHANGES TO PNR"});
  t.Entry("ER", {kLocator + "/AG"});
  SheetWithoutAdc(t, l, "TMU1FEX0161234567890");
  CloseBooking(t);
  RemarksFromD(t, {"SMITH/JOHN MR:0161234567890"});
  FrmExch& w = Open(t);
  h.Sheet(1, l);
  h.desktop.answers = {vbRetry, vbRetry};

  ExchangeTicketModifiers(w);

  EXPECT_EQ(Complaints(), std::vector<std::string>{});
  const std::string retry = "Error found | 37 | SIMULTANEOUS CHANGES TO PNR\r\n";
  EXPECT_EQ(Boxes(), (std::vector<std::string>{retry, retry, "Fare building | 64 | " + kFinalText}));
  EXPECT_FALSE(h.LogFileSaved());
}

// Cancelling the retry after the first sheet stops the stage before the second sheet's modifier
// entry, which is not on the tape.
TEST_F(TicketModifiers, ErCancelledAfterASheetStopsBeforeTheNextSheet) {
  SheetLayout first, second;
  second.name = "FF2:JONES/ANN MS";
  second.fare = "2";
  second.ticket = "0169999999999";
  TapeBuilder t;
  CloseBooking(t);
  SheetWithoutAdc(t, first, "TMU1FEX0161234567890");
  t.Entry("r.sordane", {"RECEIVED FROM - SORDANE"});
  t.Entry("ER", {"SIMULTANEOUS CHANGES TO PNR"});
  FrmExch& w = Open(t);
  h.Sheet(1, first);
  h.Sheet(2, second);
  h.desktop.answers = {vbCancel};

  ExchangeTicketModifiers(w);

  EXPECT_EQ(Complaints(), std::vector<std::string>{});
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Error found | 37 | SIMULTANEOUS CHANGES TO PNR\r\n"});
  EXPECT_TRUE(h.LogFileSaved());
  EXPECT_TRUE(w.cmdEXC.enabled);
}

// The transaction is ended after each sheet and once more before the remarks; both tickets become
// remarks in sheet order during one visit to area D.
TEST_F(TicketModifiers, TwoSheetsEachEndTheTransactionAndBothTicketsBecomeRemarks) {
  SheetLayout first, second;
  second.name = "FF2:JONES/ANN MS";
  second.fare = "2";
  second.ticket = "0169999999999";
  TapeBuilder t;
  CloseBooking(t);
  SheetWithoutAdc(t, first, "TMU1FEX0161234567890");
  CloseBooking(t);
  SheetWithoutAdc(t, second, "TMU2FEX0169999999999");
  CloseBooking(t);
  RemarksFromD(t, {"SMITH/JOHN MR:0161234567890", "JONES/ANN MS:0169999999999"});
  FrmExch& w = Open(t);
  h.Sheet(1, first);
  h.Sheet(2, second);
  ExchangeTicketModifiers(w);
  EXPECT_EQ(Complaints(), std::vector<std::string>{});
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Fare building | 64 | " + kFinalText});
}

// The work area part: it never stops the exchange, but a step it could not complete (remarks
// not written, booking not queued) replaces the success message, and the log is saved.
struct AreaCase {
  // Work areas in the answer, the requests that follow it on the tape, whether the queue entry is
  // sent, boxes shown before the final message, and the steps reported as not done.
  const char* name;
  std::vector<Area> areas;
  // Requests after the work area information request, with their answers.
  std::vector<std::pair<std::string, std::string>> requests;
  bool queued;                     // "QEM/SGN" sent
  std::vector<std::string> boxes;  // before the final message
  std::string notDone;             // what the final message says was not done ("" for success)
};
void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.name; }

class WorkAreas : public TicketModifiers, public ::testing::WithParamInterface<AreaCase> {};

// The final message when steps failed: each step follows "\r- ", e.g. remarks and queue give
// "...\r- remarks not written (...)\r- booking not queued".
const std::string kNotDoneHead = "Fare building | 48 | Fare updated, but these steps did not complete:\r- ";
const std::string kNotDoneTail = "\rPlease complete them and review before TKP";

// The log is saved exactly when some step was not done, yet cmdEXC is turned off in every case.
TEST_P(WorkAreas, RemarksQueueAndReturnHome) {
  const AreaCase& c = GetParam();
  SheetLayout l;
  TapeBuilder t;
  CloseBooking(t);
  SheetWithoutAdc(t, l, "TMU1FEX0161234567890");
  CloseBooking(t);
  t.Xml("<AreaInfoReq>", WorkAreasAnswer(c.areas));
  for (const auto& [key, answer] : c.requests) t.Xml(key, answer);
  if (c.queued) t.Entry("QEM/SGN", {"QUEUED"});
  FrmExch& w = Open(t);
  h.Sheet(1, l);

  ExchangeTicketModifiers(w);

  EXPECT_EQ(Complaints(), std::vector<std::string>{});
  std::vector<std::string> want = c.boxes;
  want.push_back(c.notDone.empty() ? "Fare building | 64 | " + kFinalText : kNotDoneHead + c.notDone + kNotDoneTail);
  EXPECT_EQ(Boxes(), want);
  EXPECT_FALSE(w.cmdEXC.enabled);
  EXPECT_EQ(h.LogFileSaved(), !c.notDone.empty());
}

const std::string kRemarkAnswer = "<PNRBFManagement_11/>";
// The request to emulate the home PCC 1AB2 with duty AG.
const std::string kEmulate = "<EmulatePCC><PCC>1AB2</PCC><Duty>AG</Duty></EmulatePCC>";
const std::string kNotQueued = "\r- booking not queued";

// In these cases the booking is queued only when the remarks were written; a "D-IN" answer without
// "OK" still returns to A at once, while "A-IN AG-OK" without the trailing blank is treated as not
// back home and brings a warning box; with no agency PCC the SON city LAX heads the booking remark
// and the stage returns to B, the active area.
INSTANTIATE_TEST_SUITE_P(
    Areas, WorkAreas,
    ::testing::Values(
        AreaCase{
            "NoFreeArea",
            {{"A", "Y", "Y", "DEN", "AG", "1AB2"}, {"B", "N", "Y", "DEN", "AG", ""}, {"C", "N", "Y", "", "AG", ""}},
            {},
            false,
            {},
            "remarks not written (no free work area)" + kNotQueued},
        AreaCase{"NotAuthorisedEmulatesHomePcc",
                 kAreas,
                 {{ChangeKey("D", "TA"), TextAnswer("D-IN AG-NOT AUTHORISED")},
                  {kEmulate, TextAnswer("PROCEED/1AB2")},
                  {RemarkKey("7XY9/1AB2/" + kLocator), kRemarkAnswer},
                  {RemarkKey("SMITH/JOHN MR:0161234567890"), kRemarkAnswer},
                  {ChangeKey("A", "AG"), TextAnswer("A-IN AG-OK ")}},
                 true,
                 {},
                 ""},
        AreaCase{
            "EmulationRefused",
            kAreas,
            {{ChangeKey("D", "TA"), TextAnswer("D-IN AG-NOT AUTHORISED")}, {kEmulate, TextAnswer("NOT AUTHORISED")}},
            false,
            {},
            "remarks not written (emulation of 1AB2 refused: NOT AUTHORISED)" + kNotQueued},
        AreaCase{"InAreaWithoutOkReturnsHomeAtOnce",
                 kAreas,
                 {{ChangeKey("D", "TA"), TextAnswer("D-IN TA-RESTRICTED")},
                  {ChangeKey("A", "AG"), TextAnswer("A-IN AG-OK ")}},
                 false,
                 {},
                 "remarks not written (change to work area D refused: D-IN TA-RESTRICTED)" + kNotQueued},
        AreaCase{"ChangeNotUnderstood",
                 kAreas,
                 {{ChangeKey("D", "TA"), TextAnswer("INVALID AREA")}},
                 false,
                 {},
                 "remarks not written (change to work area D refused: INVALID AREA)" + kNotQueued},
        AreaCase{"ChangeAnsweredWithAnError",
                 kAreas,
                 {{ChangeKey("D", "TA"),
                   "<SessionChangeWorkArea_1_0><ErrorInfo><ErrorCode>1</ErrorCode><Text>AREA BUSY</Text>"
                   "</ErrorInfo></SessionChangeWorkArea_1_0>"}},
                 false,
                 {},
                 "remarks not written (change to work area D request: host error AREA BUSY)" + kNotQueued},
        AreaCase{"RemarkRefused",
                 kAreas,
                 {{ChangeKey("D", "TA"), TextAnswer("D-IN TA-OK ")},
                  {RemarkKey("7XY9/1AB2/" + kLocator), kRemarkAnswer},
                  {RemarkKey("SMITH/JOHN MR:0161234567890"),
                   "<PNRBFManagement_11><ErrorInfo><ErrorCode>0120</ErrorCode><Text>NO ROOM</Text>"
                   "</ErrorInfo></PNRBFManagement_11>"},
                  {ChangeKey("A", "AG"), TextAnswer("A-IN AG-OK ")}},
                 true,
                 {},
                 "remark \"SMITH/JOHN MR:0161234567890\" not written (host error NO ROOM)"},
        AreaCase{"HomeAreaNotRegainedWarns",
                 kAreas,
                 {{ChangeKey("D", "TA"), TextAnswer("D-IN TA-OK ")},
                  {RemarkKey("7XY9/1AB2/" + kLocator), kRemarkAnswer},
                  {RemarkKey("SMITH/JOHN MR:0161234567890"), kRemarkAnswer},
                  {ChangeKey("A", "AG"), TextAnswer("A-IN AG-OK")}},  // no blank after OK
                 true,
                 {"Kelm exchange | 0 | Something wrong happens, please emulate to A working area"},
                 ""},
        AreaCase{"HomePccFromSonCityWhenNoAgencyPcc",
                 {{"A", "N", "N", "DEN", "AG", ""}, {"B", "Y", "Y", "LAX", "SU", ""}},
                 {{ChangeKey("A", "AG"), TextAnswer("A-IN AG-OK ")},
                  {RemarkKey("7XY9/LAX/" + kLocator), kRemarkAnswer},
                  {RemarkKey("SMITH/JOHN MR:0161234567890"), kRemarkAnswer},
                  {ChangeKey("B", "AG"), TextAnswer("B-IN AG-OK ")}},
                 true,
                 {},
                 ""},
        AreaCase{"AnswerWithoutAreas",
                 {},
                 {},
                 false,
                 {},
                 "remarks not written (the work area information names no work area)" + kNotQueued}),
    [](const auto& info) { return std::string(info.param.name); });

// An answer that cannot be parsed is reported with the parser's message, and the queue is then not
// sent.
TEST_F(TicketModifiers, UnloadableWorkAreaAnswerIsReportedNotSuccess) {
  SheetLayout l;
  TapeBuilder t;
  CloseBooking(t);
  SheetWithoutAdc(t, l, "TMU1FEX0161234567890");
  CloseBooking(t);
  t.Xml("<AreaInfoReq>", "<SessionWorkAreaInfo_1_0><broken>");
  FrmExch& w = Open(t);
  h.Sheet(1, l);
  ExchangeTicketModifiers(w);
  EXPECT_EQ(Complaints(), std::vector<std::string>{});
  EXPECT_EQ(Boxes(), std::vector<std::string>{kNotDoneHead +
                                              "remarks not written (work area information request: the answer is not "
                                              "readable (Start-end tags mismatch at offset 32))" +
                                              kNotQueued + kNotDoneTail});
  EXPECT_TRUE(h.LogFileSaved());
}

// The queue refusal is reported with its entry and answer, and the return to A still follows.
TEST_F(TicketModifiers, QueueRefusedIsReported) {
  SheetLayout l;
  TapeBuilder t;
  CloseBooking(t);
  SheetWithoutAdc(t, l, "TMU1FEX0161234567890");
  CloseBooking(t);
  t.Xml("<AreaInfoReq>", WorkAreasAnswer(kAreas));
  t.Xml(ChangeKey("D", "TA"), TextAnswer("D-IN TA-OK "));
  t.Xml(RemarkKey("7XY9/1AB2/" + kLocator), kRemarkAnswer);
  t.Xml(RemarkKey("SMITH/JOHN MR:0161234567890"), kRemarkAnswer);
  t.Entry("QEM/SGN", {"INVALID QUEUE"});
  t.Xml(ChangeKey("A", "AG"), TextAnswer("A-IN AG-OK "));
  FrmExch& w = Open(t);
  h.Sheet(1, l);
  ExchangeTicketModifiers(w);
  EXPECT_EQ(Complaints(), std::vector<std::string>{});
  EXPECT_EQ(Boxes(),
            std::vector<std::string>{kNotDoneHead + "booking not queued (QEM/SGN: INVALID QUEUE)" + kNotDoneTail});
}

// Whatever error word of the host's vocabulary the queue entry is answered with, the exchange
// does not end in success: the step is reported as not done.
class QueueRefusals : public TicketModifiers, public ::testing::WithParamInterface<std::string_view> {};

// Each host error word in kHostErrorWords, followed by the entry, is put on the tape as the queue
// answer.
TEST_P(QueueRefusals, EveryHostErrorWordIsARefusal) {
  const std::string answer = std::string(GetParam()) + " QEM/SGN";
  SheetLayout l;
  TapeBuilder t;
  CloseBooking(t);
  SheetWithoutAdc(t, l, "TMU1FEX0161234567890");
  CloseBooking(t);
  t.Xml("<AreaInfoReq>", WorkAreasAnswer(kAreas));
  t.Xml(ChangeKey("D", "TA"), TextAnswer("D-IN TA-OK "));
  t.Xml(RemarkKey("7XY9/1AB2/" + kLocator), kRemarkAnswer);
  t.Xml(RemarkKey("SMITH/JOHN MR:0161234567890"), kRemarkAnswer);
  t.Entry("QEM/SGN", {answer});
  t.Xml(ChangeKey("A", "AG"), TextAnswer("A-IN AG-OK "));
  FrmExch& w = Open(t);
  h.Sheet(1, l);
  ExchangeTicketModifiers(w);
  EXPECT_EQ(Boxes(), std::vector<std::string>{kNotDoneHead + "booking not queued (QEM/SGN: " + Trim(answer) + ")" +
                                              kNotDoneTail});
}

INSTANTIATE_TEST_SUITE_P(Vocabulary, QueueRefusals, ::testing::ValuesIn(kHostErrorWords));

// A host object failure throws RuntimeError out of the stage with no box shown, the log saved and
// cmdEXC left enabled.
TEST_F(TicketModifiers, FailingHostObjectSavesTheLogAndNeverReportsSuccess) {
  SheetLayout l;
  TapeBuilder t;
  CloseBooking(t);
  t.FailingEntry("TMU1FEX0161234567890", "terminal gone");
  FrmExch& w = Open(t);
  h.Sheet(1, l);
  EXPECT_THROW(ExchangeTicketModifiers(w), RuntimeError);
  EXPECT_TRUE(h.desktop.boxes.empty());
  EXPECT_TRUE(h.LogFileSaved());
  EXPECT_TRUE(w.cmdEXC.enabled);
}

}  // namespace
}  // namespace kf
