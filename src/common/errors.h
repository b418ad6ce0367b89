// Run-time errors: a number, a source and a description, as the load routines report them.
#pragma once
#include <stdexcept>
#include <string>

namespace kf {

class RuntimeError : public std::runtime_error {
 public:
  RuntimeError(int number, std::string description, std::string source = "kelmfare")
      : std::runtime_error(description),
        number_(number),
        source_(std::move(source)),
        description_(std::move(description)) {}
  int number() const { return number_; }
  const std::string& source() const { return source_; }
  const std::string& description() const { return description_; }

 private:
  int number_;
  std::string source_;
  std::string description_;
};

// Raised to end the program at once; deliberately not a std::exception, so that no
// error handler of a routine can swallow it.
struct ProgramEnded {};

// Error numbers used across the program.
namespace err {
inline constexpr int kSubscript = 9;      // a table limit passed
inline constexpr int kTypeMismatch = 13;  // a text that is not the expected date or number
inline constexpr int kObjectNotSet = 91;  // an expected element is missing
inline constexpr int kFile = 75;          // a file could not be opened or written
inline constexpr int kHostObject = 429;   // the host object could not be created or failed
inline constexpr int kAutomation = 440;   // a call of a host object failed
// A call that may have changed the booking was sent, but its answer never came back: whether
// the host did it is unknown (the description says so and names the call).
inline constexpr int kOutcomeUnknown = 441;
}  // namespace err

}  // namespace kf
