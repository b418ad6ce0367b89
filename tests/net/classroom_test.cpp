// The classroom on kelmfare-hostd: exercises judged after every call, activity and results kept
// in the state folder across restarts and cleared by a reset, and the trainer's dashboard
// guarded by its session cookie and CSRF token.
#include <fstream>
#include <sstream>

#include "app/script_runner.h"
#include "common/files.h"
#include "server_fixture.h"

namespace kf::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Fixture for the classroom tests: each test talks to the fixture's running server through Call,
// Client and OpenSession, and the helpers below read the trainer's dashboard through its session
// cookie.
class Classroom : public ServerFixture {
 protected:
  // Points the trainer folder at the one beside the test data, so the dashboard's static files can
  // be served; the 200 and 404 cases for /trainer/ and its scripts rest on it.
  void Adjust(hostd::ServerOptions& o) override { o.trainerDir = std::string(KF_TEST_DATA) + "/../trainer"; }

  // Sends one entry to an open session as the token's holder, expects 200 and returns the answer;
  // each call adds one to the row's entries, so three calls give entries 3.
  json Entry(const std::string& token, const std::string& session, const std::string& text) {
    Reply r = Call(token, "POST", "/v1/sessions/" + session + "/entry", json{{"text", text}}.dump());
    EXPECT_EQ(r.status, 200) << r.body;
    return r.body;
  }

  // Signs the trainer in; the session cookie and the CSRF token.
  std::pair<std::string, std::string> SignIn() {
    auto c = Client(kTrainerToken);
    auto r = c->Post("/trainer/api/signin");
    EXPECT_TRUE(r && r->status == 200);
    // With no reply both strings come back empty, so a later cookie check fails rather than the
    // test crashing here.
    if (!r) return {};
    std::string cookie = r->get_header_value("Set-Cookie");
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos) << cookie;
    // Only the name=value part before the first ';' is kept, the form a Cookie request header
    // takes; csrf defaults to empty when the body lacks it.
    return {cookie.substr(0, cookie.find(';')), json::parse(r->body).value("csrf", "")};
  }

  json ClassRows(const std::string& cookie) {
    // An empty token: the class table is read with the cookie alone, no bearer token.
    auto c = Client("");
    auto r = c->Get("/trainer/api/class", {{"Cookie", cookie}});
    EXPECT_TRUE(r && r->status == 200);
    // A failed call yields null JSON, which iterates as no rows.
    return r ? json::parse(r->body)["rows"] : json();
  }

  // Scans the class table for the first row whose trainee and scenario both match; null JSON when
  // none does, so a missing row fails the comparison that uses it.
  json Row(const std::string& cookie, const std::string& trainee, const std::string& scenario) {
    for (const auto& row : ClassRows(cookie))
      if (row["trainee"] == trainee && row["scenario"] == scenario) return row;
    return json();
  }
};

// A scenario with an exercise names its title and non-empty instructions when a session opens; for
// the shared scenario the field is left out, not sent empty.
TEST_F(Classroom, ASessionNamesItsExercise) {
  Reply r = Call(kAnnaToken, "POST", "/v1/sessions", R"({"scenario": "single"})");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body["exercise"]["title"], "Rebook Mr Nguyen in B class");
  EXPECT_FALSE(r.body["exercise"]["instructions"].get<std::string>().empty());
  r = Call(kAnnaToken, "POST", "/v1/sessions", R"({"scenario": "shared"})");
  EXPECT_FALSE(r.body.contains("exercise")) << r.body;
}

// The results and the activity are on the disk before the call is answered: a restart keeps
// them; a reset of one trainee clears only that trainee's.
// The main menu's Exercise button shows the instructions of a scenario that has an exercise,
// and is hidden on one without.
TEST_F(Classroom, TheMainMenuShowsTheExercise) {
  // whole tells whether the transcript must match exactly or only its start, since the
  // instructions printed on a click run on past the expected text.
  struct Case {
    std::string scenario, expected;
    bool whole;  // the whole transcript, else how it begins
  };
  // With an exercise the button is visible and the click prints a '!' line headed by the title;
  // without one it has visible=0 and the click adds nothing, so the output is only the show and
  // dump lines.
  const Case cases[] = {
      {"single",
       "= SHOW FrmMain\n# BUTTON cmdExercise enabled=1 visible=1\n! Rebook Mr Nguyen in B class | 64 | Mr Nguyen moves",
       false},
      {"shared", "= SHOW FrmMain\n# BUTTON cmdExercise enabled=1 visible=0\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    // The script connects to the remote scenario, dumps the button and clicks it; RunScript reads
    // the caller's token from the token file in the test folder and must exit 0.
    WriteFile("s.kfs", "host remote " + Url(c.scenario) + "\ndump cmdExercise\nclick cmdExercise\n");
    std::ostringstream out, err;
    EXPECT_EQ(RunScript(PathOf("s.kfs"), out, err, PathOf("anna.token")), 0) << err.str();
    // A prefix case cuts the output to the expected length first, so the rest of the instructions
    // is not compared.
    EXPECT_EQ(c.whole ? out.str() : out.str().substr(0, c.expected.size()), c.expected);
  }
}

TEST_F(Classroom, ProgressSurvivesARestartAndAResetClearsIt) {
  auto [cookie, csrf] = SignIn();
  std::string anna = OpenSession(kAnnaToken, "single"), ben = OpenSession(kBenToken, "single");
  // The first trainee files a fare of USD 905.00 and the second USD 950.00; the check wants
  // 950.00, so only the second passes.
  for (const char* e : {"*FB1", "FBUFB1/BRT+FB2/BRT+FARE/USD905.00", "FBF"}) Entry(kAnnaToken, anna, e);
  for (const char* e : {"*FB1", "FBUFB1/BRT+FB2/BRT+FARE/USD950.00", "FBF"}) Entry(kBenToken, ben, e);
  json a = Row(cookie, "anna", "single"), b = Row(cookie, "ben", "single");
  EXPECT_EQ(a["state"], "failed") << a;
  // Three of the four checks pass, the open one being the fare, and all three entries are counted.
  EXPECT_EQ(a["passed"], 3);
  EXPECT_EQ(a["entries"], 3);
  ASSERT_EQ(a["open"].size(), 1u) << a;
  EXPECT_EQ(a["open"][0]["label"], "Fare USD 950.00");
  EXPECT_EQ(a["open"][0]["reason"], "fare 1: fare USD 905.00, not USD 950.00");
  EXPECT_EQ(b["state"], "passed") << b;
  // Activity is kept per trainee and scenario as state/<trainee>/<scenario>.activity.jsonl.
  EXPECT_TRUE(fs::exists(dir / "state" / "anna" / "single.activity.jsonl"));

  RestartServer();
  std::tie(cookie, csrf) = SignIn();
  // Rows after the restart must equal the earlier ones field for field, so results are rebuilt
  // from the state folder.
  EXPECT_EQ(Row(cookie, "anna", "single"), a);
  EXPECT_EQ(Row(cookie, "ben", "single"), b);
  // The admin activity is read with the bearer token; entries keep their order, so index 2 is the
  // third, FBF, whose answer contains FILED.
  Reply activity = Call(kTrainerToken, "GET", "/v1/admin/activity?trainee=anna");
  ASSERT_EQ(activity.body["trainees"]["anna"].size(), 3u) << activity.body;
  EXPECT_EQ(activity.body["trainees"]["anna"][2]["text"], "FBF");
  EXPECT_NE(activity.body["trainees"]["anna"][2]["answer"].get<std::string>().find("FILED"), std::string::npos);

  // A crash in the middle of a line leaves a torn line: it is dropped, the rest is kept.
  server.reset();
  { std::ofstream(dir / "state" / "ben" / "single.activity.jsonl", std::ios::app) << R"({"seq": 99, "ki)"; }
  // The torn line appended while the server was down must neither stop the start nor change the
  // second trainee's row.
  StartServer();
  std::tie(cookie, csrf) = SignIn();
  EXPECT_EQ(Row(cookie, "ben", "single"), b);
  ben = OpenSession(kBenToken, "single");
  Entry(kBenToken, ben, "*FF");
  // Three kept entries plus the new one give 4, so the torn line was not counted.
  EXPECT_EQ(Row(cookie, "ben", "single")["entries"], 4);

  // The dashboard's reset needs the CSRF token; with it, only anna is reset.
  auto c = Client("");
  // The cookie without the X-CSRF-Token header is refused with 403.
  auto r = c->Post("/trainer/api/reset", {{"Cookie", cookie}}, R"({"trainee": "anna"})", "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 403);
  r = c->Post("/trainer/api/reset", {{"Cookie", cookie}, {"X-CSRF-Token", csrf}}, R"({"trainee": "anna"})",
              "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
  // The reset removes the first trainee's activity file at once; the second trainee's row is
  // checked next to stay passed.
  EXPECT_FALSE(fs::exists(dir / "state" / "anna" / "single.activity.jsonl"));
  EXPECT_EQ(Row(cookie, "ben", "single")["state"], "passed");
  RestartServer();
  std::tie(cookie, csrf) = SignIn();
  // After the reset and a restart the trainee still has a row, with an empty scenario and state
  // "not started", the same shape the CSV gives a trainee with no work.
  EXPECT_EQ(Row(cookie, "anna", "").value("state", ""), "not started") << ClassRows(cookie);
}

TEST_F(Classroom, TheDashboardNeedsTheTrainersSession) {
  struct Case {
    std::string method, path, token, cookie;
    bool csrf;
    int status;
  };
  auto [cookie, csrf] = SignIn();
  // Static pages need no session; the class API needs the cookie, and a bearer token, even the
  // trainer's, or an unknown cookie gets 401; sign-in needs the trainer's token, another token
  // 403, none 401; posts with the cookie but no CSRF token get 403, the CSRF token without a
  // cookie 401.
  const Case cases[] = {
      {"GET", "/trainer/", "", "", false, 200},
      {"GET", "/trainer/trainer.js", "", "", false, 200},
      {"GET", "/trainer/nothing.js", "", "", false, 404},
      {"GET", "/trainer/api/class", "", "", false, 401},
      {"GET", "/trainer/api/class", kTrainerToken, "", false, 401},
      {"GET", "/trainer/api/class", "", "kf_trainer=0123456789abcdef0123456789abcdef", false, 401},
      {"GET", "/trainer/api/class", "", cookie, false, 200},
      {"GET", "/trainer/api/class.csv", "", cookie, false, 200},
      {"POST", "/trainer/api/signin", kAnnaToken, "", false, 403},
      {"POST", "/trainer/api/signin", "", "", false, 401},
      {"POST", "/trainer/api/reset", "", cookie, false, 403},
      {"POST", "/trainer/api/reset", kTrainerToken, "", true, 401},
      {"POST", "/trainer/api/signout", "", cookie, false, 403},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.method + " " + k.path + " token=" + k.token + " cookie=" + k.cookie);
    auto c = Client(k.token);
    httplib::Headers h;
    if (!k.cookie.empty()) h.emplace("Cookie", k.cookie);
    if (k.csrf) h.emplace("X-CSRF-Token", csrf);
    // Every POST sends the same empty JSON object, so only caller, cookie and token differ between
    // cases.
    auto r = k.method == "GET" ? c->Get(k.path.c_str(), h) : c->Post(k.path.c_str(), h, "{}", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, k.status) << r->body;
    // Every answer, 401, 403 and 404 included, must limit scripts to the server's own files and
    // allow no inline script.
    std::string csp = r->get_header_value("Content-Security-Policy");
    EXPECT_NE(csp.find("script-src 'self'"), std::string::npos) << csp;
    EXPECT_EQ(csp.find("unsafe-inline"), std::string::npos) << csp;
  }
}

TEST_F(Classroom, CsvHoldsTheRowsFigures) {
  auto [cookie, csrf] = SignIn();
  std::string anna = OpenSession(kAnnaToken, "single");
  // Updating only the fare to 905.00 leaves both the fare basis and the fare checks failed, so 2
  // of 4 pass.
  for (const char* e : {"*FB1", "FBUFARE/USD905.00", "FBF"}) Entry(kAnnaToken, anna, e);
  auto c = Client("");
  auto r = c->Get("/trainer/api/class.csv", {{"Cookie", cookie}});
  ASSERT_TRUE(r);
  // Rows end in CRLF; the last-activity time is copied from the JSON row since it is not known
  // ahead, and a trainee without a session still gets a row of zeros and empty fields.
  EXPECT_EQ(r->body,
            "trainee,scenario,exercise,passed,checks,state,entries,last activity,checks not passed\r\n"
            "anna,single,Rebook Mr Nguyen in B class,2,4,failed,3," +
                Row(cookie, "anna", "single")["last"].get<std::string>() +
                ",Fare basis BRT (failed); Fare USD 950.00 (failed)\r\n"
                "ben,,,0,0,not started,0,,\r\n");
}

// A scenario copy gains a field its fourth check does not know; the server must refuse to start
// and name the file, the check and its title.
TEST_F(Classroom, AnUnusableExerciseStopsTheStartNamingTheFileAndTheCheck) {
  fs::create_directories(dir / "scenarios");
  std::string text = ReadFileText(std::string(KF_SCENARIO_DIR) + "/single.json");
  size_t at = text.find("\"kind\": \"noHalfUpdate\"");
  ASSERT_NE(at, std::string::npos);
  // The kind is kept and the unknown field appended; checks[3] in the message counts from zero, so
  // it is the fourth check.
  text.replace(at, std::string("\"kind\": \"noHalfUpdate\"").size(), "\"kind\": \"noHalfUpdate\", \"fare\": 1");
  { std::ofstream(dir / "scenarios" / "single.json", std::ios::binary) << text; }
  // A separate server on port 0, with its own scenario folder and a state2 folder, so the
  // fixture's server and state play no part.
  hostd::ServerOptions o;
  o.port = 0;
  o.scenarioDir = (dir / "scenarios").string();
  o.stateDir = (dir / "state2").string();
  o.tokens = {{"trainer", kTrainerToken}};
  hostd::HostServer s(o);
  std::string error;
  EXPECT_FALSE(s.Start(error));
  EXPECT_NE(error.find("single.json: exercise.checks[3] (No fare left half-updated) has an unknown field \"fare\""),
            std::string::npos)
      << error;
}

}  // namespace
}  // namespace kf::test
