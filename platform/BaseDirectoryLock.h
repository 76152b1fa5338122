#pragma once
// One courier per program directory: the window and the headless check each
// hold an exclusive lock on a file in it for their whole run. Two couriers on
// one directory would stage, unpack and file through the same Temp/ and Arh/
// and route each other's files.
#include <string>

namespace mv {

class BaseDirectoryLock {
public:
  // The lock file's name inside the program directory.
  static constexpr const char *kFileName = ".mailvornex.lock";

  // Tries to take the lock on baseDir (Windows-1251, trailing '/'); never waits.
  explicit BaseDirectoryLock(const std::string &baseDir);
  ~BaseDirectoryLock();
  BaseDirectoryLock(const BaseDirectoryLock &) = delete;
  BaseDirectoryLock &operator=(const BaseDirectoryLock &) = delete;

  // False when another process holds it (or the file could not be opened).
  bool Held() const { return fd_ >= 0; }

private:
  int fd_ = -1;
};

} // namespace mv
