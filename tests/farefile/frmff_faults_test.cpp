// The modify-fare window when the host answers badly: displays that are not the ones asked
// for get no sheet, failed writes are abandoned with "FBI" and logged, amounts go out with ".".
#include "ff_fixture.h"

namespace kf::test {
namespace {

// Answers that the tests put on the tape for an accepted update entry and for the filing entry
// FBF.
const std::vector<std::string> kAccepted = {"DATA ACCEPTED *", "<SOM/>"};
const std::vector<std::string> kFiled = {"MANUAL FARE FILED", "<SOM/>FBF"};

// Replaces the pages of the tape's terminal item for entry.
void SetAnswer(nlohmann::json& tape, const std::string& entry, nlohmann::json item) {
  for (auto& it : tape["terminal"])
    if (it["entry"] == entry) {
      it = std::move(item);
      return;
    }
  FAIL() << "no " << entry << " on the tape";
}

// Keeps the first n lines. A larger n would pad with empty strings.
std::vector<std::string> FirstLines(std::vector<std::string> lines, size_t n) {
  lines.resize(n);
  return lines;
}

// One host answer to the first passenger display, plus the text that the load message must carry
// for it.
struct DisplayFault {
  const char* name;
  nlohmann::json answer;  // the answer given to "*FB1P1"
  std::string problem;    // part of the message
};
// Lets gtest print a case by its name instead of dumping the JSON.
void PrintTo(const DisplayFault& c, std::ostream* os) { *os << c.name; }

class WrongDisplay : public FrmFFTest, public ::testing::WithParamInterface<DisplayFault> {};

// The bad display for fare 1, passenger 1 costs only that sheet. The load still succeeds, one box
// names the entry and the problem, and the remaining sheets shift down so that sheet 1 is
// passenger 2. Both fares stay in the choice list. Saving sheet 1 then addresses passenger 2 with
// *FB1P2. Run returns false because a successful save ends the program.
TEST_P(WrongDisplay, GetsNoSheetAndIsNamed) {
  SetAnswer(tape, "*FB1P1", GetParam().answer);
  Answer("FBUBG1/30K", kAccepted);
  Answer("FBUTTL/", kAccepted);
  Answer("FBF", kFiled);
  ASSERT_TRUE(Start());
  ASSERT_EQ(desk.boxes.size(), 1u);
  // The message names the display entry, then a colon, then the problem given by the case.
  EXPECT_NE(desk.boxes[0].text.find("*FB1P1: " + GetParam().problem), std::string::npos) << desk.boxes[0].text;
  // Only the two displays that belong to their fare and passenger became sheets.
  ASSERT_EQ(G().SheetCount(), 2);
  EXPECT_EQ(S(1).name, "SMITH/JANE MRS");
  EXPECT_EQ(S(1).Text(12, 0), "FF1");
  // The third character of the passenger row carries the passenger number, here 2 rather than 1.
  EXPECT_EQ(Mid(S(1).Text(1, 1), 3, 1), "2");
  EXPECT_EQ(S(2).name, "DOE/ALEX MR");
  EXPECT_EQ(S(2).Text(12, 0), "FF2");
  EXPECT_EQ(w->CboFF.items, (std::vector<std::string>{"FF1", "FF2"}));

  // A change on the shown sheet goes to its own fare and passenger only.
  TakeEntries();
  G().AgentEdit(11, 2, "30K");
  EXPECT_FALSE(Run([this] { w->CmdSave_Click(); }));
  EXPECT_EQ(TakeEntries(), (std::vector<std::string>{"*FB1P2", "FBUBG1/30K", "FBUTTL/", "FBF"}));
}

// Five ways the display can be wrong. The name lambda turns each case's name into the test suffix,
// so gtest reports e.g. WrongDisplay.GetsNoSheetAndIsNamed/Empty.
INSTANTIATE_TEST_SUITE_P(
    Displays, WrongDisplay,
    ::testing::Values(DisplayFault{"Empty", Entry("*FB1P1", {}), "the host gave no answer"},
                      DisplayFault{"OtherPassenger", Entry("*FB1P1", FbDisplayFare1(2, "SMITH/JANE MRS")),
                                   "it shows passenger 2"},
                      DisplayFault{"OtherFare", Entry("*FB1P1", FbDisplayFare2()), "it shows filed fare 2"},
                      DisplayFault{"HostError", Entry("*FB1P1", {"NO FILED FARE 1", "<SOM/>"}),
                                   "it shows no passenger (host answer: NO FILED FARE 1)"},
                      DisplayFault{"Truncated", Entry("*FB1P1", FirstLines(FbDisplayFare1(1, "SMITH/JOHN MR"), 4)),
                                   "it is incomplete"}),
    [](const auto& info) { return std::string(info.param.name); });

// When every display is unreadable there is no sheet left to show. The program ends after one box
// that lists all three entries.
TEST_F(FrmFFTest, NoDisplayReadableEndsTheProgramWithTheNames) {
  for (const char* e : {"*FB1P1", "*FB1P2", "*FB2P3"}) SetAnswer(tape, e, Entry(e, {}));
  EXPECT_FALSE(Start());
  ASSERT_EQ(desk.boxes.size(), 1u);
  for (const char* e : {"*FB1P1", "*FB1P2", "*FB2P3"}) EXPECT_NE(desk.boxes[0].text.find(e), std::string::npos) << e;
  EXPECT_TRUE(desk.ended);
}

// Load drops the retrieve's entries from the recording, so each test sees only what the save
// sends. Save reports whether the window is still running afterwards.
class SaveFaults : public FrmFFTest {
 protected:
  void Load() {
    ASSERT_TRUE(Start());
    TakeEntries();
  }
  bool Save() {
    return Run([this] { w->CmdSave_Click(); });
  }
};

// A "fail" item makes the host object itself fail on that entry, instead of giving a text answer.
// The save abandons the fare with FBI, names both the entry and the failure text, writes the log
// and keeps the window open.
TEST_F(SaveFaults, HostObjectFailureOnUpdateSendsFbiAndSavesTheLog) {
  tape["terminal"].push_back({{"entry", "FBUBG1/30K"}, {"fail", "terminal gone"}});
  Load();
  G().AgentEdit(11, 2, "30K");
  EXPECT_TRUE(Save());
  EXPECT_EQ(TakeEntries(), (std::vector<std::string>{"*FB1P1", "FBUBG1/30K", "FBI"}));
  ASSERT_EQ(desk.boxes.size(), 1u);
  EXPECT_EQ(desk.boxes[0].title, "Error found while updating fare");
  EXPECT_NE(desk.boxes[0].text.find("FBUBG1/30K"), std::string::npos);
  EXPECT_NE(desk.boxes[0].text.find("terminal gone"), std::string::npos);
  EXPECT_FALSE(LogFile().empty());
  EXPECT_FALSE(desk.ended);
}

// An empty answer to the filing entry is treated as a failure too. FBI follows FBF, and the box
// names the entry that got no answer.
TEST_F(SaveFaults, EmptyFilingAnswerNamesTheEntry) {
  Answer("FBUBG1/30K", kAccepted);
  Answer("FBUTTL/", kAccepted);
  Answer("FBF", {});
  Load();
  G().AgentEdit(11, 2, "30K");
  EXPECT_TRUE(Save());
  EXPECT_EQ(TakeEntries(), (std::vector<std::string>{"*FB1P1", "FBUBG1/30K", "FBUTTL/", "FBF", "FBI"}));
  ASSERT_EQ(desk.boxes.size(), 1u);
  EXPECT_EQ(desk.boxes[0].text, "The host gave no answer to FBF");
  EXPECT_FALSE(LogFile().empty());
}

// The tape holds two items for the same update entry. As the expected entries show, the first
// (accepted) goes to sheet 1 and the failing one to sheet 2. Sheet 1 is therefore filed before
// sheet 2 fails. The second box lists, with "\r" between lines, which fare and passenger were
// saved and which were not.
TEST_F(SaveFaults, ApplyToFailingOnTheSecondSheetSaysWhatWasSaved) {
  Answer("FBUBG1/30K", kAccepted);
  Answer("FBUTTL/", kAccepted);
  Answer("FBF", kFiled);
  tape["terminal"].push_back({{"entry", "FBUBG1/30K"}, {"fail", "Error 440"}});
  Load();
  G().AgentEdit(11, 2, "30K");
  G().AgentShowSheet(2);
  G().AgentEdit(11, 2, "30K");
  EXPECT_TRUE(Save());
  EXPECT_EQ(TakeEntries(),
            (std::vector<std::string>{"*FB1P1", "FBUBG1/30K", "FBUTTL/", "FBF", "*FB1P2", "FBUBG1/30K", "FBI"}));
  ASSERT_EQ(desk.boxes.size(), 2u);
  EXPECT_EQ(desk.boxes[1].title, "Changes partly saved");
  EXPECT_EQ(desk.boxes[1].text, "Saved:\r  FF1 SMITH/JOHN MR\rNot saved:\r  FF1 SMITH/JANE MRS");
  EXPECT_FALSE(LogFile().empty());
}

// One typed base fare and the update entry it must produce, under a given decimal separator.
struct AmountCase {
  const char* name;
  char decimalSeparator;
  std::string typed;
  std::string item;  // "" when the save must refuse
};
void PrintTo(const AmountCase& c, std::ostream* os) { *os << c.name; }

class FareAmounts : public SaveFaults, public ::testing::WithParamInterface<AmountCase> {};

// The separator is set after the load, so only the edit and the save see it. The fare row is found
// by its label rather than by a fixed row number.
TEST_P(FareAmounts, GoOutWithAPointOrNotAtAll) {
  const AmountCase& c = GetParam();
  if (!c.item.empty()) Answer(c.item, kAccepted);
  Answer("FBUTTL/", kAccepted);
  Answer("FBF", kFiled);
  Load();
  ctx->env.decimalSeparator = c.decimalSeparator;
  const int fareRow = S(1).FindRow(1, "FARE", 2);
  ASSERT_GT(fareRow, 0);
  const std::string loaded = S(1).Text(2, fareRow);
  G().AgentEdit(2, fareRow, c.typed);
  // For a refused amount, the edit is checked twice. At typing, a box appears and the cell is left
  // as it was. The text is then forced into the cell with SetText, which skips the edit check. The
  // save must still refuse it before even the *FB1P1 display entry goes out.
  if (c.item.empty()) {
    // Refused where it is typed: the cell keeps its value.
    ASSERT_EQ(desk.boxes.size(), 1u);
    EXPECT_EQ(desk.boxes[0].title, "Invalid amount");
    EXPECT_EQ(S(1).Text(2, fareRow), loaded);
    // Should such a text still reach the cell, the save refuses it before anything is sent.
    desk.boxes.clear();
    S(1).SetText(2, fareRow, c.typed);
    Save();
    EXPECT_TRUE(TakeEntries().empty());
    ASSERT_EQ(desk.boxes.size(), 1u);
    EXPECT_NE(desk.boxes[0].text.find("not a plain number"), std::string::npos);
  } else {
    Save();
    EXPECT_EQ(TakeEntries(), (std::vector<std::string>{"*FB1P1", c.item, "FBUTTL/", "FBF"}));
  }
}

// USD900 takes the two decimals of the loaded USD850.00, giving USD900.00. A comma is turned into
// a point when the comma is the decimal separator, and a point is always accepted. Exponents, two
// points, a minus sign, a comma under a point separator and a thirty-digit amount are all refused.
INSTANTIATE_TEST_SUITE_P(
    Typed, FareAmounts,
    ::testing::Values(AmountCase{"Plain", '.', "USD900.00", "FBUFARE/USD900.00"},
                      AmountCase{"WholeTakesTheLoadedDecimals", '.', "USD900", "FBUFARE/USD900.00"},
                      AmountCase{"CommaSeparator", ',', "USD12,50", "FBUFARE/USD12.50"},
                      AmountCase{"PointUnderCommaSeparator", ',', "USD12.50", "FBUFARE/USD12.50"},
                      AmountCase{"Exponent", '.', "USD1E3", ""}, AmountCase{"TwoPoints", '.', "USD1.2.3", ""},
                      AmountCase{"Negative", '.', "USD-5.00", ""},
                      AmountCase{"CommaWithPointSeparator", '.', "USD12,50", ""},
                      AmountCase{"ThirtyDigits", '.', "USD" + std::string(30, '9'), ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kf::test
