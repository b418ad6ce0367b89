// Writing files so that a failure never leaves a half-written or emptied file behind.
#pragma once
#include <string>

namespace kf {

// Writes content to a temporary file in the target's folder, then renames it over the
// target. On any failure the target is left as it was and RuntimeError (err::kFile) is
// raised naming the file and the reason.
void WriteFileAtomic(const std::string& path, const std::string& content);

// Writes content so that it survives a crash or a power cut once this returns true: into
// path + ".tmp" (one writer per file), flushed to the disk, renamed over the target, and the
// folder flushed too. False with the reason (the system's text, never the path) when any step
// fails, for example a full disk; the target is then as it was.
bool WriteFileDurably(const std::string& path, const std::string& content, std::string& reason);

// Appends content to the file (created when missing) the same way: the old content is
// copied with the new text into a temporary file that replaces the file, so a failed append
// keeps the old content whole.
void AppendFileAtomic(const std::string& path, const std::string& content);

// The whole file as bytes into out; false with the reason ("it is a folder, not a file", the
// system's text) when it cannot be read.
bool TryReadFileText(const std::string& path, std::string& out, std::string& reason);

// The whole file as bytes; a folder, a missing or unreadable file raises RuntimeError
// (err::kFile) naming the file and the reason.
std::string ReadFileText(const std::string& path);

// The description of a file error: "Cannot <what> <path>: <reason>".
std::string FileErrorText(const std::string& what, const std::string& path, const std::string& reason);

}  // namespace kf
