/*
 * Collects written paths in a set, so a repeated path is kept once, and flushes each file system
 * that holds them once, telling file systems apart by the st_dev of each opened path.
 */
#include "platform/SyncBatch.h"

#include "platform/Errors.h"
#include "platform/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace mv {

void SyncBatch::Add(const std::string &path) {
  paths_.insert(path);
}

void SyncBatch::AddFile(const std::string &path) {
  const int fd = open(ToDiskPath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); // starts the writing, waits for nothing
    close(fd);
  }
  // The directory part with its slash: "in/a.pdf" adds "in/".
  Add(path.substr(0, path.find_last_of('/') + 1));
}

void SyncBatch::Flush() {
  std::set<dev_t> flushed;
  for (const std::string &path : paths_) {
    const int fd = open(ToDiskPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT)
        continue; // moved on since (a staged file filed elsewhere): its new place was added
      throw EInOutError("Cannot flush " + path + ": " + std::strerror(errno));
    }
    struct stat st {};
    int failure = fstat(fd, &st) == 0 ? 0 : errno;
    // Only the first path seen on a device syncs it; later paths with the same st_dev skip the
    // call.
    if (!failure && flushed.insert(st.st_dev).second)
      failure = SyncFileSystem ? SyncFileSystem(fd) : (syncfs(fd) == 0 ? 0 : errno);
    close(fd);
    if (failure) {
      // Forgotten so that the next Flush, which still has every path, syncs that device again.
      flushed.erase(st.st_dev);
      throw EInOutError("Cannot flush " + path + ": " + std::strerror(failure));
    }
  }
  paths_.clear();
}

} // namespace mv
