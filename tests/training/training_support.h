// Helpers for the training host tests: a host on a bundled scenario, entries sent through
// the program's own channel functions, answers read back with its own readers.
#pragma once
#include <string>
#include <vector>

#include "host/entry.h"
#include "host/xmldom.h"
#include "host/xmlrequest.h"
#include "training/state.h"
#include "training/training_host.h"

namespace kf::test {

inline std::string ScenarioPath(const std::string& name) { return std::string(KF_SCENARIO_DIR) + "/" + name; }

inline TrainingOptions Options(const std::string& scenario = "") {
  TrainingOptions o;
  o.scenarioPath = scenario.empty() ? std::string() : ScenarioPath(scenario);
  o.settingsFolder = "/tmp/";
  return o;
}

// The answer to one entry, every page fetched, lines normalised as ReadResponseLines does.
inline std::vector<std::string> Entry(TrainingHost& host, const std::string& entry) {
  auto terminal = host.CreateTerminal();
  return ReadResponseLines(*terminal, entry);
}

// The raw lines (mark-up kept), every page fetched.
inline std::vector<std::string> RawEntry(TrainingHost& host, const std::string& entry) {
  auto terminal = host.CreateTerminal();
  MakeEntryPaged(*terminal, entry);
  return RawResponseLines(*terminal);
}

inline std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// Loads the answer to one XML request.
inline void Xml(TrainingHost& host, const std::string& request, XmlDocument& doc) {
  auto session = host.CreateXmlSession();
  RunXmlRequest(*session, request, doc);
}

}  // namespace kf::test
