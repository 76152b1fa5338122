#include "platform/DiskPath.h"

#include "platform/CodePage.h"

#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace {
// A directory whose name on disk Windows-1251 cannot hold: the text the
// program holds it by, its exact bytes on disk, and the hold it belongs to.
struct HeldDirectory {
  std::string text1251;
  std::string disk;
  const mv::DirectoryHold *owner;
};

// The directories of the live holds; worker threads translate paths too, so
// every access takes the lock.
class HeldDirectories {
public:
  void Add(HeldDirectory dir) {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const HeldDirectory &held : dirs_)
      if (held.disk == dir.disk && held.owner == dir.owner)
        return;
    dirs_.push_back(std::move(dir));
  }
  void Release(const mv::DirectoryHold *owner) {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(dirs_, [owner](const HeldDirectory &held) { return held.owner == owner; });
  }
  // The held directory that begins path, taking text1251 or disk as its
  // prefix; the longest when several do.
  std::optional<HeldDirectory> Find(std::string_view path, std::string HeldDirectory::*prefix) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    const HeldDirectory *best = nullptr;
    for (const HeldDirectory &held : dirs_)
      if (path.starts_with(held.*prefix) && (!best || (held.*prefix).size() > (best->*prefix).size()))
        best = &held;
    return best ? std::optional<HeldDirectory>(*best) : std::nullopt;
  }

private:
  mutable std::mutex mutex_;
  std::vector<HeldDirectory> dirs_;
};

HeldDirectories &Held() {
  static HeldDirectories held;
  return held;
}
} // namespace

namespace mv {
std::string ToDiskPath(const std::string &path1251) {
  if (const auto held = Held().Find(path1251, &HeldDirectory::text1251))
    return held->disk + Win1251ToUtf8(std::string_view(path1251).substr(held->text1251.size()));
  return Win1251ToUtf8(path1251);
}

std::string FromDiskPath(const std::string &pathUtf8) {
  if (const auto held = Held().Find(pathUtf8, &HeldDirectory::disk))
    return held->text1251 + Utf8ToWin1251(std::string_view(pathUtf8).substr(held->disk.size()));
  return Utf8ToWin1251(pathUtf8);
}

DirectoryHold::~DirectoryHold() {
  Held().Release(this);
}

std::string DirectoryHold::Hold(const std::string &diskDir) {
  std::string text1251 = Utf8ToWin1251(diskDir);
  if (Win1251ToUtf8(text1251) != diskDir)
    Held().Add({text1251, diskDir, this});
  return text1251;
}
} // namespace mv
