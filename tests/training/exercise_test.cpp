// Classroom exercises: what a scenario's exercise may say, and the checks' verdicts on a
// training booking as a trainee changes it.
#include "training/exercise.h"

#include <gtest/gtest.h>

#include "training/scenario.h"
#include "training_support.h"

namespace kf {
namespace {

using training::CheckResult;
using training::Evaluate;
using training::Exercise;
using training::ExerciseFromJson;
using State = CheckResult::State;
using json = nlohmann::json;

// Wraps a checks fragment in a full exercise object with a title and instructions. The fragment
// must be valid JSON, or parse throws before ExerciseFromJson runs.
json WithChecks(const std::string& checks) {
  return json::parse(R"({"exercise": {"title": "T", "instructions": "Do it.", "checks": )" + checks + "}}");
}

TEST(ExerciseFormat, BadExercisesAreRefusedNamingTheFileAndTheCheck) {
  struct Case {
    std::string checks, message;
  };
  // Each message is matched as a prefix of the error text, so case E fixes only the start of its
  // message.
  const Case cases[] = {
      {R"([{"label": "A", "kind": "fair", "passenger": 1}])",
       R"(s.json: exercise.checks[0] (A) has an unknown check kind "fair")"},
      {R"([{"label": "Ok", "kind": "queued"}, {"label": "B", "kind": "fare", "passenger": 1, "amout": "1.00"}])",
       R"(s.json: exercise.checks[1] (B) has an unknown field "amout")"},
      {R"([{"label": "C", "kind": "fare", "passenger": 1}])",
       "s.json: exercise.checks[0] (C) names nothing the fare must hold"},
      {R"([{"label": "D", "kind": "exchange", "ticket": "0167382451001"}])",
       "s.json: exercise.checks[0].addCollect is missing"},
      {R"([{"label": "E", "kind": "fare", "passenger": 1, "amount": "12,00"}])", "s.json: exercise.checks[0].amount"},
      {R"([{"kind": "queued"}])", "s.json: exercise.checks[0].label is missing"},
      {R"([{"label": " ", "kind": "queued"}])", "s.json: exercise.checks[0] has an empty label"},
      {R"([{"label": "F", "kind": "remark", "text": ""}])", "s.json: exercise.checks[0] (F) has an empty text"},
      {R"([])", "s.json: exercise.checks is empty"},
      {R"("none")", "s.json: exercise.checks must be a list"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.checks);
    try {
      ExerciseFromJson(WithChecks(c.checks), "s.json");
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      // rfind(message, 0) == 0 holds only when the error text begins with the expected message.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
  // An unknown field at the exercise level ("hint") is refused as well.
  EXPECT_THROW(ExerciseFromJson(json::parse(R"({"exercise": {"title": "T", "instructions": "x", "checks": [{"label":
      "A", "kind": "queued"}], "hint": 1}})"),
                                "s.json"),
               std::runtime_error);
  // A scenario without an exercise key gives an empty result, not an error.
  EXPECT_FALSE(ExerciseFromJson(json::parse(R"({"recordLocator": "X"})"), "s.json"));
}

// Every bundled scenario reads, and three of them carry an exercise.
TEST(ExerciseFormat, BundledExercisesRead) {
  int withExercise = 0;
  for (const char* name : {"default.json", "single.json", "quoteoptions.json", "shared.json", "nofares.json"}) {
    SCOPED_TRACE(name);
    auto e = training::LoadExerciseFile(test::ScenarioPath(name));
    // Scenarios without an exercise are skipped, and only the ones carrying one are counted.
    if (!e) continue;
    ++withExercise;
    EXPECT_FALSE(e->title.empty());
    EXPECT_FALSE(e->instructions.empty());
    EXPECT_GE(e->checks.size(), 3u);
  }
  EXPECT_EQ(withExercise, 3);
}

// A trainee's booking on a scenario with the checks given, evaluated as it changes.
class Checks : public ::testing::Test {
 protected:
  void Load(const std::string& scenario, const std::string& checks) {
    host_ = std::make_unique<TrainingHost>(test::Options(scenario));
    // Copies the starting scenario before any entry, so Evaluate can compare it with the state the
    // trainee changes.
    start_ = host_->State().scenario;
    // Dereferences the result, so the checks given must form a valid exercise.
    exercise_ = *ExerciseFromJson(WithChecks(checks), "s.json");
  }
  // Evaluated afresh on every call, so each verdict reflects the host state at that moment.
  std::vector<CheckResult> Now() { return Evaluate(exercise_, start_, host_->State()); }
  void Send(const std::string& entry) { test::Entry(*host_, entry); }
  // Joins the state names in check order, each followed by ";".
  std::string States() {
    std::string s;
    for (const auto& r : Now()) s += std::string(training::StateName(r.state)) + ";";
    return s;
  }
  std::unique_ptr<TrainingHost> host_;
  training::Scenario start_;
  Exercise exercise_;
};

TEST_F(Checks, AFareIsPendingUntilFiledThenPassedOrFailedWithTheReason) {
  Load("single.json", R"([{"label": "Basis", "kind": "fare", "passenger": 1, "fareBasis": "BRT"},
    {"label": "Fare", "kind": "fare", "passenger": 1, "currency": "USD", "amount": "950"},
    {"label": "Tax", "kind": "fare", "passenger": 1, "tax": {"code": "YQ", "amount": "2530000"}},
    {"label": "Endorsement", "kind": "fare", "passenger": 1, "endorsement": "non-endorsable"},
    {"label": "Whole", "kind": "noHalfUpdate"}])");
  // Fare checks wait for a filed fare, while noHalfUpdate already passes on an untouched booking.
  EXPECT_EQ(States(), "pending;pending;pending;pending;passed;");
  EXPECT_EQ(Now()[0].reason, "no fare filed yet for passenger 1");

  // Update items not yet filed: the fare is unchanged, but the booking is half-updated.
  Send("*FB1");
  Send("FBUFB1/BRT+FB2/BRT+FARE/USD905.00");
  // The update items are pending but unfiled. Every fare check stays pending, and only the
  // whole-booking check fails.
  EXPECT_EQ(States(), "pending;pending;pending;pending;failed;");
  EXPECT_EQ(Now()[4].reason, "fare 1 has update items not filed (FBU without FBF or FBI)");

  Send("FBF");
  auto r = Now();
  // Tax and endorsement pass on this filing because the fare already held matching values. The
  // amount check fails on 905 against 950.
  EXPECT_EQ(States(), "passed;failed;passed;passed;passed;");
  EXPECT_EQ(r[1].reason, "fare 1: fare USD 905.00, not USD 950");

  Send("*FB1");
  Send("FBUFARE/USD950.00+TAX4/2600000YQ+EB/NONREF");
  Send("FBF");
  r = Now();
  // USD950.00 now passes against "950", so amounts compare as numbers. NONREF fails because the
  // endorsement must contain the given text.
  EXPECT_EQ(States(), "passed;passed;failed;failed;passed;");
  EXPECT_EQ(r[2].reason, "fare 1: tax YQ 2600000, not 2530000");
  EXPECT_EQ(r[3].reason, "fare 1: endorsement \"NONREF\" lacks \"non-endorsable\"");

  // An update abandoned leaves nothing half done.
  Send("*FB1");
  Send("FBUFB1/YRT");
  // A pending FBU item makes the whole-booking check fail, while the fare checks keep their last
  // verdicts. FBI then clears it.
  EXPECT_EQ(States(), "passed;passed;failed;failed;failed;");
  Send("FBI");
  EXPECT_EQ(States(), "passed;passed;failed;failed;passed;");
}

TEST_F(Checks, WhatTheBookingLacksCannotBeChecked) {
  // Passenger 4 does not exist, passenger 0 is out of range, and the ticket is not in the booking.
  Load("single.json", R"([{"label": "P4", "kind": "fare", "passenger": 4, "amount": "1.00"},
    {"label": "P0", "kind": "fare", "passenger": 0, "amount": "1.00"},
    {"label": "Ticket", "kind": "exchange", "ticket": "0000000000000", "addCollect": "1.00"}])");
  auto r = Now();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].state, State::CannotCheck);
  EXPECT_EQ(r[0].reason, "the booking has no passenger 4");
  EXPECT_EQ(r[1].state, State::CannotCheck);
  EXPECT_EQ(r[2].state, State::CannotCheck);
  EXPECT_EQ(r[2].reason, "the booking has no ticket 0000000000000");
}

TEST_F(Checks, RemarksAndQueues) {
  Load("default.json", R"([{"label": "Remark", "kind": "remark", "text": "paid by card"},
    {"label": "Queue", "kind": "queued", "queue": "sgn"}, {"label": "Any queue", "kind": "queued"}])");
  EXPECT_EQ(States(), "pending;pending;pending;");
  Send("QEM/HAN");
  // The queue check's "sgn" is compared in capitals: HAN fails it, and the any-queue check passes
  // on any queueing.
  EXPECT_EQ(States(), "pending;failed;passed;");
  EXPECT_EQ(Now()[1].reason, "queued to HAN, not SGN");
  Send("QEM/SGN");
  EXPECT_EQ(States(), "pending;passed;passed;");

  // Remarks are added through an XML session, with each call carrying one general remark.
  auto session = host_->CreateXmlSession();
  auto remark = [&](const std::string& text) {
    session->ExecuteXMLQuery(
        "<PNRBFManagement_11><PNRBFSecondaryBldChgMods><ItemAry><Item><DataBlkInd>G</DataBlkInd><GenRmkQual>"
        "<EditTypeInd>A</EditTypeInd><AddQual><Qual1>A</Qual1><Qual2 /><Rmk>" +
            text + "</Rmk></AddQual></GenRmkQual></Item></ItemAry></PNRBFSecondaryBldChgMods></PNRBFManagement_11>",
        "");
  };
  remark("CASH");
  EXPECT_EQ(States(), "failed;passed;passed;");
  EXPECT_EQ(Now()[0].reason, "no remark holds \"paid by card\"");
  // "PAID BY CARD 1234" satisfies "paid by card", so the remark match ignores case and needs only
  // containment.
  remark("PAID BY CARD 1234");
  EXPECT_EQ(States(), "passed;passed;passed;");
}

// The exchange checks of the default booking's exercise on its own exchange entries: the
// host's additional collection compared, wrong taxes seen.
TEST_F(Checks, AnExchangeIsJudgedByItsAdditionalCollection) {
  Load("default.json", R"([{"label": "P1", "kind": "exchange", "ticket": "0167382451001", "addCollect": "80.95"}])");
  EXPECT_EQ(States(), "pending;");
  auto& st = host_->State();
  // Exchanges are read from the host's extra state, here written directly instead of through
  // entries.
  st.extra["exchanges"] = json::array({{{"ticket", "0167382451001"}, {"addCollect", "70.00"}}});
  EXPECT_EQ(States(), "failed;");
  EXPECT_EQ(Now()[0].reason, "ticket 0167382451001: additional collection 70.00, not 80.95");
  // With a second entry of 80.950, the check passes against 80.95, so the amounts compare as
  // numbers, not text.
  st.extra["exchanges"].push_back({{"ticket", "0167382451001"}, {"addCollect", "80.950"}});
  EXPECT_EQ(States(), "passed;");
}

}  // namespace
}  // namespace kf
