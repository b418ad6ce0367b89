// The host's error vocabulary: every word marks a refusal wherever an answer is judged, an
// accepted answer holds none, and every refusal the training host gives is judged one.
#include "host/host_errors.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "host/entry.h"
#include "training/training_host.h"

namespace kf {
namespace {

TEST(HostErrors, EveryWordOnTheFirstLineIsARefusal) {
  for (std::string_view word : kHostErrorWords) {
    const std::string w(word);
    SCOPED_TRACE(w);
    EXPECT_TRUE(AnswerRefused(w + CRLF));
    EXPECT_TRUE(AnswerRefused("QEM/SGN " + w + " 12" + CRLF + "MORE" + CRLF));
    EXPECT_TRUE(AnswerRefused("<SOM/>" + LCase(w) + "<CARRIAGE_RETURN/>" + CRLF));
    // Below the first line it is part of a display, not a refusal.
    EXPECT_FALSE(AnswerRefused("FARE DISPLAY" + CRLF + w + CRLF));
  }
}

TEST(HostErrors, AcceptedAnswersHoldNone) {
  for (const char* line : {"DATA ACCEPTED *", "MANUAL FARE FILED", "QUEUED TO SGN", "TICKET MODIFIERS UPDATED",
                           "ELECTRONIC TICKET LIST - KQ7X2M/7SG1", "R.SORDANE", "KQ7X2M/7SG1 ... OK",
                           "FILED FARE 1 ADT TRAN/VAN HUNG MR", "GENERAL REMARK ADDED", "TRETRIEVE"})
    EXPECT_FALSE(AnswerRefused(std::string(line) + CRLF)) << line;
}

// The training host's refusals of bad entries, each judged a refusal by the program.
TEST(HostErrors, TheTrainingHostRefusesInTheSameWords) {
  TrainingOptions o;
  o.answerDelayMs = 0;
  TrainingHost host(o);
  struct Case {
    const char* entry;
    std::string_view answer;  // the first line, when the host gives one of its fixed texts
  };
  const Case cases[] = {
      {"NONSENSE", hosterr::kInvalidFormat},
      {"*TE/0000000000000", hosterr::kTicketNotFound},
      {"*FB9", hosterr::kNoSuchFare},
      {"*FB1P4", hosterr::kPassengerNotInFare},
      {"FBUNVA1/15JAN27", hosterr::kNoFareInUpdate},
      {"FBF", hosterr::kNoFareInUpdate},
      {"TMU9FEX0167382451001", hosterr::kNoSuchFare},
      {"R.", hosterr::kInvalidFormat},
      {"QEM/", hosterr::kInvalidFormat},
      {"*FB1P1", {}},  // makes fare 1 current for the next ones
      {"FBUNVA1/32JAN27", {}},
      {"FBUBG9/2PC", {}},
      {"FBUFARE/USDX", {}},
      {"FBUWHAT/1", {}},
  };
  for (const Case& c : cases) {
    std::string answer = SendEntryText(host, c.entry);
    if (std::string(c.entry) == "*FB1P1") {
      EXPECT_FALSE(AnswerRefused(answer)) << answer;
      continue;
    }
    EXPECT_TRUE(AnswerRefused(answer)) << c.entry << ": " << answer;
    if (!c.answer.empty()) {
      EXPECT_EQ(answer, std::string(c.answer) + CRLF) << c.entry;
    }
  }
}

}  // namespace
}  // namespace kf
