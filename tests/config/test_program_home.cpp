/*
 * Tests how the program chooses the directory that holds its files. UserDataDir builds a per-user
 * data directory from an XDG value and a home value. ChooseBaseDir keeps the program's own
 * directory only when it is writable and not a system location, and otherwise falls back to that
 * data directory. ProgramBaseDir, through a DirectoryHold, gives the executable's directory by
 * default, or a command-line directory that must exist and is made absolute against the current
 * directory.
 */
#include "config/ProgramHome.h"
#include "platform/FileSystem.h"

#include "tests/support/ExpectError.h"
#include "tests/support/ScratchDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
// An empty or relative XDG value counts as unset and falls back to home plus .local/share. A
// trailing slash on either input makes no difference. With no usable XDG value and a missing or
// non-absolute home, the result is an empty string.
TEST(ProgramHome, TheUserDataDirectoryFollowsTheXdgRule) {
  struct Case {
    const char *xdg, *home, *expected;
  } const cases[] = {
      {nullptr, "/home/ivan", "/home/ivan/.local/share/mailvornex/"},
      {"", "/home/ivan/", "/home/ivan/.local/share/mailvornex/"},
      {"/data/ivan", "/home/ivan", "/data/ivan/mailvornex/"},
      {"/data/ivan/", nullptr, "/data/ivan/mailvornex/"},
      {"relative/share", "/home/ivan", "/home/ivan/.local/share/mailvornex/"},
      {nullptr, nullptr, ""},
      {nullptr, "not/absolute", ""},
  };
  // The message prints "(unset)" for a null input, so a failing row can be told apart from one
  // given an empty string.
  for (const Case &c : cases)
    EXPECT_EQ(mv::UserDataDir(c.xdg, c.home), c.expected)
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

TEST(ProgramHome, ACopyInAWritableDirectoryKeepsItsFilesBesideItself) {
  const std::string data = "/home/ivan/.local/share/mailvornex/";
  struct Case {
    const char *programDir;
    bool writable;
    const char *expected;
  } const cases[] = {
      {"/home/ivan/mailvornex/", true, "/home/ivan/mailvornex/"},
      {"/opt/mailvornex/", true, "/opt/mailvornex/"},
      {"/opt/mailvornex/", false, data.c_str()},
      {"/usr/bin/", false, data.c_str()},
      {"/usr/bin/", true, data.c_str()}, // root may write there; the package manager owns it
      {"/usr/local/bin/", true, data.c_str()},
      {"/usrdata/mailvornex/", true, "/usrdata/mailvornex/"},
  };
  // The "/usrdata/" row is kept, so a "/usr" location is matched as a whole path component, not as
  // a bare prefix.
  for (const Case &c : cases)
    EXPECT_EQ(mv::ChooseBaseDir(c.programDir, c.writable, data), c.expected) << c.programDir << c.writable;
}

TEST(ProgramHome, TheBuiltProgramKeepsItsFilesBesideItselfAsBefore) {
  mv::DirectoryHold hold;
  EXPECT_EQ(mv::ProgramBaseDir(hold), hold.Hold(mv::ExecutableDiskDir()));
}

TEST(ProgramHome, ADirectoryGivenOnTheCommandLineMustExistAndIsMadeAbsolute) {
  mvtest::ScratchDir scratch;
  std::filesystem::create_directory(scratch.Utf8Path() + "base");
  // The working directory is switched so that relative names resolve inside the scratch directory,
  // and it is restored at the end.
  const std::string previous = std::filesystem::current_path();
  std::filesystem::current_path(scratch.Utf8Path());
  mv::DirectoryHold hold;
  // The path given on the command line is UTF-8, but the result is the Windows-1251 form with one
  // trailing slash, whether or not "./" or a slash was given.
  EXPECT_EQ(mv::ProgramBaseDir(hold, "base"), scratch.Win1251Path() + "base/");
  EXPECT_EQ(mv::ProgramBaseDir(hold, "./base/"), scratch.Win1251Path() + "base/");
  mvtest::ExpectError<EInOutError>([&] { mv::ProgramBaseDir(hold, "missing"); },
                                   "No such directory: missing");
  std::filesystem::current_path(previous);
}
} // namespace
