// The few things that differ between Linux and Windows: local time, the running program's
// file, the user's folders, a fresh temporary folder, and flushing a file to the disk.
// Paths are UTF-8 on both systems (the Windows program runs with the UTF-8 code page).
#pragma once
#include <cstdio>
#include <ctime>
#include <string>

namespace kf {

// The local time of t.
std::tm LocalTime(std::time_t t);

// The running program's file, or "" when the system does not say.
std::string ProgramFile();

// The base folders of the user's own files, without a trailing separator:
//   settings: $XDG_CONFIG_HOME, else ~/.config; on Windows the roaming AppData folder
//   data (logs, history, training state): $XDG_DATA_HOME, else ~/.local/share; on Windows
//   the local AppData folder.
// Each program keeps its files in a "kelmfare" folder below them.
std::string UserConfigBase();
std::string UserDataBase();

// A new empty folder in the system's temporary folder, its name starting with prefix; the
// path ends in a separator. Empty when none can be made.
std::string MakeTempFolder(const std::string& prefix);

// Standard output and error as a command-line run needs them: on Windows the console of the
// command that started the program (a windowed program has none of its own), and standard
// output in binary mode, so that a transcript is byte for byte the same on every system.
void PrepareStandardStreams();

// Flushes f's buffer and asks the system to put the file on the disk; false on failure.
bool FlushToDisk(std::FILE* f);

}  // namespace kf
