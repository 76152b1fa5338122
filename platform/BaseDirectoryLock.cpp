#include "platform/BaseDirectoryLock.h"

#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace mv {

BaseDirectoryLock::BaseDirectoryLock(const std::string &baseDir) {
  // The lock belongs to the open file, so it ends with the process however
  // that ends (a kill included) and no stale lock is ever left behind.
  const int fd = open(ToDiskPath(baseDir + kFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0)
    return;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return;
  }
  fd_ = fd;
}

BaseDirectoryLock::~BaseDirectoryLock() {
  if (fd_ >= 0)
    close(fd_);
}

} // namespace mv
