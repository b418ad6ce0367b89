// The command line: which host, script mode, help and version.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "common/environment.h"
#include "host/host.h"

namespace kf {

struct Options {
  enum class Mode { Gui, Script, Help, Version, ResetTraining, Error };
  Mode mode = Mode::Gui;
  std::string hostKind = "training";  // "training" or "tape"
  std::string hostFile;               // scenario or tape file; empty: the bundled default scenario
  std::string script;
  int answerDelayMs = -1;  // training host answer delay; -1: the scenario's own
  std::string error;       // Mode::Error
};

Options ParseCommandLine(const std::vector<std::string>& args);
std::string HelpText();
std::string VersionText();

// The folder where the GUI keeps the settings file dat32com.ini (created when missing).
std::string DefaultSettingsFolder();

// Creates the host the options choose for an interactive run; on failure returns nullptr and
// sets error to a message naming the file and what is wrong.
// problem is told of later host troubles the agent must see (an unwritable training state).
std::unique_ptr<HostFactory> CreateGuiHost(const Options& options, const Environment& env, std::function<void()> idle,
                                           std::string& error, std::function<void(const std::string&)> problem = {});

}  // namespace kf
