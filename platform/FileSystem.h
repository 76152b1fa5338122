#pragma once
// File-system helpers. Every path here is Windows-1251 text with '/' as the
// separator; the conversion to the UTF-8 names on disk happens inside.
// Failures raise EInOutError unless the function says it returns false.
#include "platform/DiskPath.h"

#include <cstdint>
#include <string>
#include <vector>

// Whole-text wildcard match with '?' (one character) and '*' (any run);
// letter case is significant.
bool MatchMask(const std::string &text, const std::string &mask);

// The directory search's name test: letter case ignored (Cyrillic included),
// and a mask ending in ".*" also finds names without an extension.
bool SearchMaskMatches(const std::string &name, const std::string &mask);

// Recursive listing of Dir (with a trailing '/') for file names matching Mask;
// the search ignores letter case (Cyrillic included). Appends full paths.
void ListFiles(const std::string &dir, const std::string &mask, std::vector<std::string> &out);

namespace mv {
bool FileExists(const std::string &path);
bool DirectoryExists(const std::string &path);
// Creates the directory and its missing parents; true when it exists afterwards.
bool ForceDirectories(const std::string &path);
// The same, with 0 when the directory exists afterwards, else the system's
// error number (the last refusal met on the way).
int MakeDirectories(const std::string &path);
// Moves a file, never replacing an existing target; across file systems the
// bytes are copied under a hidden name beside the target first, so a target
// name never holds part of a file. 0, or the system's error number (EEXIST
// when the target exists).
int MoveFileNoReplace(const std::string &from, const std::string &to);
bool RenameFile(const std::string &from, const std::string &to);
// True when both are regular files with the same bytes.
bool SameContents(const std::string &a, const std::string &b);
// Copies; with failIfExists an existing target makes it return false.
bool CopyFileTo(const std::string &from, const std::string &to, bool failIfExists);
// Gives the file a second name on the same file system and the permissions
// a new file gets (0666 less the umask), which the first name shares; false
// when `to` exists, the names lie on different file systems, other users
// could then read the file under its first name (its directory admits them
// and the umask lets them read new files), or the link fails otherwise.
// Read-only files get a copy's bytes this way at no cost.
bool LinkFileAs(const std::string &from, const std::string &to);
// Gives a file the permissions a new file gets (0666 less the umask).
bool SetNewFileMode(const std::string &path);
bool DeleteFileAt(const std::string &path);
// The last component of a path (the whole text when it has no '/').
std::string FileNamePart(const std::string &path);
// Deletes every file below dir (subdirectories are searched, and stay).
void DeleteFilesBelow(const std::string &dir);
// Deletes everything below dir, subdirectories included; dir stays.
void EmptyDirectory(const std::string &dir);
// Clears the execute bits of a file written from received mail, so that no
// attachment becomes a program by being filed; false when that failed.
bool RemoveExecuteBits(const std::string &path);
std::int64_t FileSize(const std::string &path); // -1 when missing
// A new, empty, uniquely named file in the system temporary directory
// ($TMPDIR or /tmp), "mv-<process number>-<prefix>XXXXXX<suffix>"; returns
// its path.
std::string NewTempFile(const std::string &prefix = "", const std::string &suffix = "");
// Removes the temporary files of processes that no longer exist (a killed
// run's); returns how many.
int RemoveStaleTempFiles();
// The directory of the running executable as named on disk (UTF-8), with a
// trailing '/'; a DirectoryHold gives the text to use it by.
std::string ExecutableDiskDir();
// Free space of the file system holding path, in bytes (-1 when unknown).
std::int64_t FreeDiskSpace(const std::string &path);
} // namespace mv
