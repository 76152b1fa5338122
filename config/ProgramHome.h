#pragma once
// Where the program keeps its settings, protocol and working directories.
// A copy of the program in a directory its user may write to is a complete
// installation and keeps them beside itself. An installed program lives under
// /usr, which belongs to the package manager (root could write there, but an
// update would then mix a user's mail with the package's files), so it keeps
// them in the user's own data directory, one per user.
#include <string>

namespace mv {
class DirectoryHold;

// The user's data directory for the program (UTF-8, trailing '/'):
// $XDG_DATA_HOME/mailvornex/, or home + "/.local/share/mailvornex/" when
// XDG_DATA_HOME is unset, empty or relative (a relative one is to be ignored).
// Empty when neither gives an absolute directory.
std::string UserDataDir(const char *xdgDataHome, const char *home);

// programDir (the executable's directory) when it may hold the program's
// files, otherwise userDataDir. Both UTF-8 with a trailing '/'.
std::string ChooseBaseDir(const std::string &programDir, bool programDirWritable,
                          const std::string &userDataDir);

// The base directory of this process, held by `hold`. With
// `given` (a directory named on the command line, UTF-8, relative to the
// current directory or absolute) that directory, which must exist; otherwise
// the choice above, and the user's data directory is created (mode 0700, like
// its missing parents: Mail.ini holds passwords) when it is the choice.
// Fails with EInOutError when there is no such directory or no home.
std::string ProgramBaseDir(DirectoryHold &hold, const std::string &given = std::string());
} // namespace mv
