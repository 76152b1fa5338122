#pragma once
// What a check cycle wrote, flushed to the disk in one batch before the
// server is told to delete the mail it came from: once the deletions are
// committed, the files, their directory entries, the kept copies and the
// protocol rows are the only place the documents live, and a power cut must
// not take them. One flush per file system, not one per file, keeps a cycle
// of many small files fast.
#include <functional>
#include <set>
#include <string>

namespace mv {

class SyncBatch {
public:
  // A file or directory written since the last flush (Windows-1251 path).
  void Add(const std::string &path);
  // A file just written: its data starts on its way to the disk now, while
  // the cycle goes on with the network, so that the flush before the QUIT
  // finds little left to do; its directory is added.
  void AddFile(const std::string &path);
  bool Empty() const { return paths_.empty(); }

  // Flushes every file system that holds an added path, then forgets them.
  // Raises EInOutError naming the path and the system's reason when one
  // cannot be flushed; the paths are kept for the next attempt.
  void Flush();

  // Flushes the file system that holds the directory or file open as fd;
  // 0 or the system's error number. Replaceable, so that a test can see when
  // the flush happens and make it fail.
  std::function<int(int fd)> SyncFileSystem;

private:
  std::set<std::string> paths_;
};

} // namespace mv
