/*
 * Pages answer lines into screens and turns the kept part of a TrainingState into JSON and back,
 * converting every text between the state's Windows-1252 and UTF-8. StateToJson writes the
 * scenario through ScenarioToJson under "booking" beside the remarks, ticket modifiers and
 * counters. StateFromJson checks the kind marker, reads the booking back through ScenarioFromJson
 * and fills the rest. SameKeptState compares the same fields StateToJson writes, so the transient
 * current fare and today take part in neither.
 */
#include "training/state.h"

#include <stdexcept>

#include "common/codepage.h"

namespace kf::training {

using nlohmann::json;

std::vector<std::vector<std::string>> Screens(const std::vector<std::string>& lines) {
  std::vector<std::vector<std::string>> screens;
  // Slices of kScreenLines lines: 45 lines give screens of 20, 20 and 5, the min stopping the last
  // slice at the end.
  for (size_t i = 0; i < lines.size(); i += kScreenLines)
    screens.emplace_back(lines.begin() + static_cast<long>(i),
                         lines.begin() + static_cast<long>(std::min(lines.size(), i + kScreenLines)));
  // With no lines the loop never runs, so one empty screen is added and the result is never empty.
  if (screens.empty()) screens.emplace_back();
  return screens;
}

std::vector<std::vector<std::string>> OneLine(const std::string& line) { return {{line}}; }

json StateToJson(const TrainingState& state) {
  json j;
  // StateFromJson refuses any object whose kind is not this text; the version is written but not
  // checked on reading.
  j["kind"] = "kelmfare training state";
  j["version"] = 1;
  j["booking"] = ScenarioToJson(state.scenario);
  // StateFromJson sets the scenario's name from this field after the booking is parsed, replacing
  // whatever the booking gave it.
  j["scenarioName"] = Cp1252ToUtf8(state.scenario.name);
  json remarks = json::array();
  for (const auto& r : state.remarks) remarks.push_back(Cp1252ToUtf8(r));
  j["remarks"] = remarks;
  json mods = json::array();
  for (const auto& m : state.ticketModifiers) mods.push_back({{"fare", m.fare}, {"text", Cp1252ToUtf8(m.text)}});
  j["ticketModifiers"] = mods;
  j["receivedFrom"] = Cp1252ToUtf8(state.receivedFrom);
  j["activeArea"] = Cp1252ToUtf8(state.activeArea);
  j["endTransactionsRefused"] = state.endTransactionsRefused;
  j["extra"] = state.extra;
  return j;
}

bool SameKeptState(const TrainingState& a, const TrainingState& b) {
  return a.scenario == b.scenario && a.remarks == b.remarks && a.ticketModifiers == b.ticketModifiers &&
         a.receivedFrom == b.receivedFrom && a.activeArea == b.activeArea &&
         a.endTransactionsRefused == b.endTransactionsRefused && a.extra == b.extra;
}

TrainingState StateFromJson(const json& j, const std::string& name) {
  // Throws every time, so nothing after a failed check runs; each message begins with the name, as
  // in "name: booking is missing".
  auto fail = [&](const std::string& what) -> void { throw std::runtime_error(name + ": " + what); };
  if (!j.is_object() || j.value("kind", std::string()) != "kelmfare training state")
    fail("is not a training state file");
  if (!j.contains("booking")) fail("booking is missing");
  TrainingState st;
  // Outside the try, so ScenarioFromJson's own errors, prefixed with name and ": booking", pass
  // through unchanged.
  st.scenario = ScenarioFromJson(j["booking"], name + ": booking");
  try {
    // Missing fields fall back to empty texts, empty lists, 0 or an empty object; a field of the
    // wrong type, or a modifier without "fare" or "text", throws a json exception that the catch
    // turns into one "unreadable" runtime_error.
    st.scenario.name = Utf8ToCp1252(j.value("scenarioName", std::string()));
    for (const auto& r : j.value("remarks", json::array())) st.remarks.push_back(Utf8ToCp1252(r.get<std::string>()));
    for (const auto& m : j.value("ticketModifiers", json::array()))
      st.ticketModifiers.push_back({m.at("fare").get<int>(), Utf8ToCp1252(m.at("text").get<std::string>())});
    st.receivedFrom = Utf8ToCp1252(j.value("receivedFrom", std::string()));
    st.activeArea = Utf8ToCp1252(j.value("activeArea", std::string()));
    st.endTransactionsRefused = j.value("endTransactionsRefused", 0);
    st.extra = j.value("extra", json::object());
  } catch (const json::exception& e) {
    fail(std::string("unreadable (") + e.what() + ")");
  }
  return st;
}

}  // namespace kf::training
