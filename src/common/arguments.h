// Reads a program's command line one argument at a time, with the values that follow an
// option. kelmfare and kelmfare-hostd read theirs with it; each says what its options mean.
#pragma once
#include <string>
#include <vector>

namespace kf {

class ArgumentReader {
 public:
  explicit ArgumentReader(const std::vector<std::string>& args) : args_(args) {}

  // Steps to the next argument; false after the last.
  bool Next();
  // The argument stepped to.
  const std::string& Current() const { return args_[pos_ - 1]; }
  // Whether it asks for the help text ("--help" or "-h").
  bool IsHelp() const { return Current() == "--help" || Current() == "-h"; }
  // Takes the next argument as the current option's value; false when there is none.
  bool Value(std::string& out);
  // Takes the next argument as a value only when it is no option (does not begin "--").
  bool OptionalValue(std::string& out);
  // What a program says of an argument it does not know.
  std::string UnknownOption() const { return "unknown option " + Current() + " (see --help)"; }

 private:
  const std::vector<std::string>& args_;
  size_t pos_ = 0;  // the current argument's index + 1
};

}  // namespace kf
