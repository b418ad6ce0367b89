// The readers of files from outside: scenario, tape, training state and the settings files.
// KF_FUZZ_FILE 1 scenario, 2 tape, 3 training state, 4 dat32com.ini (and kelmfare.ini written).
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "forms/agency_settings.h"
#include "host/settings.h"
#include "training/scenario.h"
#include "training/state.h"
#include "training/tape_host.h"

#if KF_FUZZ_FILE == 3
#include <cstdlib>

#include "training/training_host.h"

// With KF_FUZZ_WRITE_SEED=FILE set, the state of the default training booking is written to
// FILE (a seed for the corpus) before fuzzing starts.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* seed = std::getenv("KF_FUZZ_WRITE_SEED");
  if (!seed || !*seed) return 0;
  kf::TrainingOptions o;
  o.answerDelayMs = 0;
  kf::TrainingHost host(std::move(o));
  std::ofstream(seed, std::ios::binary) << kf::training::StateToJson(host.State()).dump(2);
  return 0;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
#if KF_FUZZ_FILE == 1
    kf::training::Scenario s = kf::training::ParseScenario(text, "fuzz.json");
    (void)kf::training::ScenarioToJson(s).dump();
#elif KF_FUZZ_FILE == 2
    (void)kf::ParseTape(text, "fuzz.json");
#elif KF_FUZZ_FILE == 3
    nlohmann::json j = nlohmann::json::parse(text);
    kf::training::TrainingState st = kf::training::StateFromJson(j, "fuzz.json");
    // What was read is written back and read again alike.
    const std::string once = kf::training::StateToJson(st).dump();
    kf::training::TrainingState again = kf::training::StateFromJson(nlohmann::json::parse(once), "again");
    if (kf::training::StateToJson(again).dump() != once) abort();
#else
    static const std::string path = [] {
      char pattern[] = "/tmp/kf-fuzz-ini-XXXXXX";
      return std::string(mkdtemp(pattern)) + "/dat32com.ini";
    }();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    const std::string before = kf::ReadIniValue(path, "DefaultConnection", "UsesSpecialCharacters");
    (void)kf::ReadIniValue(path, "", "");
    // Writing the agency's settings into the file: they read back, and what others keep there
    // reads as it did.
    kf::AgencySettings agency;
    agency.receivedFrom = "jones";
    const std::string written = kf::AgencySettingsText(text, agency);
    if (kf::ReadAgencySettingsText(written).settings != agency) abort();
    if (kf::FindIniValue(written, "DefaultConnection", "UsesSpecialCharacters").value_or("") != before) abort();
    (void)kf::ReadAgencySettingsText(text);
#endif
  } catch (const std::exception&) {
    // Refused with a message: what a bad file must give.
  }
  return 0;
}
