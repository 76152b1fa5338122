/*
 * Checks the command-line parser against a table of accepted argument lists, each with the
 * expected version flag, help flag and base directory, and against a table of refused lists, each
 * with the exact text of the std::invalid_argument it must throw.
 */
#include "app/ProgramOptions.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {
using Args = std::vector<std::string>;

TEST(ProgramOptions, ReadsBaseVersionAndHelpAndRefusesEverythingElse) {
  struct Case {
    Args args;
    bool version, help;
    const char *base;
  } const good[] = {
      {{}, false, false, ""},
      {{"--base", "/srv/mail"}, false, false, "/srv/mail"},
      {{"--base", "a", "--base", "b"}, false, false, "b"},
      {{"--version"}, true, false, ""},
      {{"-h"}, false, true, ""},
      {{"--help", "--base", "x"}, false, true, "x"},
  };
  // The third row shows that a repeated --base keeps the last value. The sixth shows that --help
  // does not stop later options from being read.
  for (const Case &c : good) {
    const mv::ProgramOptions options = mv::ParseProgramOptions(c.args);
    EXPECT_EQ(options.Version, c.version);
    EXPECT_EQ(options.Help, c.help);
    EXPECT_EQ(options.Base, c.base);
  }
  const std::pair<Args, const char *> bad[] = {
      {{"--base"}, "--base needs a directory"},
      {{"--base", ""}, "--base needs a directory"},
      {{"--bsae", "x"}, "unknown argument: --bsae"},
      {{"/srv/mail"}, "unknown argument: /srv/mail"},
  };
  for (const auto &[args, text] : bad) {
    try {
      mv::ParseProgramOptions(args);
      // Reached only if the call returned. Any exception other than std::invalid_argument escapes
      // the catch and fails the test.
      ADD_FAILURE() << "accepted: " << text;
    } catch (const std::invalid_argument &e) {
      EXPECT_STREQ(e.what(), text);
    }
  }
}
} // namespace
