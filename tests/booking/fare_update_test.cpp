// Filed fare update entries: item formats, chain splitting, list order, XF/ZP cells, the
// PFC and ZP checks and the judging of the host's answers.
#include "booking/fare_update.h"

#include <gtest/gtest.h>

#include "common/errors.h"
#include "common/text.h"
#include "fareops/fare_update_send.h"
#include "forms/form.h"
#include "host/transcript.h"
#include "support/fake_desktop.h"
#include "support/window_harness.h"
#include "training/tape_host.h"

namespace kf {
namespace {

// FareBasisItem trims blanks and dates turn from dd/mm/yyyy into ddMMMyy. A tax with a leading
// two-letter code moves that code after the amount ("US12.50" to "12.50US"), an explicit code is
// appended as given, and empty amounts leave the slot blank.
TEST(FareUpdateItems, Formats) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {ConnectionItem(2, true), "X2/X"},
      {ConnectionItem(2, false), "X2/"},
      {FareBasisItem(1, " YLOW/CH "), "FB1/YLOW/CH"},
      {NvbItem(1, "15/03/2024"), "NVB1/15MAR24"},
      {NvaItem(12, "15/09/2024"), "NVA12/15SEP24"},
      {NvbItem(3, ""), "NVB3/"},
      {HostDatePart("05/11/2024"), "05NOV24"},
      {BaggageItem(1, "20K"), "BG1/20K"},
      {FareCalcItem("DEN UA SFO 100.00 USD100.00"), "FC/DEN UA SFO 100.00 USD100.00"},
      {RoeItem("1.000000"), "ROE/1.000000"},
      {TaxSlotItem(1, "US12.50"), "TAX1/12.50US"},
      {TaxSlotItem(9, ""), "TAX9/"},
      {TaxSlotItem(4, "12.50", "XF"), "TAX4/12.50XF"},
      {EmptyTaxSlotItem(3), "TAX3/"},
      {FareItem("USD850.00"), "FARE/USD850.00"},
      {EquivItem("EUR780.00"), "EQ/EUR780.00"},
      {ModifyDisplayEntry("2", "3"), "*FB2P3"},
      {ExchangeDisplayEntry("1"), "*FB1"},
      {EndorsementEntry("NONREF/NO CHG"), "FBUEB/NONREF/NO CHG"},
      {PfcEntry("DEN4.50SFO4.50"), "FBUPFC/DEN4.50SFO4.50"},
      {ZpEntry("DEN3.80"), "FBUTB1/ZPDEN3.80"},
      {ZpEntry(""), "FBUTB1/"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

// Month 13 has no entry in the month table and raises the subscript error number.
TEST(FareUpdateItems, DateWithoutMonthRaisesSubscriptError) {
  try {
    NvbItem(1, "15/13/2024");
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), err::kSubscript);
  }
}

// JoinItems puts "FBU" in front and the separator only between items, so an empty list gives the
// bare "FBU", which splits into no entries.
TEST(FareUpdateChain, JoinsWithEitherSeparatorAndDropsTheLastOne) {
  std::vector<std::string> items{FareBasisItem(1, "YLOW"), FareCalcItem("DEN UA SFO100.00 END")};
  EXPECT_EQ(JoinItems(items, "+"), "FBUFB1/YLOW+FC/DEN UA SFO100.00 END");
  EXPECT_EQ(JoinItems(items, "|"), "FBUFB1/YLOW|FC/DEN UA SFO100.00 END");
  EXPECT_EQ(JoinItems({}, "+"), "FBU");
  EXPECT_TRUE(SplitItemChain("FBU", "+").empty());
}

TEST(FareUpdateChain, SplitsAtTheLastSeparatorAtOrBefore336) {
  // 40 items of 9 characters each ("BG10/20K" + "+"): 3 + 360 - 1 = 362 characters.
  std::vector<std::string> items;
  for (int i = 10; i < 50; ++i) items.push_back(BaggageItem(i, "20K"));
  std::string chain = JoinItems(items, "+");
  ASSERT_EQ(chain.size(), 362u);
  auto parts = SplitItemChain(chain, "+");
  ASSERT_EQ(parts.size(), 2u);
  // Separators sit at 12, 21, ... 12+9k, and the last one at or before 336 is at 336 itself
  // (k=36). Part 0 is the 335 characters before it, and part 1 gets "FBU" put back in front of the
  // rest.
  long cut = InStrRev(chain, "+", 336);
  EXPECT_EQ(parts[0], Left(chain, cut - 1));
  EXPECT_LE(parts[0].size(), 336u);
  EXPECT_EQ(parts[1], "FBU" + Mid(chain, cut + 1));
  // Nothing lost or doubled: the items of the parts are the items of the chain.
  EXPECT_EQ(Mid(parts[0], 4) + "+" + Mid(parts[1], 4), Mid(chain, 4));
}

TEST(FareUpdateChain, FourHundredCharacterChain) {
  // 39 items of 9 characters and one of 7: "FBU" + 39 * 10 + 7 = 400 characters, separators
  // at 13, 23, ..., 393; the cut is at 333.
  std::vector<std::string> items;
  for (int i = 10; i < 49; ++i) items.push_back(BaggageItem(i, "20KG"));
  items.push_back(BaggageItem(1, "1PC"));
  std::string chain = JoinItems(items, "|");
  ASSERT_EQ(chain.size(), 400u);
  auto parts = SplitItemChain(chain, "|");
  ASSERT_EQ(parts.size(), 2u);
  // The cut separator is at 333, so part 0 keeps 332 characters and part 1 restarts after it at
  // 334.
  EXPECT_EQ(parts[0], Left(chain, 332));
  EXPECT_TRUE(EndsWith(parts[0], "|BG42/20KG"));
  EXPECT_EQ(parts[1], "FBU" + Mid(chain, 334));
  EXPECT_EQ(parts[1], "FBUBG43/20KG|BG44/20KG|BG45/20KG|BG46/20KG|BG47/20KG|BG48/20KG|BG1/1PC");
}

TEST(FareUpdateChain, AnItemLongerThanTheLimitIsNeverCut) {
  std::string fc(372, 'A');
  // The blanks inside the fare calculation are not separators, so they offer no cut point.
  for (size_t i = 20; i < fc.size(); i += 20) fc[i] = ' ';
  std::vector<std::string> items{FareBasisItem(1, "YLOW"), NvbItem(1, "15/03/2024"), FareCalcItem(fc)};
  std::string chain = JoinItems(items, "|");
  // "FBU" 3 + "FB1/YLOW" 8 + "|" + "NVB1/15MAR24" 12 + "|" + the 375-character FC item = 400; the
  // only cut before 336 is at 25.
  ASSERT_EQ(chain.size(), 400u);
  auto parts = SplitItemChain(chain, "|");
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0], "FBUFB1/YLOW|NVB1/15MAR24");
  EXPECT_EQ(parts[1], "FBU" + FareCalcItem(fc));  // longer than 336, but whole
}

TEST(FareUpdateChain, SeparatorExactlyAt336) {
  std::string first = "FC/" + std::string(329, 'B');  // "FBU" + 332 = 335, separator at 336
  std::vector<std::string> items{first, BaggageItem(1, "1PC")};
  std::string chain = JoinItems(items, "+");
  ASSERT_EQ(InStr(chain, "+"), 336);
  // A separator at exactly 336 still counts as a cut point.
  auto parts = SplitItemChain(chain, "+");
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0], "FBU" + first);
  EXPECT_EQ(parts[1], "FBUBG1/1PC");
}

TEST(FareUpdateList, OrderOfEntries) {
  FareUpdateChanges ch;
  ch.items = {FareBasisItem(1, "YLOW"), FareCalcItem("X")};
  ch.endorsement = "NONREF";
  ch.extraEntries = {"FBUTAX1/", "FBUTAX1/12.50US"};
  ch.pfcList = "DEN4.50";
  ch.zpList = "";
  // Order: display entry, item chain, endorsement, extra entries, PFC, then ZP, which appears here
  // even though zpList is empty, and then FBUTTL/ and FBF.
  EXPECT_EQ(ComposeFareUpdateEntries("*FB1", ch, "+"),
            (std::vector<std::string>{"*FB1", "FBUFB1/YLOW+FC/X", "FBUEB/NONREF", "FBUTAX1/", "FBUTAX1/12.50US",
                                      "FBUPFC/DEN4.50", "FBUTB1/", "FBUTTL/", "FBF"}));
}

TEST(FareUpdateList, EndorsementOnlyHasNoItemChainEntry) {
  FareUpdateChanges ch;
  ch.endorsement = "VALID ON UA ONLY";
  auto entries = ComposeFareUpdateEntries("*FB1P2", ch, "|");
  // With no items there is no FBU chain entry. This case sets neither the PFC nor the ZP list and
  // gets neither entry.
  EXPECT_EQ(entries, (std::vector<std::string>{"*FB1P2", "FBUEB/VALID ON UA ONLY", "FBUTTL/", "FBF"}));
  EXPECT_TRUE(HasUpdateEntry(entries));
  // The PFC-only list has no FBUTTL/ entry.
  EXPECT_EQ(PfcOnlyEntries("*FB1P1", "DEN4.50"), (std::vector<std::string>{"*FB1P1", "FBUPFC/DEN4.50", "FBF"}));
  // A list holding only the display and FBF entries has no update entry.
  EXPECT_FALSE(HasUpdateEntry({"*FB1", "FBF"}));
}

// A cell is read only when it starts with XF or ZP, so a leading blank reads nothing; missing
// amounts read as 0 and "4.50" reads as 4.5.
TEST(XfZpCell, Reading) {
  struct Case {
    std::string cell;
    bool hasPfc;
    std::string pfc;
    bool hasZp;
    std::string zp;
  } cases[] = {
      {"XF4.5ZP3.80", true, "4.5", true, "3.8"},
      {"XF4.50", true, "4.5", false, "0"},
      {"ZP3.80", false, "0", true, "3.8"},
      {"ZP.50", false, "0", true, "0.5"},
      {"XF", true, "0", false, "0"},
      {"", false, "0", false, "0"},
      {"4.50", false, "0", false, "0"},
      {" XF4.50", false, "0", false, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    XfZpAmounts a = ReadXfZpCell(c.cell);
    EXPECT_EQ(a.hasPfc, c.hasPfc);
    EXPECT_EQ(a.pfc.ToString(), c.pfc);
    EXPECT_EQ(a.hasZp, c.hasZp);
    EXPECT_EQ(a.zp.ToString(), c.zp);
  }
}

// Airports are trimmed and amounts written with two decimals and no leading zero ("4.5" as "4.50",
// ".5" as ".50"). An empty cell adds nothing, so the sums are 4.5+4.5=9 and 3.8+0.5=4.3.
TEST(XfZpCell, ListsAndSums) {
  PfcZpLists l;
  l.AddSegment("DEN", "XF4.5ZP3.80");
  l.AddSegment(" SFO ", "XF4.50");
  l.AddSegment("LAX", "");
  l.AddSegment("ORD", "ZP.5");
  EXPECT_EQ(l.pfcList, "DEN4.50SFO4.50");
  EXPECT_EQ(l.zpList, "DEN3.80ORD.50");
  EXPECT_EQ(l.pfcSum, Decimal::Parse("9"));
  EXPECT_EQ(l.zpSum, Decimal::Parse("4.3"));
}

struct TotalCase {
  const char* tax;
  const char* sum;
  bool asks;
};

class TotalChecks : public ::testing::Test {
 protected:
  // Records the boxes shown and hands out the scripted answers in order.
  test::FakeDesktop desk;
};

// The check asks only when exactly one side is zero; two non-zero values pass even when unequal,
// as 9.00 against 4.50 shows.
TEST_F(TotalChecks, PfcRule) {
  TotalCase cases[] = {
      {"9.00", "9.00", false}, {"9.00", "4.50", false},  // both non-zero passes
      {"9.00", "0", true},     {"0", "4.50", true},     {"0", "0", false},
  };
  for (const TotalCase& c : cases) {
    SCOPED_TRACE(std::string(c.tax) + " vs " + c.sum);
    desk.boxes.clear();
    // Retry is the reply to any box, and the check then returns false.
    desk.answers = {vbRetry};
    bool goOn = CheckPfcTotal(desk, Decimal::Parse(c.tax), Decimal::Parse(c.sum), FareUpdateSender::FareModify);
    EXPECT_EQ(goOn, !c.asks);
    ASSERT_EQ(desk.boxes.size(), c.asks ? 1u : 0u);
    if (c.asks) {
      EXPECT_EQ(desk.boxes[0].text, "INCOMPLETE PFC INFORMATION EXISTS");
      EXPECT_EQ(desk.boxes[0].code, 21);
      EXPECT_EQ(desk.boxes[0].title, "Kelm Fare");
    }
  }
}

TEST_F(TotalChecks, PfcNineAgainstTwoHalvesPasses) {
  PfcZpLists l;
  l.AddSegment("DEN", "XF4.50");
  l.AddSegment("SFO", "XF4.50");
  EXPECT_TRUE(CheckPfcTotal(desk, Decimal::Parse("9.00"), l.pfcSum, FareUpdateSender::FareModify));
  EXPECT_TRUE(desk.boxes.empty());
}

TEST_F(TotalChecks, CancelEndsTheProgram) {
  desk.answers = {vbCancel};
  // Cancel throws ProgramEnded and ends the program. The title follows the sender: Exchange gives
  // "Kelm Exchange" and FareModify "Kelm Fare".
  EXPECT_THROW(CheckPfcTotal(desk, Decimal::Parse("9.00"), Decimal(), FareUpdateSender::Exchange), ProgramEnded);
  EXPECT_TRUE(desk.ended);
  EXPECT_EQ(desk.boxes.at(0).title, "Kelm Exchange");
}

TEST_F(TotalChecks, ZpRule) {
  desk.answers = {vbRetry};
  // 3.80 against zero asks, and Retry makes the check return false.
  EXPECT_FALSE(CheckZpTotal(desk, Decimal::Parse("3.80"), Decimal(), FareUpdateSender::Exchange));
  ASSERT_EQ(desk.boxes.size(), 1u);
  EXPECT_EQ(desk.boxes[0].text, "NEED TOTAL TAX FOR BREAKDOWN ZP");
  EXPECT_EQ(desk.boxes[0].code, 21);
  EXPECT_EQ(desk.boxes[0].title, "Kelm Exchange");
  // 3.80 against 7.60 passes without the two amounts matching.
  EXPECT_TRUE(CheckZpTotal(desk, Decimal::Parse("3.80"), Decimal::Parse("7.60"), FareUpdateSender::Exchange));
}

// "DATA ACCEPTED *" is matched in any case but needs the star. Missing PFC items are accepted,
// while a missing tax breakdown is accepted only for Exchange. FBF needs "MANUAL FARE FILED", and
// a display entry is accepted whatever the answer.
TEST(FareUpdateAnswers, Judging) {
  struct Case {
    const char* entry;
    const char* answer;
    FareUpdateSender sender;
    bool ok;
  } cases[] = {
      {"FBUFB1/YLOW", "DATA ACCEPTED *\r\n", FareUpdateSender::FareModify, true},
      {"FBUFB1/YLOW", "data accepted *\r\n", FareUpdateSender::FareModify, true},
      {"FBUFB1/YLOW", "DATA ACCEPTED\r\n", FareUpdateSender::FareModify, false},
      {"FBUPFC/DEN4.50", "PFC ITEMS DO NOT EXIST\r\n", FareUpdateSender::FareModify, true},
      {"FBUTB1/", "TAX BREAKDOWN DOES NOT EXIST\r\n", FareUpdateSender::FareModify, false},
      {"FBUTB1/", "TAX BREAKDOWN DOES NOT EXIST\r\n", FareUpdateSender::Exchange, true},
      {"FBUFB1/Y", "INVALID FORMAT\r\n", FareUpdateSender::Exchange, false},
      {"FBF", ">FBF\r\nMANUAL FARE FILED\r\n", FareUpdateSender::FareModify, true},
      {"FBF", "DATA ACCEPTED *\r\n", FareUpdateSender::FareModify, false},
      {"*FB1P1", "NO ANSWER ON TAPE\r\n", FareUpdateSender::FareModify, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " / " + c.answer);
    EXPECT_EQ(FareUpdateAnswerAccepted(c.entry, c.answer, c.sender), c.ok);
  }
}

class SendEntries : public ::testing::Test {
 protected:
  // Each test builds a fresh harness from its own JSON terminal script.
  void Load(const std::string& json) { harness = std::make_unique<test::WindowHarness>(json); }
  Context& ctx() { return harness->ctx(); }
  std::unique_ptr<test::WindowHarness> harness;
  TextBox log{"Text1"};
};

// Scripted page lines come back joined with CRLF, and the result's answer is the answer to the
// last entry, FBF.
TEST_F(SendEntries, AllAcceptedReturnsTheFilingAnswer) {
  Load(R"({"terminal": [
    {"entry": "*FB1P1", "pages": [["FARE DISPLAY"]]},
    {"entry": "FBUFB1/YLOW", "pages": [["DATA ACCEPTED *"]]},
    {"entry": "FBUPFC/DEN4.50", "pages": [["PFC ITEMS DO NOT EXIST"]]},
    {"entry": "FBUTTL/", "pages": [["DATA ACCEPTED *"]]},
    {"entry": "FBF", "pages": [[">FBF", "MANUAL FARE FILED"]]}]})");
  auto r = SendFareUpdateEntries(ctx(), {"*FB1P1", "FBUFB1/YLOW", "FBUPFC/DEN4.50", "FBUTTL/", "FBF"}, log,
                                 FareUpdateSender::FareModify);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.answer, ">FBF\r\nMANUAL FARE FILED\r\n");
  EXPECT_TRUE(harness->desktop.boxes.empty());
  EXPECT_EQ(harness->sent.lines,
            (std::vector<std::string>{"> *FB1P1", "> FBUFB1/YLOW", "> FBUPFC/DEN4.50", "> FBUTTL/", "> FBF"}));
  EXPECT_NE(log.Text().find("MANUAL FARE FILED"), std::string::npos);
}

// The first rejected entry shows its answer in a box with code 16 and sends FBI. The remaining
// entries (FBUTTL/, FBF) are never sent, and FBI's answer still goes to the log.
TEST_F(SendEntries, RejectedUpdateShowsTheAnswerSendsFbiAndStops) {
  Load(R"({"terminal": [
    {"entry": "*FB1", "pages": [["FARE DISPLAY"]]},
    {"entry": "FBUFB1/YLOW", "pages": [["INVALID FARE BASIS"]]},
    {"entry": "FBI", "pages": [["IGNORED"]]}]})");
  auto r = SendFareUpdateEntries(ctx(), {"*FB1", "FBUFB1/YLOW", "FBUTTL/", "FBF"}, log, FareUpdateSender::Exchange);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.failedEntry, "FBUFB1/YLOW");
  EXPECT_EQ(r.answer, "INVALID FARE BASIS\r\n");
  ASSERT_EQ(harness->desktop.boxes.size(), 1u);
  EXPECT_EQ(harness->desktop.boxes[0].text, "INVALID FARE BASIS\r\n");
  EXPECT_EQ(harness->desktop.boxes[0].code, 16);
  EXPECT_EQ(harness->desktop.boxes[0].title, "Error found while updating fare");
  EXPECT_EQ(harness->sent.lines, (std::vector<std::string>{"> *FB1", "> FBUFB1/YLOW", "> FBI"}));
  EXPECT_NE(log.Text().find("IGNORED"), std::string::npos);  // the FBI answer is logged too
}

TEST_F(SendEntries, FilingWithoutManualFareFiledFails) {
  // *FB1P1 has no scripted answer yet passes, as a display entry is accepted on any answer.
  Load(R"({"terminal": [
    {"entry": "FBUEB/NONREF", "pages": [["DATA ACCEPTED *"]]},
    {"entry": "FBUTTL/", "pages": [["DATA ACCEPTED *"]]},
    {"entry": "FBF", "pages": [["UNABLE - CHECK FARE"]]},
    {"entry": "FBI", "pages": [["OK"]]}]})");
  auto r =
      SendFareUpdateEntries(ctx(), {"*FB1P1", "FBUEB/NONREF", "FBUTTL/", "FBF"}, log, FareUpdateSender::FareModify);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.failedEntry, "FBF");
  EXPECT_EQ(harness->sent.lines.back(), "> FBI");
  EXPECT_EQ(harness->desktop.boxes.at(0).text, "UNABLE - CHECK FARE\r\n");
}

}  // namespace
}  // namespace kf
