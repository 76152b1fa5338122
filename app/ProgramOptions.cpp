/*
 * Turns the argument list (program name left out) into ProgramOptions in one left-to-right pass,
 * and throws std::invalid_argument at the first word it does not know.
 */
#include "app/ProgramOptions.h"

#include <stdexcept>

namespace mv {
const char *const kProgramUsage = "usage: mailvornex [--base DIR]\n"
                                  "       mailvornex --help | --version\n";

ProgramOptions ParseProgramOptions(const std::vector<std::string> &args) {
  ProgramOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string &arg = args[i];
    if (arg == "--version")
      options.Version = true;
    else if (arg == "--help" || arg == "-h")
      options.Help = true;
    else if (arg == "--base") {
      // --base needs a following non-empty word, so a trailing "--base" or an empty directory
      // argument throws.
      if (i + 1 == args.size() || args[i + 1].empty())
        throw std::invalid_argument("--base needs a directory");
      options.Base = args[++i];
    } else
      throw std::invalid_argument("unknown argument: " + arg);
  }
  return options;
}
} // namespace mv
