/*
 * Decides the base directory of the process. A directory named on the command line is used if it
 * exists. Otherwise the executable's directory is used when it is writable and not under /usr/,
 * and failing that the user's XDG data directory, which is then created with private modes. Every
 * path ends with a trailing '/' and is returned through hold.Hold.
 */
#include "config/ProgramHome.h"

#include "platform/Errors.h"
#include "platform/FileSystem.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mv {
namespace {
constexpr const char *kProgramFolder = "mailvornex/";

std::string WithSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/')
    dir += '/';
  return dir;
}

bool Absolute(const char *path) {
  return path && path[0] == '/';
}

// Every missing directory of the path, parents first, private to the user.
void MakePrivateDirectories(const std::string &diskDir) {
  // The search starts past the leading '/', so each prefix is a real directory:
  // "/home/u/.local/share/mailvornex/" makes /home, then /home/u, and so on down to the last.
  // EEXIST is skipped, and any other failure ends the loop.
  for (std::size_t slash = diskDir.find('/', 1); slash != std::string::npos;
       slash = diskDir.find('/', slash + 1))
    if (::mkdir(diskDir.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST)
      return; // not reported here: the first file written there fails with its own error
}

const char *HomeOfUser() {
  // A relative or missing HOME is passed over in favour of the password database entry.
  const char *home = std::getenv("HOME");
  if (Absolute(home))
    return home;
  const passwd *entry = ::getpwuid(::getuid());
  return entry ? entry->pw_dir : nullptr;
}
} // namespace

std::string UserDataDir(const char *xdgDataHome, const char *home) {
  if (Absolute(xdgDataHome))
    return WithSlash(xdgDataHome) + kProgramFolder;
  if (Absolute(home))
    return WithSlash(home) + ".local/share/" + kProgramFolder;
  return std::string();
}

std::string ChooseBaseDir(const std::string &programDir, bool programDirWritable,
                          const std::string &userDataDir) {
  // A prefix test: "/usr/local/bin/" counts as installed, "/opt/x/" does not.
  const bool installed = programDir.rfind("/usr/", 0) == 0;
  return programDirWritable && !installed ? programDir : userDataDir;
}

std::string ProgramBaseDir(DirectoryHold &hold, const std::string &given) {
  if (!given.empty()) {
    std::error_code ec;
    // Normalised so that, from /srv, "data/../mail" becomes "/srv/mail/".
    const std::string dir = WithSlash(std::filesystem::absolute(given, ec).lexically_normal().string());
    if (ec || !std::filesystem::is_directory(dir, ec))
      throw EInOutError("No such directory: " + FromDiskPath(given));
    return hold.Hold(dir);
  }
  const std::string programDir = ExecutableDiskDir();
  const std::string dataDir = UserDataDir(std::getenv("XDG_DATA_HOME"), HomeOfUser());
  const std::string chosen = ChooseBaseDir(programDir, ::access(programDir.c_str(), W_OK) == 0, dataDir);
  if (chosen.empty())
    throw EInOutError("Cannot find the user's home directory for the program's files");
  if (chosen != programDir)
    MakePrivateDirectories(chosen);
  return hold.Hold(chosen);
}
} // namespace mv
