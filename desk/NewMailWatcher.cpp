#include "desk/NewMailWatcher.h"

#include "desk/ImapSession.h"
#include "desk/MailboxSession.h"
#include "net/IdIMAP4.h"

#include <algorithm>
#include <exception>

namespace mv {

NewMailWatcher::NewMailWatcher(ImapSettings settings, Announce announce, std::chrono::milliseconds retryAfter)
    : settings_(std::move(settings)), announce_(std::move(announce)), retryAfter_(retryAfter),
      thread_([this] { Run(); }) {}

NewMailWatcher::~NewMailWatcher() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

bool NewMailWatcher::Rest(std::chrono::milliseconds pause) {
  std::unique_lock<std::mutex> lock(mutex_);
  return !wake_.wait_for(lock, pause, [this] { return stop_.load(); });
}

void NewMailWatcher::Run() {
  bool first = true;
  std::chrono::milliseconds pause = retryAfter_;
  while (!stop_) {
    try {
      WatchOnce(first);
    } catch (const std::exception &) {
      // Unreachable, refused or cut: tried again after the pause.
    }
    if (watching_)
      pause = retryAfter_; // it worked for a while: this failure is news
    watching_ = false;
    if (stop_ || !Rest(pause))
      break;
    pause = std::min(pause * 2, std::max(kLongestRetry, retryAfter_));
  }
}

void NewMailWatcher::WatchOnce(bool &first) {
  TIdIMAP4 imap;
  ConfigureImapClient(imap, settings_);
  for (int *limit : {&imap.ReadTimeout, &imap.ConnectTimeout})
    *limit = *limit > 0 ? std::min(*limit, kMaxReplyWaitMs) : kMaxReplyWaitMs;
  imap.Connect();
  try {
    // Read-only: the watcher never changes the folder, nor its \Recent.
    imap.Examine(settings_.Folder);
    watching_ = true;
    // The first watch begins beside the window's first check. A later one
    // follows a time away (a dropped connection, a server down) in which
    // mail may have come unannounced.
    if (!first)
      announce_();
    first = false;
    const auto keepWaiting = [this] { return !stop_; };
    while (!stop_)
      if (imap.Idle(kNewMailWaitRenewalMs, keepWaiting))
        announce_();
    imap.Disconnect();
  } catch (...) {
    imap.DropConnection();
    throw;
  }
}

} // namespace mv
