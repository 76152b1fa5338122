#pragma once
// The window's command line, after Qt has taken its own options (-platform,
// -style, ...): --base DIR keeps the program's files in DIR instead of where
// they live by default; --version and --help print and end the program.
#include <string>
#include <vector>

namespace mv {
struct ProgramOptions {
  bool Version = false;
  bool Help = false;
  std::string Base; // as given (UTF-8); empty: the usual place
};

extern const char *const kProgramUsage;

// Throws std::invalid_argument saying what is wrong with the command line.
ProgramOptions ParseProgramOptions(const std::vector<std::string> &args);
} // namespace mv
