// The training host's answers to the exchange's completion stage: the exchange mask and its
// positions, the additional collection, the ticket modifiers, the end of transaction, the
// work areas and the general remarks; and the stage itself run against the host.
#include "training/completion.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/number.h"
#include "common/text.h"
#include "exchange/exchange_fixture.h"
#include "exchange/sheet.h"
#include "exchange/taxes.h"
#include "exchange/ticket_modifiers.h"
#include "host/entry.h"
#include "host/xmldom.h"
#include "host/xmlrequest.h"
#include "training/scenario.h"
#include "training/state.h"
#include "training/training_host.h"

namespace kf {
namespace {

using training::AnswerCompletionEntry;
using training::AnswerCompletionXml;
using training::TrainingState;

// Entries append this number after FEX; the 11-digit "01673824510" in the modifier cases is
// refused with TICKET NUMBER NOT FOUND.
const std::string kTicket = "0167382451001";  // Mr Tran's old ticket, filed fare 1
const std::string kLocator = "KQ7X2M";
const std::string kUpdated = "TICKET MODIFIERS UPDATED";

// Loads the bundled default scenario afresh for each test and pins today to 12 December 2026, so
// answers that use the date do not follow the real clock.
TrainingState DefaultState() {
  TrainingState st;
  st.scenario = training::LoadScenarioFile(std::string(KF_SCENARIO_DIR) + "/default.json");
  st.today = Date{2026, 12, 12};
  return st;
}

// The answer lines as the host gives them (mark-up kept), every screen.
std::vector<std::string> Raw(TrainingState& st, const std::string& entry) {
  // A nullopt answer means the completion stage leaves the entry to the host. Here that counts as
  // a test failure, and the caller gets no lines, so later checks fail instead of crashing.
  auto screens = AnswerCompletionEntry(st, entry);
  EXPECT_TRUE(screens.has_value()) << entry;
  std::vector<std::string> lines;
  if (screens)
    for (const auto& screen : *screens) lines.insert(lines.end(), screen.begin(), screen.end());
  return lines;
}

// Returns an empty string when there are no lines, so an equality check fails cleanly.
std::string First(TrainingState& st, const std::string& entry) {
  auto lines = Raw(st, entry);
  return lines.empty() ? std::string() : NormaliseLine(lines[0]);
}

// A mask as the exchange reads it: each line with its mark-up turned into text, padded to
// 64 characters, the lines joined.
std::string MaskText(const std::vector<std::string>& lines) {
  // Every line takes exactly 64 characters, so a position in the joined text is the line index
  // times 64 plus the column. The EXPECT_LE catches a line that Left would otherwise cut short
  // without notice.
  std::string text;
  for (const std::string& raw : lines) {
    std::string s = ReplaceText(raw, "<CARRIAGE_RETURN/>", "");
    // The start-of-message marker becomes '>', which is why callers drop the first character with
    // Mid(text, 2) before counting mask positions.
    s = ReplaceText(s, "<SOM/>", ">");
    s = ReplaceText(s, "<TABSTOP/>", std::string(1, kTabStopChar));
    EXPECT_LE(s.size(), 64u) << s;
    text += PadRight(Left(s, 64), 64);
  }
  return text;
}

// A one-character string, so it compares directly with a one-character Mid.
const std::string kTab(1, kTabStopChar);
// Starts of the eight tax amount fields in the mask without its first character. Each field is a
// six-character amount, a tab stop, then a two-character code at start + 7.
const long kTaxStarts[8] = {398, 411, 424, 437, 462, 475, 488, 501};

// Each of these entries gets nullopt, so the training host answers it outside the completion
// stage.
TEST(CompletionEntries, OtherEntriesAreLeftToTheHost) {
  TrainingState st = DefaultState();
  for (const char* e : {"*FF", "FQ/CUA:USD/ET", "FBF", "*HTI", "ERX", "Q/SGN"})
    EXPECT_FALSE(AnswerCompletionEntry(st, e).has_value()) << e;
}

// ---------------------------------------------------------------------------------------
// The exchange mask

TEST(ExchangeMask, FieldsStandWhereTheExchangeWritesThem) {
  TrainingState st = DefaultState();
  // The mask comes from the TMU1FEX entry for the old ticket, the same entry the stage sends.
  const std::string text = MaskText(Raw(st, "TMU1FEX" + kTicket));
  ASSERT_TRUE(StartsWith(text, ">*EX **TICKET FOR")) << text;
  const std::string mask = Mid(text, 2);  // positions count without the first character
  // Each amount field is six dots and each code field two. A tab stop stands both before and after
  // the amount.
  for (long start : kTaxStarts) {
    EXPECT_EQ(Mid(mask, start, 6), "......") << start;
    EXPECT_EQ(Mid(mask, start + 7, 2), "..") << start;
    EXPECT_EQ(Mid(mask, start - 1, 1), kTab) << start;  // input fields follow a tab stop
    EXPECT_EQ(Mid(mask, start + 6, 1), kTab) << start;
  }
  // The old fare field is 14 dots at 525, and the city pair field is 7 dots at 671, each after a
  // tab stop.
  EXPECT_EQ(Mid(mask, 525, 14), std::string(14, '.'));
  EXPECT_EQ(Mid(mask, 524, 1), kTab);
  EXPECT_EQ(Mid(mask, 671, 7), ".......");
  EXPECT_EQ(Mid(mask, 670, 1), kTab);
  EXPECT_TRUE(Contains(text, kTicket));
}

TEST(ExchangeMask, FilledByTheExchangeAndReadBackByTheHost) {
  TrainingState st = DefaultState();
  // Nine paid taxes: seven fields, the rest summed into field 8 as XT.
  test::SheetLayout l;
  l.name = "FF1:TRAN/VAN HUNG MR";
  l.ticket = kTicket;
  l.cityPair = "SFO/LAX";
  // Nine taxes for eight fields: AB1.00 and CD2.25 are summed into the eighth field as XT 3.25,
  // which the host must read back.
  l.paidTaxes = {"US58.50", "ZP20.80", "XF18.00", "AY11.20", "YC5.50", "XY7.00", "XA3.96", "AB1.00", "CD2.25"};
  l.oldBase = "USD780.00";
  l.newBase = "USD850.00";
  Sheet sheet;
  test::LayOutExchangeSheet(sheet, l);

  // FillExchangeMask writes the sheet's values into the displayed mask, as the exchange window
  // does.
  std::string filled = Mid(MaskText(Raw(st, "TMU1FEX" + kTicket)), 2);
  FillExchangeMask(filled, sheet, l.cityPair);
  // Amounts of 4 or 5 characters are padded with "." in front; the code stands 7 after.
  const std::vector<std::string> expected{".58.50US", ".20.80ZP", ".18.00XF", ".11.20AY",
                                          "..5.50YC", "..7.00XY", "..3.96XA", "..3.25XT"};
  for (size_t k = 0; k < 8; ++k)
    EXPECT_EQ(Mid(filled, kTaxStarts[k], 6) + Mid(filled, kTaxStarts[k] + 7, 2), expected[k]) << k;
  // The old fare lands in its 14-character field with its currency, "USD780.00".
  EXPECT_EQ(Mid(filled, 525, 9), "USD780.00");
  EXPECT_EQ(Mid(filled, 671, 7), "SFO/LAX");

  // Fare 1 as the exchange filed it: the new fare and the taxes still to collect.
  st.scenario.fares[0].taxes = {{"US", "5.25"}};
  // The filled mask is sent back as an entry without its last character; every test that returns a
  // mask does the same.
  filled = Left(filled, static_cast<long>(filled.size()) - 1);
  const std::vector<std::string> adc = Raw(st, filled);
  ASSERT_FALSE(adc.empty());
  // The host keeps what it read from the mask under addCollectMask, so the read-back can be
  // checked field by field.
  const nlohmann::json& kept = st.extra["addCollectMask"];
  EXPECT_EQ(kept["paidTaxes"],
            nlohmann::json({"US58.50", "ZP20.80", "XF18.00", "AY11.20", "YC5.50", "XY7.00", "XA3.96", "XT3.25"}));
  EXPECT_EQ(kept["oldFare"], "780.00");
  EXPECT_EQ(kept["cityPair"], "SFO/LAX");
  // 850.00 new base minus 780.00 old fare gives 70.00; adding the filed US 5.25 gives 75.25.
  EXPECT_EQ(kept["addCollect"], "75.25");
}

// The additional collection mask as the exchange reads it: its first 60 characters trimmed,
// the currency (last 3 characters) dropped, the rest from character 29 trimmed.
std::string HostAdditionalCollection(const std::string& maskText) {
  // Example: a trimmed head ending in "75.25USD" loses "USD", and the text from character 29
  // trimmed gives "75.25".
  std::string head = Trim(Left(maskText, 60));
  head = Left(head, static_cast<long>(head.size()) - 3);
  return Trim(Mid(head, 29));
}

// The host's additional collection must be the sheet's gross one, for the exchange's own
// sheets: old and new fares (equivalent else base), paid and new taxes. The new filed fare
// carries the taxes still to collect, as the exchange's fare building files it.
struct AdcCase {
  std::string name;
  // Each amount is a three-letter currency followed by the figure, split at 3 and from 4 below. An
  // empty equivalent means none.
  std::string oldBase, oldEquiv, newBase, newEquiv;
  std::vector<std::string> paid, newTaxes;
  // Compared through Val, so "0" matches a sheet showing "0.00".
  std::string expectedGross;
};

class AdditionalCollection : public ::testing::TestWithParam<AdcCase> {};

// First checks the sheet's own gross figure against the case, then the host's figure against the
// sheet's.
TEST_P(AdditionalCollection, HostFigureIsTheSheetsGrossFigure) {
  const AdcCase& c = GetParam();
  TrainingState st = DefaultState();
  test::SheetLayout l;
  l.name = "FF1:TRAN/VAN HUNG MR";
  l.ticket = kTicket;
  l.cityPair = "SFO/LAX";
  l.paidTaxes = c.paid;
  l.newTaxes = c.newTaxes;
  l.oldBase = c.oldBase;
  l.oldEquiv = c.oldEquiv;
  l.newBase = c.newBase;
  l.newEquiv = c.newEquiv;
  Sheet sheet;
  test::LayOutExchangeSheet(sheet, l);
  // Writes the gross additional collection into cell (13, 1), read next.
  exch::ComputeAdditionalCollection(sheet);
  const std::string gross = sheet.Text(13, 1);
  // ASSERT stops the case when the sheet disagrees with the expected figure, so a host mismatch is
  // never reported against a wrong sheet.
  ASSERT_EQ(Val(gross), Val(c.expectedGross)) << gross;

  // Fare 1 is rebuilt as the fare building files it: the new base, the equivalent when the case
  // has one, and the sheet's collectable taxes.
  training::FiledFare& fare = st.scenario.fares[0];
  fare.base = {Left(c.newBase, 3), Mid(c.newBase, 4)};
  fare.equivalent = c.newEquiv.empty() ? training::Money{} : training::Money{Left(c.newEquiv, 3), Mid(c.newEquiv, 4)};
  fare.taxes.clear();
  // Each item is a two-letter code and an amount, so "YQ12.00" becomes {"YQ", "12.00"}.
  for (const std::string& item : CollectableTaxesOf(sheet).items) fare.taxes.push_back({Left(item, 2), Mid(item, 3)});

  std::string filled = Mid(MaskText(Raw(st, "TMU1FEX" + kTicket)), 2);
  FillExchangeMask(filled, sheet, l.cityPair);
  const std::vector<std::string> answer = Raw(st, Left(filled, static_cast<long>(filled.size()) - 1));
  ASSERT_FALSE(answer.empty());
  // With nothing to collect, the host records the modifier at once and answers only the update
  // line, with no collection mask.
  if (Val(gross).IsZero()) {
    EXPECT_EQ(answer, std::vector<std::string>{kUpdated});
    EXPECT_EQ(st.ticketModifiers.size(), 1u);
    return;
  }
  const std::string mask = MaskText(answer);
  ASSERT_TRUE(StartsWith(mask, ">*MR       TOTAL ADD COLLECT")) << mask;
  EXPECT_EQ(Val(HostAdditionalCollection(mask)), Val(gross)) << HostAdditionalCollection(mask);
  EXPECT_TRUE(st.ticketModifiers.empty());  // not before the agent confirms
}

// Worked figures. DefaultBooking: 850 - 780 = 70, plus US 5.25, ZP 1.20 and XF 4.50, is 80.95.
// CheaperWithLowerTaxes: the fare and the US tax both fall, so 0. CheaperFareHigherTax: the fall
// of 50 on the fare is not set against the taxes, so US 10 + YQ 12 = 22.00. Equivalents: 21250000
// - 19500000 + AX 125000 = 1875000.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdditionalCollection,
    ::testing::Values(
        AdcCase{"DefaultBooking",
                "USD780.00",
                "",
                "USD850.00",
                "",
                {"US58.50", "ZP14.40", "XF9.00", "AY11.20"},
                {"US63.75", "ZP15.60", "XF13.50", "AY11.20"},
                "80.95"},
        AdcCase{"CheaperWithLowerTaxes",
                "USD900.00",
                "",
                "USD850.00",
                "",
                {"US58.50", "AY11.20"},
                {"US55.00", "AY11.20"},
                "0"},
        AdcCase{"CheaperFareHigherTax", "USD900.00", "", "USD850.00", "", {"US50.00"}, {"US60.00", "YQ12.00"}, "22.00"},
        AdcCase{"Equivalents",
                "USD780.00",
                "VND19500000",
                "USD850.00",
                "VND21250000",
                {"JC250000"},
                {"JC250000", "AX125000"},
                "1875000"},
        AdcCase{"NoTaxesAtAll", "USD100.00", "", "USD100.00", "", {}, {}, "0"}),
    [](const ::testing::TestParamInfo<AdcCase>& i) { return i.param.name; });

// The modifier carries a Z@7 item before FEX, and the whole text after the fare number must be
// what is recorded.
TEST(AdditionalCollectionMask, ConfirmedWithSRecordsTheModifier) {
  TrainingState st = DefaultState();
  st.scenario.fares[0].taxes = {{"US", "5.25"}};
  std::string filled = Mid(MaskText(Raw(st, "TMU1Z@7/FEX" + kTicket)), 2);
  // Only the old fare field is filled; the tax fields keep their dots.
  filled = WriteAt(filled, 525, "USD780.00");
  const std::string mask = MaskText(Raw(st, Left(filled, static_cast<long>(filled.size()) - 1)));
  // 850.00 - 780.00 = 70.00, plus the filed US 5.25, gives 75.25.
  EXPECT_EQ(HostAdditionalCollection(mask), "75.25");
  // The currency stands right after the figure on the collection line.
  EXPECT_EQ(Mid(Trim(Left(mask, 60)), InStr(Trim(Left(mask, 60)), "75.25") + 5), "USD");

  // The first 67 characters of the collection mask, without the '>', followed by a one-letter
  // answer: anything but S asks again, S confirms.
  const std::string confirmed = Left(Mid(mask, 2), 67);
  EXPECT_EQ(First(st, confirmed + "X"), "ENTER S TO CONFIRM THE ADDITIONAL COLLECTION");
  EXPECT_EQ(First(st, confirmed + "S"), kUpdated);
  ASSERT_EQ(st.ticketModifiers.size(), 1u);
  // The modifier is recorded for fare 1 with everything after "TMU1".
  EXPECT_EQ(st.ticketModifiers[0].fare, 1);
  EXPECT_EQ(st.ticketModifiers[0].text, "Z@7/FEX" + kTicket);
  // A confirmed exchange is also counted under extra["exchanges"].
  EXPECT_EQ(st.extra["exchanges"].size(), 1u);
  // A second S finds nothing: confirming consumes the collection mask.
  EXPECT_EQ(First(st, confirmed + "S"), "NO ADDITIONAL COLLECTION DISPLAYED");
}

// The mask goes back with every field still dots and no filed taxes, so the host must use the old
// ticket's fare.
TEST(ExchangeMask, OldFareLeftEmptyIsTakenFromTheOldTicket) {
  TrainingState st = DefaultState();
  st.scenario.fares[0].taxes.clear();
  const std::string filled = Mid(MaskText(Raw(st, "TMU1FEX" + kTicket)), 2);
  const std::string mask = MaskText(Raw(st, Left(filled, static_cast<long>(filled.size()) - 1)));
  EXPECT_EQ(HostAdditionalCollection(mask), "70.00");  // 850.00 - 780.00
}

TEST(ExchangeMask, UnreadableFieldsAreRefused) {
  TrainingState st = DefaultState();
  std::string filled = Mid(MaskText(Raw(st, "TMU1FEX" + kTicket)), 2);
  // A bad amount at the first tax field and a bad code at 405 (398 + 7) both refuse the tax, while
  // a bad old fare at 525 gets its own refusal.
  EXPECT_EQ(First(st, WriteAt(filled, 398, "..5.X0")), "INVALID TAX IN EXCHANGE MASK");
  EXPECT_EQ(First(st, WriteAt(filled, 405, "U")), "INVALID TAX IN EXCHANGE MASK");
  EXPECT_EQ(First(st, WriteAt(filled, 525, "US$12")), "INVALID OLD FARE IN EXCHANGE MASK");
  // The mask stays displayed: sent again correctly, it is taken.
  EXPECT_TRUE(StartsWith(First(st, filled), ">*MR       TOTAL ADD COLLECT"));
  EXPECT_EQ(First(st, filled), "NO EXCHANGE MASK DISPLAYED");
}

// ---------------------------------------------------------------------------------------
// Ticket modifier entries

struct ModifierCase {
  std::string entry;
  // MASK stands for an answer that must be the exchange mask rather than one fixed line.
  std::string answer;    // first line
  std::string recorded;  // the modifiers of fare 1 afterwards, joined by ","
};
class ModifierEntries : public ::testing::TestWithParam<ModifierCase> {};

// Each case starts from a fresh state, so the recorded list shows only what that one entry left.
TEST_P(ModifierEntries, RecordOrRefuse) {
  TrainingState st = DefaultState();
  const std::string first = First(st, GetParam().entry);
  if (GetParam().answer == "MASK")
    EXPECT_TRUE(StartsWith(first, ">*EX **TICKET FOR")) << first;
  else
    EXPECT_EQ(first, GetParam().answer);
  std::vector<std::string> texts;
  // Written as "fare:text" and joined, so an empty string means nothing was recorded.
  for (const auto& m : st.ticketModifiers) texts.push_back(std::to_string(m.fare) + ":" + m.text);
  EXPECT_EQ(Join(texts, ","), GetParam().recorded);
}

// The accepted shapes are TMU, the fare number, then TC with a text without spaces, or NF with an
// amount and a non-empty /AI- part. FEX with a known ticket opens the mask and records nothing
// yet, a missing fare is refused before the ticket is looked up, and an unknown ticket is not
// found.
INSTANTIATE_TEST_SUITE_P(Cases, ModifierEntries,
                         ::testing::Values(ModifierCase{"TMU1TCABC123", kUpdated, "1:TCABC123"},
                                           ModifierCase{"TMU2NFUSD25.50/AI-ABC1", kUpdated, "2:NFUSD25.50/AI-ABC1"},
                                           ModifierCase{"TMU1NFUSD-10.00/AI-ABC1", kUpdated, "1:NFUSD-10.00/AI-ABC1"},
                                           ModifierCase{"TMU1Z5/FEX" + kTicket, "MASK", ""},
                                           ModifierCase{"TMU1TC", "INVALID FORMAT", ""},
                                           ModifierCase{"TMU1TCAB C", "INVALID FORMAT", ""},
                                           ModifierCase{"TMU1NFUSD25.50", "INVALID FORMAT", ""},
                                           ModifierCase{"TMU1NFUSDX/AI-ABC", "INVALID FORMAT", ""},
                                           ModifierCase{"TMU1NFUSD25.50/AI-", "INVALID FORMAT", ""},
                                           ModifierCase{"TMUTCABC", "INVALID FORMAT", ""},
                                           ModifierCase{"TMU1ZZ", "INVALID FORMAT", ""},
                                           ModifierCase{"TMU1X/FEX" + kTicket, "INVALID FORMAT", ""},
                                           ModifierCase{"TMU9TCABC", "FILED FARE DOES NOT EXIST", ""},
                                           ModifierCase{"TMU9FEX" + kTicket, "FILED FARE DOES NOT EXIST", ""},
                                           ModifierCase{"TMU1FEX0000000000000", "TICKET NUMBER NOT FOUND", ""},
                                           ModifierCase{"TMU1FEX01673824510", "TICKET NUMBER NOT FOUND", ""}));

// A second TC for fare 1 replaces the first, and the replacement goes to the end of the list after
// the NF. A TC for fare 2 is kept apart.
TEST(ModifierEntriesKept, OneModifierPerFareAndKind) {
  TrainingState st = DefaultState();
  EXPECT_EQ(First(st, "TMU1TCABC"), kUpdated);
  EXPECT_EQ(First(st, "TMU1NFUSD5.00/AI-ABC"), kUpdated);
  EXPECT_EQ(First(st, "TMU1TCXYZ"), kUpdated);
  EXPECT_EQ(First(st, "TMU2TCXYZ"), kUpdated);
  ASSERT_EQ(st.ticketModifiers.size(), 3u);
  EXPECT_EQ(st.ticketModifiers[0].text, "NFUSD5.00/AI-ABC");
  EXPECT_EQ(st.ticketModifiers[1].text, "TCXYZ");
  EXPECT_EQ(st.ticketModifiers[1].fare, 1);
  EXPECT_EQ(st.ticketModifiers[2].fare, 2);
}

// ---------------------------------------------------------------------------------------
// Received from, end of transaction, queue

TEST(EndTransaction, ReceivedFromIsKept) {
  // The entry is echoed in capitals, the name is kept without its "R." prefix, and an empty name
  // is refused.
  TrainingState st = DefaultState();
  EXPECT_EQ(First(st, "r.sordane"), "R.SORDANE");
  EXPECT_EQ(st.receivedFrom, "SORDANE");
  EXPECT_EQ(First(st, "R."), "INVALID FORMAT");
}

TEST(EndTransaction, RedisplayShowsTheLocatorFirst) {
  TrainingState st = DefaultState();
  // A remark set directly must appear in the redisplay numbered as item 1 of its section.
  st.remarks = {"7SG1/7SG1/KQ7X2M"};
  std::vector<std::string> lines = Raw(st, "ER");
  ASSERT_GE(lines.size(), 3u);
  EXPECT_TRUE(StartsWith(lines[0], kLocator)) << lines[0];
  const std::string all = Join(lines, "\n");
  EXPECT_TRUE(Contains(all, " 1.1TRAN/VAN HUNG MR"));
  EXPECT_TRUE(Contains(all, " 4 ARNK"));
  EXPECT_TRUE(Contains(all, " 1.7SG1/7SG1/KQ7X2M"));
  // Every redisplay line fits the 64-column screen once normalised.
  for (const auto& l : lines) EXPECT_LE(NormaliseLine(l).size(), 64u) << l;
}

TEST(EndTransaction, FirstAnswersLackTheLocatorAsTheScenarioSays) {
  TrainingState st = DefaultState();
  // The first two end-of-transaction answers leave the locator out, and later ones carry it; the
  // host counts the refusals.
  st.scenario.refuse.endTransactionWithoutLocator = 2;
  std::vector<bool> withLocator;
  for (int i = 0; i < 4; ++i) withLocator.push_back(Contains(Join(Raw(st, "ER"), "\n"), kLocator));
  EXPECT_EQ(withLocator, (std::vector<bool>{false, false, true, true}));
  EXPECT_EQ(st.endTransactionsRefused, 2);
}

TEST(EndTransaction, DropsAMaskNotCompleted) {
  TrainingState st = DefaultState();
  const std::string filled = Mid(MaskText(Raw(st, "TMU1FEX" + kTicket)), 2);
  // Ending the transaction while the exchange mask is displayed drops the mask.
  Raw(st, "ER");
  EXPECT_EQ(First(st, filled), "NO EXCHANGE MASK DISPLAYED");
}

TEST(EndTransaction, WithoutBooking) {
  // Built from a scenario with no open booking rather than the default, so each completion entry
  // is refused.
  TrainingState st;
  st.scenario = training::ParseScenario(R"({"bookingOpen": false})", "test");
  for (const char* e : {"ER", "TMU1TCABC", "QEM/SGN"}) EXPECT_EQ(First(st, e), "NO PNR PRESENT") << e;
}

TEST(Queue, QueuedToTheCity) {
  TrainingState st = DefaultState();
  EXPECT_EQ(First(st, "QEM/SGN"), "QUEUED TO SGN");
  // The queued city is kept in extra["queued"] as a list.
  EXPECT_EQ(st.extra["queued"], nlohmann::json({"SGN"}));
}

// ---------------------------------------------------------------------------------------
// XML: work areas and remarks

std::string Xml(TrainingState& st, const std::string& request) {
  // A nullopt answer counts as a failure, and the empty string then also fails LoadXML for the
  // caller.
  auto answer = AnswerCompletionXml(st, request);
  EXPECT_TRUE(answer.has_value()) << request;
  return answer.value_or("");
}

// The first Text element of an answer, as the exchange reads it.
std::string FirstText(TrainingState& st, const std::string& request) {
  XmlDocument doc;
  EXPECT_TRUE(doc.LoadXML(Xml(st, request)));
  return doc.FirstTextOrEmpty("Text");
}

// Text of every element with the tag, in document order.
std::vector<std::string> Texts(const XmlDocument& doc, const std::string& tag) {
  std::vector<std::string> out;
  const XmlNodeList list = doc.getElementsByTagName(tag);
  for (long i = 0; i < list.length(); ++i) out.push_back(list.Item(i).Text());
  return out;
}

TEST(WorkAreas, FiveAreasInOrderEachWithEveryField) {
  TrainingState st = DefaultState();
  XmlDocument doc;
  ASSERT_TRUE(doc.LoadXML(Xml(st, req::kWorkAreaInfo)));
  using V = std::vector<std::string>;
  // Five areas A to E, only A in use, A and B holding a booking, all on the same city, duty and
  // PCC.
  EXPECT_EQ(Texts(doc, "AAAArea"), (V{"A", "B", "C", "D", "E"}));
  EXPECT_EQ(Texts(doc, "ActiveInd"), (V{"Y", "N", "N", "N", "N"}));
  EXPECT_EQ(Texts(doc, "PNRDataInd"), (V{"Y", "Y", "N", "N", "N"}));
  EXPECT_EQ(Texts(doc, "SONCity"), (V(5, "SGN")));
  EXPECT_EQ(Texts(doc, "Duty"), (V(5, "AG")));
  EXPECT_EQ(Texts(doc, "AgncyPCC"), (V(5, "7SG1")));

  // The area in use moves with a change; with no free area every other one holds a booking.
  FirstText(st, req::ChangeWorkArea("E", "AG"));
  // With no free area, every area except the one in use shows a booking.
  st.scenario.refuse.noFreeWorkArea = true;
  ASSERT_TRUE(doc.LoadXML(Xml(st, req::kWorkAreaInfo)));
  EXPECT_EQ(Texts(doc, "ActiveInd"), (V{"N", "N", "N", "N", "Y"}));
  EXPECT_EQ(Texts(doc, "PNRDataInd"), (V{"Y", "Y", "Y", "Y", "N"}));
}

TEST(WorkAreas, ChangeAnswersCarryTheMarkersTheExchangeLooksFor) {
  TrainingState st = DefaultState();
  const std::string toE = FirstText(st, req::ChangeWorkArea("E", "AG"));
  // The exchange looks for "-IN" after the area letter and "AG-OK" after the duty.
  EXPECT_EQ(toE, "E-IN AG-OK 7SG1");
  EXPECT_EQ(st.activeArea, "E");
  const std::string home = FirstText(st, req::ChangeWorkArea("A", "AG"));
  EXPECT_TRUE(Contains(home, " AG-OK ")) << home;
  EXPECT_EQ(st.activeArea, "A");
  // An unknown area letter and an empty duty are refused by name.
  EXPECT_EQ(FirstText(st, req::ChangeWorkArea("Z", "AG")), "INVALID WORK AREA Z");
  EXPECT_EQ(FirstText(st, req::ChangeWorkArea("C", "")), "INVALID DUTY CODE");

  // With the flag, a change still answers "C-IN" but refuses the duty. Emulating the PCC then
  // answers PROCEED/, while an empty PCC does not.
  st.scenario.refuse.notAuthorisedArea = true;
  const std::string refused = FirstText(st, req::ChangeWorkArea("C", "AG"));
  EXPECT_TRUE(Contains(refused, "C-IN "));
  EXPECT_TRUE(Contains(refused, "AG-NOT AUTHORISED"));
  EXPECT_FALSE(Contains(refused, "AG-OK "));
  EXPECT_TRUE(Contains(FirstText(st, req::EmulatePcc("7SG1", "AG")), "PROCEED/"));
  EXPECT_TRUE(Contains(FirstText(st, req::ChangeWorkArea("A", "AG")), " AG-OK "));  // home stays open
  EXPECT_FALSE(Contains(FirstText(st, req::EmulatePcc("", "AG")), "PROCEED/"));
}

TEST(GeneralRemarks, AddedAsWrittenAndKept) {
  TrainingState st = DefaultState();
  // The remarks carry XML special characters and a byte above 0x7F; they must come back stored
  // exactly as written.
  const std::vector<std::string> remarks{"TRAN/VAN HUNG MR:0167382451001", "R&D <TEST> \"A\"",
                                         std::string("CAF\xC9 A")};
  for (const auto& r : remarks) {
    XmlDocument doc;
    ASSERT_TRUE(doc.LoadXML(Xml(st, req::GeneralRemark(r))));
    EXPECT_FALSE(BookingAnswerFails(doc, false)) << r;
  }
  EXPECT_EQ(st.remarks, remarks);
  XmlDocument doc;
  // A remark of only spaces fails the booking answer and is not stored.
  ASSERT_TRUE(doc.LoadXML(Xml(st, req::GeneralRemark("  "))));
  EXPECT_TRUE(BookingAnswerFails(doc, false));
  EXPECT_EQ(st.remarks.size(), 3u);
}

TEST(CompletionXml, OtherRequestsAreLeftToTheHost) {
  TrainingState st = DefaultState();
  EXPECT_FALSE(AnswerCompletionXml(st, req::kBookingOnly).has_value());
  EXPECT_FALSE(AnswerCompletionXml(st, req::ETicket(kTicket)).has_value());
  // Malformed XML is also left to the host rather than answered.
  EXPECT_FALSE(AnswerCompletionXml(st, "<Broken").has_value());
}

// ---------------------------------------------------------------------------------------
// The ticket-modifier stage of the exchange window against the training host

class StageOnTrainingHost : public ::testing::Test {
 protected:
  // The window goes before the harness closes the context it uses.
  void TearDown() override { window_.reset(); }

  // The exchange window on the default booking, not loaded.
  FrmExch& OpenWindow(const training::RefuseFlags& refuse = {}) {
    test::HarnessOptions o;
    o.now = DateTime{Date{2026, 12, 12}, 10, 30, 0};
    // The stage runs with month-first dates and the same day the state tests use as today.
    o.dateOrder = DateOrder::MonthFirst;
    // OpenTraining drops the previous context, so any window on it must go first.
    window_.reset();
    Context& ctx = harness_.OpenTraining(std::string(KF_SCENARIO_DIR) + "/default.json", o);
    // Set after opening, because State belongs to the training host that OpenTraining has just
    // made.
    State().scenario.refuse = refuse;
    window_ = std::make_unique<FrmExch>(ctx);
    // Labels and shared values stand as they would after the booking has been retrieved.
    window_->Label1.caption = kLocator;
    window_->cmdEXC.enabled = true;
    ctx.shared.BookingOwnerPcc = "7SG1";
    ctx.shared.BookingRecordLocator = kLocator;
    return *window_;
  }
  // The window with one sheet for Mr Tran's ticket laid out as Retrieve leaves it, and filed
  // fare 1 as the fare building filed it.
  FrmExch& Open(const training::RefuseFlags& refuse = {}) {
    OpenWindow(refuse);
    test::SheetLayout l;
    l.name = "FF1:TRAN/VAN HUNG MR";
    l.ticket = kTicket;
    l.cityPair = "SFO/LAX";
    // The same taxes as the DefaultBooking case, so the sheet's gross figure is 80.95.
    l.paidTaxes = {"US58.50", "ZP14.40", "XF9.00", "AY11.20"};
    l.newTaxes = {"US63.75", "ZP15.60", "XF13.50", "AY11.20"};
    l.oldBase = "USD780.00";
    l.newBase = "USD850.00";
    Sheet& sheet = window_->farTicket.grid.sheet(1);
    test::LayOutExchangeSheet(sheet, l);
    exch::ComputeAdditionalCollection(sheet);
    // Fare 1's taxes are replaced by the sheet's collectable taxes, so the host's figure can match
    // the sheet.
    State().scenario.fares[0].taxes.clear();
    for (const std::string& item : CollectableTaxesOf(sheet).items)
      State().scenario.fares[0].taxes.push_back({Left(item, 2), Mid(item, 3)});
    return *window_;
  }
  // Runs only the ticket-modifier stage, without the window's load or its buttons.
  void Run() { ExchangeTicketModifiers(*window_); }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    // One "title | text" string per message box, in the order shown.
    for (const auto& b : desktop.boxes) out.push_back(b.title + " | " + b.text);
    return out;
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> e;
    for (const std::string& l : transcript.lines)
      if (StartsWith(l, "> ")) e.push_back(Left(l.substr(2), 20));
    return e;
  }
  training::TrainingState& State() { return harness_.training().State(); }

  test::WindowHarness harness_;
  test::FakeDesktop& desktop = harness_.desktop;
  test::TranscriptLines& transcript = harness_.sent;

 private:
  std::unique_ptr<FrmExch> window_;
};

const std::string kFinal = "Fare building | Fare updated successfully. Please review before TKP";

TEST_F(StageOnTrainingHost, RunsToTheFinalMessageWithRemarksFromAFreeArea) {
  FrmExch& w = Open();
  EXPECT_EQ(Val(w.farTicket.grid.sheet(1).Text(13, 1)), Val("80.95"));
  Run();
  EXPECT_EQ(Boxes(), std::vector<std::string>{kFinal});
  // The expected order is: received from, end of transaction, the exchange mask and its filled
  // return, the collection confirmation, then a second received from, end of transaction and the
  // queue.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"r.sordane", "ER", "TMU1FEX0167382451001", "*EX **TICKET FOR EXC",
                                                 "*MR       TOTAL ADD ", "r.sordane", "ER", "QEM/SGN"}));
  ASSERT_EQ(State().ticketModifiers.size(), 1u);
  EXPECT_EQ(State().ticketModifiers[0].text, "FEX" + kTicket);
  EXPECT_EQ(State().remarks, (std::vector<std::string>{"7SG1/7SG1/KQ7X2M", "TRAN/VAN HUNG MR:0167382451001"}));
  // The stage leaves area A in use after writing remarks from another area.
  EXPECT_EQ(State().activeArea, "A");
  EXPECT_FALSE(w.cmdEXC.enabled);
}

TEST_F(StageOnTrainingHost, RefusedEndOfTransactionRetriedAndNotAuthorisedAreaEmulated) {
  training::RefuseFlags refuse;
  refuse.endTransactionWithoutLocator = 2;
  refuse.notAuthorisedArea = true;
  Open(refuse);
  // Each refused end of transaction shows an error box, and each Retry answer sends it again.
  desktop.answers = {vbRetry, vbRetry};
  Run();
  ASSERT_EQ(desktop.boxes.size(), 3u);
  EXPECT_EQ(desktop.boxes[0].title, "Error found");
  EXPECT_EQ(desktop.boxes[1].title, "Error found");
  EXPECT_EQ(Boxes().back(), kFinal);
  // Both remarks are still written after the not-authorised area is emulated.
  EXPECT_EQ(State().remarks.size(), 2u);
  EXPECT_EQ(State().activeArea, "A");
}

TEST_F(StageOnTrainingHost, NoFreeWorkAreaSkipsTheRemarksAndSaysSo) {
  training::RefuseFlags refuse;
  refuse.noFreeWorkArea = true;
  Open(refuse);
  Run();
  // The final box lists both skipped steps, remarks and queue, joined by "\r".
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Fare building | Fare updated, but these steps did not complete:\r- "
                                              "remarks not written (no free work area)\r- booking not queued\rPlease "
                                              "complete them and review before TKP"});
  EXPECT_TRUE(State().remarks.empty());
  // The modifier is recorded even though the remarks are skipped.
  EXPECT_EQ(State().ticketModifiers.size(), 1u);
}

TEST_F(StageOnTrainingHost, TourCodeModifierAfterTheExchange) {
  FrmExch& w = Open();
  Sheet& sheet = w.farTicket.grid.sheet(1);
  // A value in column 9, two rows above the sheet's last row, makes the stage add a TC modifier
  // after the FEX one.
  sheet.SetText(9, sheet.MaxRows() - 2, "IT123");
  Run();
  EXPECT_EQ(Boxes(), std::vector<std::string>{kFinal});
  ASSERT_EQ(State().ticketModifiers.size(), 2u);
  EXPECT_EQ(State().ticketModifiers[1].text, "TCIT123");
}

// The whole exchange of the default booking, from the window's load: the host's additional
// collections are the sheets' own, and the stage runs to its final message.
TEST_F(StageOnTrainingHost, WholeExchangeOfTheDefaultBookingAgreesWithTheHost) {
  // Starts from the window not yet loaded, so Retrieve builds the sheets itself.
  FrmExch& w = OpenWindow();
  w.Form_Load();
  // Fire runs the click as the program runs an event.
  w.Fire([&] { w.CmdRET_Click(); });
  ASSERT_EQ(w.farTicket.grid.SheetCount(), 2);
  EXPECT_EQ(Val(w.farTicket.grid.sheet(1).Text(13, 1)), Val("80.95"));
  // The second sheet's gross figure is 62.13, for ticket 0167382451003.
  EXPECT_EQ(Val(w.farTicket.grid.sheet(2).Text(13, 1)), Val("62.13"));
  w.Fire([&] { w.CmdCalc_Click(); });
  EXPECT_EQ(Boxes(), std::vector<std::string>{kFinal});
  std::vector<std::string> confirmed;
  for (const std::string& e : Entries())
    if (StartsWith(e, "*MR")) confirmed.push_back(e);
  EXPECT_EQ(confirmed.size(), 2u);
  bool first = false, second = false;
  for (const std::string& l : transcript.lines) {
    // Each confirmed collection entry carries its own sheet's figure followed by USD.
    first = first || (StartsWith(l, "> *MR") && Contains(l, " 80.95USD"));
    second = second || (StartsWith(l, "> *MR") && Contains(l, " 62.13USD"));
  }
  EXPECT_TRUE(first && second);
  ASSERT_EQ(State().ticketModifiers.size(), 2u);
  EXPECT_EQ(State().ticketModifiers[0].text, "FEX" + kTicket);
  EXPECT_EQ(State().ticketModifiers[1].text, "FEX0167382451003");
  EXPECT_EQ(State().remarks, (std::vector<std::string>{"7SG1/7SG1/KQ7X2M", "TRAN/VAN HUNG MR:0167382451001",
                                                       "TRAN/MINH KHOA MSTR:0167382451003"}));
  EXPECT_FALSE(w.cmdEXC.enabled);
}

}  // namespace
}  // namespace kf
