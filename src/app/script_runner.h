// Runs a script headless and writes its transcript: the script, transcript and tape formats
// are fixed in doc/scripts.md.
#pragma once
#include <ostream>
#include <string>

namespace kf {

// Exit codes: 0 when the script ran to its end or the program ended; 2 for a script error
// (unknown command or control, bad arguments, unreadable script or tape, a settings file that
// cannot be read or holds a refused value), with a message on err naming the file and line.
// tokenFile: the remote host's token file (else $KELMFARE_TOKEN_FILE).
// recordFile: where the session's tape goes (empty: not recorded). The fare history goes to
// $KELMFARE_HISTORY_DIR when set, else to a fresh folder of the run.
// settingsFile: the agency settings of the run (empty: the defaults; the user's own
// kelmfare.ini is never read). A copy in the run's folder is what the Settings window saves
// to, so the named file is never changed.
int RunScript(const std::string& path, std::ostream& out, std::ostream& err,
              const std::string& tokenFile = std::string(), const std::string& recordFile = std::string(),
              const std::string& settingsFile = std::string());

}  // namespace kf
