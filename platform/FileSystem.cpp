#include "platform/FileSystem.h"

#include "platform/CodePage.h"
#include "platform/Errors.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

namespace {
// Wildcard match of text against mask; same(a, b) compares one text byte with
// one mask byte. Each run between stars is taken at its leftmost fit, which
// gives the same answer as backtracking.
template <typename Same> bool WildcardMatch(std::string_view text, std::string_view mask, Same same) {
  auto fits = [&](std::string_view part, std::size_t at) {
    for (std::size_t k = 0; k < part.size(); ++k)
      if (part[k] != '?' && !same(text[at + k], part[k]))
        return false;
    return true;
  };
  const std::size_t firstStar = mask.find('*');
  if (firstStar == std::string_view::npos)
    return !text.empty() && text.size() == mask.size() && fits(mask, 0);

  const std::string_view head = mask.substr(0, firstStar);
  if (head.size() > text.size() || !fits(head, 0))
    return false;
  std::size_t pos = head.size();

  const std::size_t lastStar = mask.rfind('*');
  std::size_t partBegin = firstStar + 1;
  while (partBegin <= lastStar) {
    const std::size_t partEnd = mask.find('*', partBegin);
    const std::string_view part = mask.substr(partBegin, partEnd - partBegin);
    partBegin = partEnd + 1;
    if (part.empty())
      continue;
    bool found = false;
    for (; pos + part.size() <= text.size(); ++pos)
      if (fits(part, pos)) {
        found = true;
        break;
      }
    if (!found)
      return false;
    pos += part.size();
  }

  const std::string_view tail = mask.substr(lastStar + 1);
  return tail.size() <= text.size() - pos && fits(tail, text.size() - tail.size());
}

bool SameByte(char a, char b) {
  return a == b;
}
bool SameLetter(char a, char b) {
  return mv::UpperChar1251(static_cast<unsigned char>(a)) == mv::UpperChar1251(static_cast<unsigned char>(b));
}

// The directory search's name test: letter case ignored, and a mask ending in
// ".*" also finds names without any extension ("*.*" finds every entry).
bool SearchMatches(const std::string &name, const std::string &mask) {
  if (WildcardMatch(name, mask, SameLetter))
    return true;
  return mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0 &&
         name.find('.') == std::string::npos &&
         WildcardMatch(name, std::string_view(mask).substr(0, mask.size() - 2), SameLetter);
}

bool StatPath(const std::string &path, struct stat &st) {
  return stat(mv::ToDiskPath(path).c_str(), &st) == 0;
}

// Copies by read and write from the current offsets up to the end of `in`.
bool CopyByReadWrite(int in, int out) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n == 0)
      return true;
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(out, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR)
        continue;
      if (w <= 0)
        return false;
      done += w;
    }
  }
}

// The kernel copies the size the source had when opened without passing the
// bytes through this process; the read loop then takes whatever the kernel
// would not copy (a file system it cannot copy across, a file that reports
// no size, one that grew) and confirms the end of the file.
bool CopyContents(int in, int out, off_t knownSize) {
  off_t copied = 0;
  while (copied < knownSize) {
    const ssize_t n =
        copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(knownSize - copied), 0);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    copied += n;
  }
  return CopyByReadWrite(in, out);
}
} // namespace

bool MatchMask(const std::string &text, const std::string &mask) {
  return WildcardMatch(text, mask, SameByte);
}

bool SearchMaskMatches(const std::string &name, const std::string &mask) {
  return SearchMatches(name, mask);
}

void ListFiles(const std::string &dir, const std::string &mask, std::vector<std::string> &out) {
  const std::string base = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  DIR *handle = opendir(mv::ToDiskPath(base.empty() ? "./" : base).c_str());
  if (!handle)
    return;
  std::vector<std::string> names;
  while (const dirent *entry = readdir(handle)) {
    const std::string name = mv::FromDiskPath(entry->d_name);
    if (name != "." && name != ".." && SearchMatches(name, mask))
      names.push_back(name);
  }
  closedir(handle);
  // A stable order regardless of the file system: by name, letter case ignored.
  std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
    const int byText = mv::CompareText1251(a, b);
    return byText != 0 ? byText < 0 : a < b;
  });
  for (const std::string &name : names) {
    const std::string path = base + name;
    struct stat st {};
    if (lstat(mv::ToDiskPath(path).c_str(), &st) != 0)
      continue;
    if (S_ISDIR(st.st_mode))
      ListFiles(path, mask, out);
    else if (!S_ISLNK(st.st_mode) || !mv::DirectoryExists(path)) // a linked directory could loop
      out.push_back(path);
  }
}

namespace mv {
bool FileExists(const std::string &path) {
  struct stat st {};
  return StatPath(path, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string &path) {
  struct stat st {};
  return StatPath(path, st) && S_ISDIR(st.st_mode);
}

int MakeDirectories(const std::string &path) {
  if (path.empty())
    return ENOENT;
  std::string disk = ToDiskPath(path);
  while (disk.size() > 1 && disk.back() == '/')
    disk.pop_back();
  int failure = 0;
  for (std::size_t slash = disk.find('/', 1);; slash = disk.find('/', slash + 1)) {
    const std::string prefix = disk.substr(0, slash);
    // An existing one is fine; the final test decides, and the last refusal
    // says why it failed.
    if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
      failure = errno;
    if (slash == std::string::npos)
      break;
  }
  struct stat st {};
  if (stat(disk.c_str(), &st) == 0)
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  return failure ? failure : errno;
}

bool ForceDirectories(const std::string &path) {
  return MakeDirectories(path) == 0;
}

namespace {
// Copies a file onto another file system without ever leaving a partial file
// under the target's name: the bytes go to a hidden name beside the target,
// which takes the target's name (never replacing one) only when complete.
int CopyAcross(const std::string &source, const std::string &target) {
  const std::size_t slash = target.rfind('/');
  const std::string part =
      target.substr(0, slash + 1) + ".mv-part-" + std::to_string(getpid()) + "-" + target.substr(slash + 1);
  const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0)
    return errno;
  struct stat st {};
  if (fstat(in, &st) != 0) {
    const int failure = errno;
    close(in);
    return failure;
  }
  const int out = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    const int failure = errno;
    close(in);
    return failure;
  }
  errno = 0;
  bool ok = CopyContents(in, out, S_ISREG(st.st_mode) ? st.st_size : 0);
  int failure = ok ? 0 : (errno ? errno : EIO);
  const timespec times[2] = {st.st_atim, st.st_mtim};
  futimens(out, times);
  fchmod(out, st.st_mode & 07777);
  if (close(out) != 0 && !failure)
    failure = errno; // a delayed write error (a full network share) shows here
  close(in);
  if (!failure && renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    failure = errno;
    if (failure == EINVAL || failure == ENOSYS)
      failure = link(part.c_str(), target.c_str()) == 0 ? 0 : errno;
  }
  unlink(part.c_str()); // gone already after the rename; after a link, the second name
  return failure;
}
} // namespace

int MoveFileNoReplace(const std::string &from, const std::string &to) {
  const std::string source = ToDiskPath(from), target = ToDiskPath(to);
  // Like the Windows move: never replace an existing target.
  struct stat st {};
  if (lstat(target.c_str(), &st) == 0)
    return EEXIST;
  if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno == EINVAL || errno == ENOSYS) { // a file system without the no-replace flag
    if (rename(source.c_str(), target.c_str()) == 0)
      return 0;
  }
  if (errno != EXDEV)
    return errno;
  if (const int failure = CopyAcross(source, target))
    return failure;
  if (unlink(source.c_str()) != 0) {
    const int failure = errno;
    unlink(target.c_str());
    return failure;
  }
  return 0;
}

bool RenameFile(const std::string &from, const std::string &to) {
  return MoveFileNoReplace(from, to) == 0;
}

bool SameContents(const std::string &a, const std::string &b) {
  const int first = open(ToDiskPath(a).c_str(), O_RDONLY | O_CLOEXEC);
  if (first < 0)
    return false;
  const int second = open(ToDiskPath(b).c_str(), O_RDONLY | O_CLOEXEC);
  if (second < 0) {
    close(first);
    return false;
  }
  struct stat sa {
  }, sb{};
  bool same = fstat(first, &sa) == 0 && fstat(second, &sb) == 0 && S_ISREG(sa.st_mode) &&
              S_ISREG(sb.st_mode) && sa.st_size == sb.st_size;
  if (same && !(sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino)) {
    static constexpr std::size_t kBlock = 65536;
    std::vector<char> left(kBlock), right(kBlock);
    for (;;) {
      const ssize_t n = read(first, left.data(), kBlock);
      if (n <= 0) {
        same = n == 0 && read(second, right.data(), 1) == 0;
        break;
      }
      ssize_t got = 0;
      while (got < n) {
        const ssize_t m = read(second, right.data() + got, static_cast<std::size_t>(n - got));
        if (m <= 0)
          break;
        got += m;
      }
      if (got != n || std::memcmp(left.data(), right.data(), static_cast<std::size_t>(n)) != 0) {
        same = false;
        break;
      }
    }
  }
  close(first);
  close(second);
  return same;
}

std::string FileNamePart(const std::string &path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void DeleteFilesBelow(const std::string &dir) {
  std::vector<std::string> files;
  ListFiles(dir, "*.*", files);
  for (const std::string &file : files)
    DeleteFileAt(file);
}

namespace {
void RemoveEntriesBelow(const std::string &disk) {
  DIR *handle = opendir(disk.c_str());
  if (!handle)
    return;
  std::vector<std::string> names;
  while (const dirent *entry = readdir(handle))
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.emplace_back(entry->d_name);
  closedir(handle);
  for (const std::string &name : names) {
    const std::string path = disk + "/" + name;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
      continue;
    if (S_ISDIR(st.st_mode)) {
      RemoveEntriesBelow(path);
      rmdir(path.c_str());
    } else {
      unlink(path.c_str());
    }
  }
}
} // namespace

void EmptyDirectory(const std::string &dir) {
  std::string disk = ToDiskPath(dir);
  while (disk.size() > 1 && disk.back() == '/')
    disk.pop_back();
  RemoveEntriesBelow(disk);
}

bool RemoveExecuteBits(const std::string &path) {
  const std::string disk = ToDiskPath(path);
  struct stat st {};
  if (lstat(disk.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return false;
  const mode_t mode = st.st_mode & 07777 & ~(S_IXUSR | S_IXGRP | S_IXOTH | S_ISUID | S_ISGID);
  return mode == (st.st_mode & 07777) || chmod(disk.c_str(), mode) == 0;
}

bool CopyFileTo(const std::string &from, const std::string &to, bool failIfExists) {
  const std::string source = ToDiskPath(from), target = ToDiskPath(to);
  const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0)
    return false;
  struct stat st {};
  if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(in);
    return false;
  }
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
  const int out = open(target.c_str(), flags, 0666);
  if (out < 0) {
    close(in);
    return false;
  }
  bool ok = CopyContents(in, out, S_ISREG(st.st_mode) ? st.st_size : 0);
  // The copy keeps the time the source was last written, as the Windows copy does.
  const timespec times[2] = {st.st_atim, st.st_mtim};
  futimens(out, times);
  ok = close(out) == 0 && ok;
  close(in);
  if (!ok)
    unlink(target.c_str());
  return ok;
}

namespace {
mode_t CurrentUmask() {
  // Read, not set and restored, so that no other thread ever creates a file
  // under a changed mask.
  static const mode_t mask = [] {
    mode_t value = 022;
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
      char line[256];
      unsigned parsed = 0;
      while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "Umask: %o", &parsed) == 1) {
          value = static_cast<mode_t>(parsed);
          break;
        }
      std::fclose(status);
    }
    return value;
  }();
  return mask;
}
} // namespace

bool SetNewFileMode(const std::string &path) {
  return chmod(ToDiskPath(path).c_str(), 0666 & ~CurrentUmask()) == 0;
}

bool LinkFileAs(const std::string &from, const std::string &to) {
  // The first name keeps the file: where other users may reach it and a new
  // file's mode would let them read it, the file is not shared this way.
  const std::string source = ToDiskPath(from);
  const size_t slash = source.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : source.substr(0, slash);
  struct stat info {};
  if (((0666 & ~CurrentUmask()) & 044) != 0 &&
      (stat(directory.c_str(), &info) != 0 || (info.st_mode & 011) != 0))
    return false;
  const std::string target = ToDiskPath(to);
  if (link(source.c_str(), target.c_str()) != 0)
    return false;
  if (!SetNewFileMode(to)) {
    unlink(target.c_str());
    return false;
  }
  return true;
}

bool DeleteFileAt(const std::string &path) {
  return unlink(ToDiskPath(path).c_str()) == 0;
}

std::int64_t FileSize(const std::string &path) {
  struct stat st {};
  if (!StatPath(path, st) || S_ISDIR(st.st_mode))
    return -1;
  return static_cast<std::int64_t>(st.st_size);
}

namespace {
const std::string &SystemTempDir() {
  static const std::string dir = [] {
    const char *env = std::getenv("TMPDIR");
    std::string d = env && *env ? env : "/tmp";
    if (d.back() != '/')
      d += '/';
    return d;
  }();
  return dir;
}
// Temporary names carry the process number, so that files a killed run left
// behind can be told from those of a running one.
const char kTempPrefix[] = "mv-";
} // namespace

std::string NewTempFile(const std::string &prefix, const std::string &suffix) {
  std::string name =
      SystemTempDir() + kTempPrefix + std::to_string(getpid()) + "-" + ToDiskPath(prefix) + "XXXXXX" + suffix;
  const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
  if (fd < 0)
    throw EInOutError("Cannot create a temporary file in " + FromDiskPath(SystemTempDir()));
  close(fd);
  return FromDiskPath(name);
}

int RemoveStaleTempFiles() {
  DIR *handle = opendir(SystemTempDir().c_str());
  if (!handle)
    return 0;
  int removed = 0;
  const std::size_t prefixSize = sizeof kTempPrefix - 1;
  while (const dirent *entry = readdir(handle)) {
    const std::string_view name(entry->d_name);
    if (!name.starts_with(kTempPrefix))
      continue;
    const std::size_t dash = name.find('-', prefixSize);
    if (dash == std::string_view::npos || dash == prefixSize)
      continue;
    long pid = 0;
    bool digits = true;
    for (std::size_t i = prefixSize; i < dash && digits; ++i) {
      digits = name[i] >= '0' && name[i] <= '9' && pid < 100000000;
      pid = pid * 10 + (name[i] - '0');
    }
    // Only a process that no longer exists leaves its files to others.
    if (!digits || pid <= 0 || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
      continue;
    if (unlinkat(dirfd(handle), entry->d_name, 0) == 0)
      ++removed;
  }
  closedir(handle);
  return removed;
}

std::string ExecutableDiskDir() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0)
    throw EInOutError("Cannot find the program directory");
  const std::string path(buffer, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

std::int64_t FreeDiskSpace(const std::string &path) {
  struct statvfs vfs {};
  if (statvfs(ToDiskPath(path).c_str(), &vfs) != 0)
    return -1;
  return static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
}
} // namespace mv
