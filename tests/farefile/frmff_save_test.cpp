// Saving the fare sheets: the entry lists sent per sheet, the PFC check, the answers, the log.
#include "ff_fixture.h"

namespace kf::test {
namespace {

// Answers the tape gives to an accepted update entry and to the filing entry FBF.
const std::vector<std::string> kAccepted = {"DATA ACCEPTED *", "<SOM/>"};
const std::vector<std::string> kFiled = {"MANUAL FARE FILED", "<SOM/>FBF"};

// Load puts the given answers on the tape ahead of the default FBUTTL/ and FBF answers, so every
// save that reaches filing finds its answers. It then drops the retrieve's entries, so TakeEntries
// shows only the save.
class Saving : public FrmFFTest {
 protected:
  // Loads the window with the given update answers on the tape; the entries of the retrieve
  // are dropped from the recording.
  void Load(std::vector<std::pair<std::string, std::vector<std::string>>> answers = {}) {
    for (auto& [entry, lines] : answers) Answer(entry, lines);
    Answer("FBUTTL/", kAccepted);
    Answer("FBF", kFiled);
    ASSERT_TRUE(Start());
    TakeEntries();
  }
  bool Save() {
    return Run([this] { w->CmdSave_Click(); });
  }
};

// The entries for one sheet are sent in order: its display, the update chain, FBUTTL/, then FBF.
// The box shows FBF's first answer line followed by two CRLFs, with code 0. The program then ends,
// so Save returns false.
TEST_F(Saving, EndorsementOnly) {
  Load({{"FBUEB/NONREF ONLY", kAccepted}});
  G().AgentEdit(2, 9, "NONREF ONLY");
  EXPECT_FALSE(Save());
  EXPECT_EQ(TakeEntries(), (std::vector<std::string>{"*FB1P1", "FBUEB/NONREF ONLY", "FBUTTL/", "FBF"}));
  ASSERT_EQ(desk.boxes.size(), 1u);
  EXPECT_EQ(desk.boxes[0].title, "Changes saved");
  EXPECT_EQ(desk.boxes[0].code, 0);
  EXPECT_EQ(desk.boxes[0].text, "MANUAL FARE FILED\r\n\r\n");
  EXPECT_TRUE(desk.ended);
}

// A PFC-only change on fare 2 sends the FBUPFC entry and then FBF directly, with no FBUTTL/
// between them.
TEST_F(Saving, PfcOnlySendsThePfcListWithoutChecks) {
  Load({{"FBUPFC/DEN4.50", kAccepted}});
  w->CboFF.SetListIndex(1);
  G().AgentEdit(4, 2, "XF4.50");
  EXPECT_FALSE(Save());
  EXPECT_EQ(TakeEntries(), (std::vector<std::string>{"*FB2P3", "FBUPFC/DEN4.50", "FBF"}));
  EXPECT_EQ(desk.boxes.at(0).title, "Changes saved");
}

// Each changed sheet is saved in sheet order under its own display entry. Each gets its own chain,
// FBUTTL/ and FBF.
TEST_F(Saving, TwoPassengersOfOneFareEachGetTheirList) {
  Load({{"FBUBG1/30K", kAccepted}, {"FBUBG1/25K", kAccepted}});
  G().AgentEdit(11, 2, "30K");
  G().AgentShowSheet(2);
  G().AgentEdit(11, 2, "25K");
  EXPECT_FALSE(Save());
  EXPECT_EQ(TakeEntries(), (std::vector<std::string>{"*FB1P1", "FBUBG1/30K", "FBUTTL/", "FBF", "*FB1P2", "FBUBG1/25K",
                                                     "FBUTTL/", "FBF"}));
}

// Sheet 3 was edited while FF2 was shown, then hidden again by choosing FF1. It is still saved.
TEST_F(Saving, HiddenSheetsAreSavedToo) {
  Load({{"FBUBG3/2PC", kAccepted}});
  w->CboFF.SetListIndex(1);
  G().AgentEdit(11, 4, "2PC");
  w->CboFF.SetListIndex(0);
  EXPECT_FALSE(S(3).visible);
  EXPECT_FALSE(Save());
  EXPECT_EQ(TakeEntries(), (std::vector<std::string>{"*FB2P3", "FBUBG3/2PC", "FBUTTL/", "FBF"}));
}

// With no change anywhere, the save sends nothing, shows no box and ends the program.
TEST_F(Saving, NothingChangedEndsWithoutMessage) {
  Load();
  EXPECT_FALSE(Save());
  EXPECT_TRUE(TakeEntries().empty());
  EXPECT_TRUE(desk.boxes.empty());
  EXPECT_TRUE(desk.ended);
}

// One cell edit and the single update entry it must produce.
struct ItemCase {
  const char* name;
  int col, row;
  std::string text;
  std::string chain;
};

// Tax slots run seven per row over columns 5 to 11 of rows 5 to 7. Column 6 of row 5 is therefore
// TAX2, column 8 of row 5 is TAX4, and column 5 of row 7 is 2 × 7 + 1 = TAX15. The tax code moves
// behind its amount (AY12.00 becomes 12.00AY). Dates go out as ddMMMyy. Segment items carry the
// segment number of their row.
TEST_F(Saving, ItemsOfTheChain) {
  ItemCase cases[] = {
      {"fare basis", 7, 2, "YHIGH", "FBUFB1/YHIGH"},
      {"designator added", 8, 2, "CH", "FBUFB1/YLOW/CH"},
      {"designator removed", 8, 4, "", "FBUFB3/YLOW"},
      {"not valid before", 9, 2, "01/03/2024", "FBUNVB1/01MAR24"},
      {"not valid after", 10, 3, "05/11/2024", "FBUNVA2/05NOV24"},
      {"baggage", 11, 4, "1PC", "FBUBG3/1PC"},
      {"tax slot", 6, 5, "AY12.00", "FBUTAX2/12.00AY"},
      {"tax slot emptied", 8, 5, "", "FBUTAX4/"},
      {"tax slot of the third row", 5, 7, "YQ10.00", "FBUTAX15/10.00YQ"},
      {"base fare", 2, 5, "USD900.00", "FBUFARE/USD900.00"},
      {"equivalent", 2, 6, "EUR800.00", "FBUEQ/EUR800.00"},
      {"rate of exchange", 2, 7, "0.9", "FBUROE/0.9"},
      {"fare calculation", 2, 8, "DEN UA LAX 850.00", "FBUFC/DEN UA LAX 850.00"},
  };
  for (const ItemCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& chain = c.chain;
    // Each case starts over: a fresh desktop, a fresh tape and a new window (Start replaces it).
    // This way every edit is saved alone against its own answer.
    desk = FakeDesktop();
    tape = RetrieveTape();
    Load({{chain, kAccepted}});
    G().AgentEdit(c.col, c.row, c.text);
    EXPECT_FALSE(Save());
    EXPECT_EQ(TakeEntries(), (std::vector<std::string>{"*FB1P1", chain, "FBUTTL/", "FBF"}));
  }
}

// Save passes over sheets whose cells all equal their loaded copies without building their
// entries: that test must see every cell an entry can come from, and none of the cells that
// never have a loaded copy.
TEST_F(Saving, SheetsWithoutChangesArePassedOverAndEveryChangeIsSeen) {
  // One sheet change for the test below: either typed text or, with check set, a flip of the box's
  // value.
  struct Edit {
    const char* name;
    int col, row;
    std::string text;  // "" with check set: tick the box
    bool check = false;
  };
  const Edit edits[] = {
      {"connection", 6, 3, "", true},
      {"fare basis", 7, 2, "YHIGH"},
      {"designator", 8, 2, "CH"},
      {"not valid before", 9, 2, "01/03/2024"},
      {"not valid after", 10, 3, "05/11/2024"},
      {"baggage", 11, 4, "1PC"},
      {"XF/ZP", 4, 3, "XF4.50"},
      {"fare amount", 2, 5, "USD900.00"},
      {"tax slot", 5, 5, "US70.00"},
      {"tax slot of the equivalent row", 11, 6, "YQ1.00"},
      {"rate of exchange", 2, 7, "0.9"},
      {"fare calculation", 2, 8, "NEW FC"},
      {"endorsement", 2, 9, "NONREF ONLY"},
  };
  // A freshly loaded sheet must neither count as changed nor produce an entry. Otherwise the
  // pass-over test and the entry builder would already disagree before any edit.
  Load();
  for (int k = 1; k <= G().SheetCount(); ++k) {
    SCOPED_TRACE("fresh sheet " + std::to_string(k));
    EXPECT_FALSE(FrmFF::SheetDiffersFromLoaded(S(k)));
    // "|" is passed as the item joiner, matching the chains the default setting sends.
    EXPECT_TRUE(FrmFF::BuildSheetEntries(S(k), "|", '.').entries.empty());
  }
  // Sheets are copied by value, so the edits below never touch the window's grid.
  const Sheet fresh = S(1);
  // The same sheet with blanks around every row label: the test and the entries both read the
  // labels without them, so the two agree and the entries are the same.
  Sheet padded = fresh;
  // Row 1 is the passenger line and keeps its text. Only the row labels below it get blanks around
  // them.
  for (int r = 2; r <= padded.MaxRows(); ++r)  // below the passenger line
    if (!padded.Text(1, r).empty()) padded.SetText(1, r, " " + padded.Text(1, r) + "  ");
  EXPECT_FALSE(FrmFF::SheetDiffersFromLoaded(padded));
  EXPECT_TRUE(FrmFF::BuildSheetEntries(padded, "|", '.').entries.empty());
  // Each edit is made on both the plain and the padded copy. The change test must see it on both,
  // and both copies must build the same non-empty entries.
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    Sheet s = fresh, p = padded;
    for (Sheet* t : {&s, &p}) {
      if (e.check)
        t->SetValue(e.col, e.row, 1 - t->Value(e.col, e.row));
      else
        t->SetText(e.col, e.row, e.text);
    }
    EXPECT_TRUE(FrmFF::SheetDiffersFromLoaded(s));
    EXPECT_FALSE(FrmFF::BuildSheetEntries(s, "|", '.').entries.empty());
    EXPECT_TRUE(FrmFF::SheetDiffersFromLoaded(p));
    EXPECT_EQ(FrmFF::BuildSheetEntries(p, "|", '.').entries, FrmFF::BuildSheetEntries(s, "|", '.').entries);
  }
}

// With UsesSpecialCharacters=0 in the ini file, the items are joined with "+". The chain keeps a
// fixed order (connection X, fare basis, tax, fare calculation, base fare), not the order of the
// edits. Emptying the designator and typing YLOWCH become a single FB3/YLOWCH item.
TEST_F(Saving, ConnectionTickAndChainOrderWithPlusSeparator) {
  Ini("0");
  Load({{"FBUX3/X+FB3/YLOWCH+TAX1/70.00US+FC/NEW FC+FARE/USD900.00", kAccepted}});
  G().AgentClickCheck(6, 4, 1);
  G().AgentEdit(8, 4, "");
  G().AgentEdit(7, 4, "YLOWCH");
  G().AgentEdit(2, 8, "NEW FC");
  G().AgentEdit(5, 5, "US70.00");
  G().AgentEdit(2, 5, "USD900.00");
  EXPECT_FALSE(Save());
  auto entries = TakeEntries();
  ASSERT_GE(entries.size(), 2u);
  EXPECT_EQ(entries[1], "FBUX3/X+FB3/YLOWCH+TAX1/70.00US+FC/NEW FC+FARE/USD900.00");
}

// Typing ZP3.80 on the third segment alone is enough to save a ZP entry. That entry lists the ZP
// amount after each segment city: DEN, SFO and LAX.
TEST_F(Saving, ZpChangeAloneIsSaved) {
  Load({{"FBUTB1/ZPDEN3.80SFO3.80LAX3.80", kAccepted}});
  G().AgentEdit(4, 4, "ZP3.80");
  EXPECT_FALSE(Save());
  EXPECT_EQ(TakeEntries(), (std::vector<std::string>{"*FB1P1", "FBUTB1/ZPDEN3.80SFO3.80LAX3.80", "FBUTTL/", "FBF"}));
}

// The item chain (baggage, plus XF into tax slot 3) goes first. The PFC list and the ZP entry then
// follow as entries of their own. The ZP entry ends at its slash because ZP is no longer on any
// segment.
TEST_F(Saving, PfcAndZpEntriesJoinAnItemChange) {
  Load({{"FBUBG1/30K|TAX3/13.50XF", kAccepted}, {"FBUPFC/DEN4.50SFO4.50LAX4.50", kAccepted}, {"FBUTB1/", kAccepted}});
  G().AgentEdit(11, 2, "30K");
  G().AgentEdit(4, 2, "XF4.5");
  G().AgentEdit(4, 3, "XF4.5");
  G().AgentEdit(4, 4, "XF4.50");
  G().AgentEdit(7, 5, "XF13.50");
  EXPECT_FALSE(Save());
  EXPECT_EQ(TakeEntries(), (std::vector<std::string>{"*FB1P1", "FBUBG1/30K|TAX3/13.50XF",
                                                     "FBUPFC/DEN4.50SFO4.50LAX4.50", "FBUTB1/", "FBUTTL/", "FBF"}));
}

// Retry keeps the window open with the edit still marked, and nothing is sent. Save returns true.
// Cancel, on the next save, ends the program, again without sending any entry. The box uses code
// 21.
TEST_F(Saving, IncompletePfcRetryStaysAndCancelEnds) {
  Load({{"FBUBG1/30K", kAccepted}});
  G().AgentEdit(11, 2, "30K");
  G().AgentEdit(4, 2, "ZP3.80");
  G().AgentEdit(4, 3, "ZP3.80");
  desk.answers = {vbRetry};
  EXPECT_TRUE(Save());
  EXPECT_TRUE(TakeEntries().empty());
  ASSERT_EQ(desk.boxes.size(), 1u);
  EXPECT_EQ(desk.boxes[0].text, "INCOMPLETE PFC INFORMATION EXISTS");
  EXPECT_EQ(desk.boxes[0].code, 21);
  EXPECT_EQ(desk.boxes[0].title, "Kelm Fare");
  EXPECT_FALSE(desk.ended);
  EXPECT_EQ(S(1).At(11, 2).back, kChanged);
  desk.answers = {vbCancel};
  EXPECT_FALSE(Save());
  EXPECT_TRUE(desk.ended);
  EXPECT_TRUE(TakeEntries().empty());
}

// Fare 2 has no PFC, so an XF tax typed into its slot raises the same box before anything is sent.
TEST_F(Saving, XfTaxWithoutPfcOnAFareWithoutPfc) {
  Load();
  w->CboFF.SetListIndex(1);
  G().AgentEdit(7, 5, "XF9.00");
  desk.answers = {vbRetry};
  EXPECT_TRUE(Save());
  EXPECT_EQ(desk.boxes.at(0).text, "INCOMPLETE PFC INFORMATION EXISTS");
  EXPECT_TRUE(TakeEntries().empty());
}

// The first sheet's rejection stops the whole save. FBI is sent, sheet 2's chain never goes out,
// and the window stays open with sheet 1 still addressed and marked. The box shows the answer
// lines with CRLFs and the ">" prompt line, with code 16. The log holds exactly the window's Text1
// contents plus CRLF.
TEST_F(Saving, RejectedAnswerSendsFbiWritesTheLogAndKeepsTheWindow) {
  Load({{"FBUFB1/YHIGH", {"INVALID FARE BASIS", "<SOM/>"}}, {"FBUBG1/25K", kAccepted}});
  G().AgentEdit(7, 2, "YHIGH");
  G().AgentShowSheet(2);
  G().AgentEdit(11, 2, "25K");
  G().AgentShowSheet(1);
  EXPECT_TRUE(Save());
  EXPECT_EQ(TakeEntries(), (std::vector<std::string>{"*FB1P1", "FBUFB1/YHIGH", "FBI"}));
  ASSERT_EQ(desk.boxes.size(), 1u);
  EXPECT_EQ(desk.boxes[0].text, "INVALID FARE BASIS\r\n>\r\n");
  EXPECT_EQ(desk.boxes[0].code, 16);
  EXPECT_EQ(desk.boxes[0].title, "Error found while updating fare");
  EXPECT_FALSE(desk.ended);
  EXPECT_EQ(S(1).At(7, 2).back, kChanged);
  EXPECT_EQ(G().AddressedSheet(), 1);
  std::string log = LogFile();
  EXPECT_EQ(log, w->Text1.Text() + "\r\n");
  EXPECT_NE(log.find("INVALID FARE BASIS"), std::string::npos);
  EXPECT_LT(log.find("INVALID FARE BASIS"), log.rfind("IGNORED"));  // the FBI answer follows
}

// A base fare typed without its fare calculation: the box names the fault; Cancel sends
// nothing and keeps the window, OK (the default) sends the entries as they always went.
TEST_F(Saving, FareCheckBoxCancelSendsNothingAndOkSavesAsBefore) {
  // The typed 900.00 no longer matches the 850.00 total of the unchanged fare calculation. Ticking
  // the preview shows that fault above the sheet's entries. The box lists each sheet's faults
  // under its fare and passenger name.
  Load({{"FBUFARE/USD900.00", kAccepted}});
  G().AgentEdit(2, 5, "USD900.00");
  const std::string fault = "the calculation's total is 850.00 USD, the base fare is 900.00 USD";
  w->chkPreview.SetValue(1);
  EXPECT_NE(w->txtPreview.Text().find("-- FF1 SMITH/JOHN MR\r\n!! fare check: " + fault + "\r\n*FB1P1\r\n"),
            std::string::npos)
      << w->txtPreview.Text();
  const std::string box = "The fare checks found these faults:\r\rFF1 SMITH/JOHN MR\r- " + fault +
                          "\r\rOK saves the fares as they are; Cancel goes back to correct them.";
  desk.answers = {vbCancel};
  EXPECT_TRUE(Save());
  EXPECT_TRUE(TakeEntries().empty());
  ASSERT_EQ(desk.boxes.size(), 1u);
  EXPECT_EQ(desk.boxes[0].text, box);
  EXPECT_EQ(desk.boxes[0].code, mb::kOkCancelExclamation);
  EXPECT_EQ(desk.boxes[0].title, "Fare check");
  EXPECT_FALSE(desk.ended);

  // The scripted answers are used up, so the box takes its default. The entries then go out
  // unchanged, and the program ends after "Changes saved".
  EXPECT_FALSE(Save());
  EXPECT_EQ(TakeEntries(), (std::vector<std::string>{"*FB1P1", "FBUFARE/USD900.00", "FBUTTL/", "FBF"}));
  ASSERT_EQ(desk.boxes.size(), 3u);
  EXPECT_EQ(desk.boxes[1].text, box);
  EXPECT_EQ(desk.boxes[2].title, "Changes saved");
}

// The agency's switches: a check switched off says nothing; a sheet whose calculation agrees
// with its fare shows no box at all.
TEST_F(Saving, FareCheckSwitchedOffOrPassedShowsNoBox) {
  // The same 900.00 edit that raised the fare check box above is saved with no box once this
  // agency check is switched off.
  Load({{"FBUFARE/USD900.00", kAccepted}});
  ctx->agency.checks[farecheck::Check::RateOfExchange] = false;
  G().AgentEdit(2, 5, "USD900.00");
  EXPECT_FALSE(Save());
  EXPECT_EQ(TakeEntries(), (std::vector<std::string>{"*FB1P1", "FBUFARE/USD900.00", "FBUTTL/", "FBF"}));
  ASSERT_EQ(desk.boxes.size(), 1u);
  EXPECT_EQ(desk.boxes[0].title, "Changes saved");
}

// Each click appends the current Text1 contents plus CRLF to the log file. Text1 itself keeps its
// text.
TEST_F(Saving, SaveLogAppends) {
  Load();
  w->Text1.SetText("first");
  w->cmdlog_Click();
  w->Text1.SetText("second");
  w->cmdlog_Click();
  EXPECT_EQ(LogFile(), "first\r\nsecond\r\n");
  EXPECT_EQ(w->Text1.Text(), "second");
}

}  // namespace
}  // namespace kf::test
