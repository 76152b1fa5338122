#pragma once
// The SHA-256 of filed files for the protocol's audit trail, computed on a
// worker thread while the cycle goes on with the network: hashing a document
// costs about as much as decoding it, and the machine has a second core. The
// thread only reads files; the rows are written by the cycle.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace mv {

class FileHasher {
public:
  FileHasher();
  ~FileHasher(); // waits for the file being hashed, drops the rest
  FileHasher(const FileHasher &) = delete;
  FileHasher &operator=(const FileHasher &) = delete;

  // Queues the file filed under protocol row `row` (Windows-1251 path).
  void Add(std::int64_t row, const std::string &path);
  // Waits until every queued file is hashed; the rows and their lower-case
  // hex digests, and the queue is empty again.
  std::vector<std::pair<std::int64_t, std::string>> Finish();

private:
  void Work();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<std::int64_t, std::string>> queue_;
  std::vector<std::pair<std::int64_t, std::string>> done_;
  int busy_ = 0;
  bool stopping_ = false;
  std::thread worker_;
};

} // namespace mv
