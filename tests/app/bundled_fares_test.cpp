// The fares the program ships pass every fare check: each bundled scenario's sheets in the
// modify-fare window, and in the exchange with and without the old ticket's values (so no
// script on them shows a "Fare check" box), and the generated group booking's 99 fares. The
// scenario made for the checks fails exactly as it should.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "exchange/fare_building.h"
#include "exchange/frmexch.h"
#include "farefile/frmff.h"
#include "support/window_harness.h"
#include "training/group_booking.h"

namespace kf {
namespace {

namespace fs = std::filesystem;

class BundledFares : public ::testing::Test {
 protected:
  Context& Open(const std::string& scenario) {
    test::HarnessOptions o;
    o.now = DateTime{Date{2026, 12, 12}, 10, 0, 0};
    o.dateOrder = DateOrder::MonthFirst;
    return harness.OpenTraining(scenario, o);
  }
  void Collect(const std::string& where, const farecheck::FareCheckResult& r, std::vector<std::string>& out) {
    ++sheetsChecked;
    for (const std::string& f : r.failures) out.push_back(where + ": " + f);
    if (!r.notChecked.empty()) out.push_back(where + ": " + r.notChecked);
  }
  // What the checks say about every modify-fare sheet of the scenario.
  std::vector<std::string> ModifyFindings(const std::string& scenario) {
    std::vector<std::string> out;
    Context& ctx = Open(scenario);
    FrmFF w(ctx);
    if (!test::WindowHarness::Survives([&] { w.Form_Load(); })) return out;  // no filed fare to show
    const Grid& g = w.farFF.grid;
    for (int k = 1; k <= g.SheetCount(); ++k)
      Collect("modify sheet " + std::to_string(k), farecheck::CheckFare(FrmFF::FareCheckInputOf(g.sheet(k), '.')), out);
    return out;
  }
  // The same for every exchange sheet, the old ticket's values taken (all) or not.
  std::vector<std::string> ExchangeFindings(const std::string& scenario, bool oldTicketValues) {
    std::vector<std::string> out;
    Context& ctx = Open(scenario);
    FrmExch w(ctx);
    if (!test::WindowHarness::Survives([&] {
          w.Form_Load();
          w.Fire([&] { w.chkALL.SetValue(oldTicketValues ? 1 : 0); });
          w.Fire([&] { w.CmdRET_Click(); });
        }))
      return out;
    if (!w.farTicket.visible) return out;  // nothing retrieved (no usable ticket)
    const Grid& g = w.farTicket.grid;
    for (int k = 1; k <= g.SheetCount(); ++k)
      Collect("exchange " + g.sheet(k).name, farecheck::CheckFare(ExchangeFareCheckInput(g.sheet(k), '.')), out);
    return out;
  }
  test::WindowHarness harness;
  int sheetsChecked = 0;
};

TEST_F(BundledFares, EveryBundledFarePassesEveryCheck) {
  int scenarios = 0;
  for (const auto& entry : fs::directory_iterator(KF_SCENARIO_DIR)) {
    const std::string path = entry.path().string();
    if (entry.path().extension() != ".json" || entry.path().filename() == "farecheck.json") continue;
    ++scenarios;
    EXPECT_EQ(ModifyFindings(path), std::vector<std::string>{}) << path;
    EXPECT_EQ(ExchangeFindings(path, false), std::vector<std::string>{}) << path;
    EXPECT_EQ(ExchangeFindings(path, true), std::vector<std::string>{}) << path;
  }
  EXPECT_GE(scenarios, 10);
  // Modify: default 4 sheets, single, shared 2, refusals, voidrefund 2; exchange: default 2,
  // single, refusals, each twice.
  EXPECT_GE(sheetsChecked, 18);
}

TEST_F(BundledFares, TheGroupBookingsFaresPass) {
  training::GroupBooking b;
  b.filedFares = 99;
  const std::string path = harness.folder.File("group.json");
  std::ofstream(path) << training::GroupBookingScenario(b);
  EXPECT_EQ(ModifyFindings(path), std::vector<std::string>{});
  EXPECT_EQ(ExchangeFindings(path, true), std::vector<std::string>{});
}

TEST_F(BundledFares, TheFareCheckScenarioFailsOnItsWrongTotal) {
  EXPECT_EQ(ModifyFindings(std::string(KF_SCENARIO_DIR) + "/farecheck.json"),
            (std::vector<std::string>{
                "modify sheet 1: components add up to 412.50 NUC, the calculation says 421.50",
                "modify sheet 1: 421.50 NUC at ROE 1.000000 makes 421.50 USD, the base fare is 412.50 USD"}));
}

}  // namespace
}  // namespace kf
