#pragma once
// The translation between the program's Windows-1251 paths and the UTF-8
// names on disk, and the holds that make directories whose names Windows-1251
// cannot hold reachable through it.
#include <string>

namespace mv {
std::string ToDiskPath(const std::string &path1251);   // Windows-1251 -> UTF-8
std::string FromDiskPath(const std::string &pathUtf8); // UTF-8 -> Windows-1251

// Holds directories for as long as it lives. A directory whose name on disk
// has characters Windows-1251 cannot hold ('é', CJK) shows them as '?' in the
// text the program knows it by; while a hold on it lives, ToDiskPath turns
// every path that begins with that text into one under the exact directory
// (FromDiskPath the other way), so files under it are found where they are.
// A directory literally named with those '?' in the same place is then out of
// reach; a run holds only its own base directory this way.
//
// ToDiskPath is called from every corner of the program, so the translation
// consults the live holds itself instead of taking one as a parameter; what
// is explicit is who holds: the program's start and the check command's start
// each own one for the run (tests make their own), and a hold that goes
// takes its directories with it, so nothing outlives the run that needed it.
class DirectoryHold {
public:
  DirectoryHold() = default;
  ~DirectoryHold();
  DirectoryHold(const DirectoryHold &) = delete;
  DirectoryHold &operator=(const DirectoryHold &) = delete;

  // The Windows-1251 text by which the program holds diskDir (UTF-8, with a
  // trailing '/'); a name that converts both ways needs no hold.
  std::string Hold(const std::string &diskDir);
};
} // namespace mv
