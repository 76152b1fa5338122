#pragma once
// Watches an IMAP folder for new mail from a thread and a connection of its
// own (IDLE), and says so as soon as the server announces some. The window
// then checks at once instead of waiting for its poll timer. The check's own
// session is never touched, so no command of the window can meet an IDLE
// in progress, and the window's event loop is never blocked by the wait.
//
// A server that cannot be reached or refuses is tried again later, quietly:
// the poll timer, which still runs, is what reports failures.
#include "config/ImapSettings.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace mv {

class NewMailWatcher {
public:
  // Called on the watcher's thread: when the server announces new mail, and
  // after each reconnection (mail may have come while the watcher was away).
  using Announce = std::function<void()>;

  // A failed connection is tried again after `retryAfter`, then after twice
  // as long each time up to kLongestRetry, so a refused password does not
  // knock at the server every minute for a whole day.
  static constexpr std::chrono::milliseconds kFirstRetry{60 * 1000};
  static constexpr std::chrono::milliseconds kLongestRetry{15 * 60 * 1000};
  // The watcher's own connects and replies are short; a server that does
  // not give them within this (or the settings' time limits, when shorter)
  // is left, so a stop never waits long.
  static constexpr int kMaxReplyWaitMs = 10000;

  NewMailWatcher(ImapSettings settings, Announce announce,
                 std::chrono::milliseconds retryAfter = kFirstRetry);
  ~NewMailWatcher(); // stops the watch and waits for its thread
  NewMailWatcher(const NewMailWatcher &) = delete;
  NewMailWatcher &operator=(const NewMailWatcher &) = delete;

  // The settings watched with: other settings need another watcher.
  const ImapSettings &Watched() const { return settings_; }
  // Logged in with the folder open (or idling in it).
  bool Watching() const { return watching_; }

private:
  void Run();
  void WatchOnce(bool &first);
  // Sleeps up to `pause`; false when the watcher was stopped meanwhile.
  bool Rest(std::chrono::milliseconds pause);

  const ImapSettings settings_;
  const Announce announce_;
  const std::chrono::milliseconds retryAfter_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> watching_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_; // last: started once everything above exists
};

} // namespace mv
