#include "desk/FileHasher.h"

#include "platform/FileSystem.h"
#include "platform/Sha256.h"

namespace mv {

FileHasher::FileHasher() : worker_([this] { Work(); }) {}

FileHasher::~FileHasher() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  changed_.notify_all();
  worker_.join();
}

void FileHasher::Add(std::int64_t row, const std::string &path) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    queue_.emplace_back(row, ToDiskPath(path));
  }
  changed_.notify_all();
}

std::vector<std::pair<std::int64_t, std::string>> FileHasher::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return queue_.empty() && busy_ == 0; });
  std::vector<std::pair<std::int64_t, std::string>> done;
  done.swap(done_);
  return done;
}

void FileHasher::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_)
      return;
    auto [row, diskPath] = std::move(queue_.front());
    queue_.pop_front();
    ++busy_;
    lock.unlock();
    std::string digest = Sha256OfFile(diskPath);
    lock.lock();
    --busy_;
    done_.emplace_back(row, std::move(digest));
    changed_.notify_all();
  }
}

} // namespace mv
