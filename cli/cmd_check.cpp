// check: the courier without windows. One check cycle (or one at every poll
// interval with --loop) over the mailbox of Mail.ini, filing attachments by
// the rules of FilePath.ini, in the program directory given with --base.
#include "cli/Command.h"
#include "cli/Options.h"
#include "config/Config.h"
#include "config/RoutingRules.h"
#include "config/WorkingDirs.h"
#include "desk/Courier.h"
#include "desk/ErrorTexts.h"
#include "desk/Texts.h"
#include "platform/BaseDirectoryLock.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "records/mData.h"

#include <chrono>
#include <csignal>
#include <iostream>
#include <thread>

namespace {

enum ExitStatus { kDone = 0, kCycleFailed = 1, kUsage = 2, kMessagesFailed = 3, kDirectoryInUse = 4 };

constexpr const char *kCheckUsage = "check --base DIR [--loop] [--only-new]";

volatile std::sig_atomic_t stopSignal = 0;
extern "C" void OnStopSignal(int) {
  stopSignal = 1;
}

std::string Utf8(const std::string &text1251) {
  return mv::Win1251ToUtf8(text1251);
}

// A problem is one line of standard error, whatever breaks its text holds
// ("Socket Error # 10054" and its explanation, a server's reply lines).
std::string OneLine(std::string text1251) {
  for (char &c : text1251)
    if (c == '\n' || c == '\r')
      c = ' ';
  return Utf8(text1251);
}

// Status texts and filed files go to standard output, problems to standard
// error, each as one line of UTF-8.
class ConsoleObserver : public mv::CourierObserver {
public:
  // Status lines come by the thousand when a large mailbox is listed: they
  // reach the terminal or log at most every 100 ms, the filed files at once.
  void ShowStatus(const std::string &text) override {
    status_ = text;
    std::cout << Utf8(text) << "\n";
    const auto now = std::chrono::steady_clock::now();
    if (now - flushed_ >= std::chrono::milliseconds(100)) {
      std::cout.flush();
      flushed_ = now;
    }
  }
  std::string StatusText() const override { return status_; }
  void FileRouted(const std::string &target) override { std::cout << Utf8(target) << "\n" << std::flush; }
  bool StopRequested() const override { return stopSignal != 0; }
  bool FileOnlyNewMail(int /*messageCount*/) override { return OnlyNew; }

  bool OnlyNew = false; // --only-new

private:
  std::string status_;
  std::chrono::steady_clock::time_point flushed_;
};

void PrintProblems(const mv::Courier &courier) {
  for (const auto *list : {&courier.Failures, &courier.ArchiveProblems})
    for (const mv::MessageProblem &p : *list)
      std::cerr << "message " << p.Number << " \"" << OneLine(p.Subject) << "\": " << OneLine(p.Text) << "\n";
}

// A failure of the POP3 session as the window's error box words it.
std::string ServerError(const std::exception &e, const mv::Courier &courier) {
  return mv::ErrorDisplayText(
      mv::ServerErrorText(e, {MailboxHost(courier.Settings), MailboxPort(courier.Settings)}));
}

// One cycle; false when the cycle itself failed (its error is printed).
bool RunCycle(mv::Courier &courier) {
  try {
    courier.CheckMailExecute();
  } catch (const std::exception &e) {
    std::cerr << OneLine(ServerError(e, courier)) << "\n";
    return false;
  }
  PrintProblems(courier);
  std::cout << std::flush; // a loop now waits: what the cycle said is to be seen
  return true;
}

// Ends the session with QUIT, which commits the marks of the last cycle once
// what it wrote is on disk. False when that could not be confirmed: the
// marked messages may still be on the server (the next check finds their
// files filed and marks them again).
bool EndSession(mv::Courier &courier) {
  if (!courier.IsConnected())
    return true;
  try {
    if (courier.QuitExecute())
      return true;
    std::cerr << Utf8(mv::Cp1251("Сервер не подтвердил завершение сеанса (QUIT): помеченные сообщения "
                                 "могут остаться на сервере до следующей проверки"))
              << "\n";
  } catch (const std::exception &e) {
    std::cerr << OneLine(ServerError(e, courier)) << "\n";
  }
  return false;
}

int RunCheck(const std::vector<std::string> &args) {
  // The base directory is reached through this hold for the whole command,
  // also when its name on disk has characters Windows-1251 cannot hold.
  mv::DirectoryHold hold;
  std::string base;
  bool loop = false;
  bool onlyNew = false;
  try {
    const CliOptions given(args, {"--base"}, {"--loop", "--only-new"});
    if (!given.Has("--base"))
      throw std::runtime_error("--base is required");
    base = given.Value("--base");
    loop = given.Has("--loop");
    onlyNew = given.Has("--only-new");
  } catch (const std::exception &e) {
    std::cerr << e.what() << "\nusage: " << kCheckUsage << "\n";
    return kUsage;
  }
  if (base.empty() || base.back() != '/')
    base += '/';
  base = hold.Hold(base);
  if (!mv::DirectoryExists(base)) {
    std::cerr << "no such directory: " << mv::ToDiskPath(base) << "\n";
    return kCycleFailed;
  }

  const mv::BaseDirectoryLock lock(base);
  if (!lock.Held()) {
    std::cerr << Utf8(mv::DirectoryInUseText(base)) << "\n";
    return kDirectoryInUse;
  }
  const mv::WorkingDirs dirs = mv::WorkingDirs::Under(base);
  dirs.Create();
  TdmMail data(base);
  if (!data.StartupError().empty()) {
    std::cerr << Utf8(data.StartupError()) << "\n";
    return kCycleFailed;
  }
  ConsoleObserver observer;
  observer.OnlyNew = onlyNew;
  mv::Courier courier(dirs, data.Protocol, observer);
  int pollSeconds = 0;
  try {
    for (const std::string &problem : ::LoadSettings(base, courier.Settings))
      std::cerr << Utf8(problem) << "\n";
    courier.DeleteRouted = mv::ReadDeleteRouted(base);
    courier.LeaveDays = mv::ReadLeaveDays(base);
    if (loop)
      pollSeconds = mv::ReadPollIntervalForStart(base);
  } catch (const std::exception &e) {
    std::cerr << OneLine(mv::ErrorDisplayText(e.what())) << "\n";
    return kCycleFailed;
  }
  const std::string &user = MailboxUser(courier.Settings);
  if (user.empty() || user == mv::kPlaceholderUser) {
    std::cerr
        << "the mail settings were never made: set the mail server, user and password in "
        << mv::ToDiskPath(mv::MailIniPath(base))
        << " (section [Pop3], or [Imap] with Protocol=imap in [Check]) or in the program's settings dialog\n";
    return kCycleFailed;
  }

  if (!loop) {
    const bool ran = RunCycle(courier);
    const bool committed = EndSession(courier);
    if (!ran)
      return kCycleFailed;
    return courier.FailedCount > 0 || !committed ? kMessagesFailed : kDone;
  }

  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  while (!stopSignal) {
    RunCycle(courier);
    // The session stays open until the next cycle, whose QUIT commits the
    // marks, as in the window. A server that can announce new mail (IMAP
    // IDLE) starts the next cycle at once; the interval still bounds the
    // wait, and a stop signal ends it within a fraction of a second.
    const auto next = std::chrono::steady_clock::now() + std::chrono::seconds(pollSeconds);
    while (!stopSignal && std::chrono::steady_clock::now() < next) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
      if (courier.CanWaitForNewMail()) {
        const int wait = static_cast<int>(std::min<std::int64_t>(left.count(), mv::kNewMailWaitRenewalMs));
        if (courier.WaitForNewMail(wait, [] { return stopSignal == 0; }))
          break;
      } else {
        std::this_thread::sleep_for(
            std::min<std::chrono::milliseconds>(left, std::chrono::milliseconds(100)));
      }
    }
  }
  EndSession(courier);
  return kDone;
}

CliCommand command{
    "check", kCheckUsage,
    "Run the courier without windows: fetch, file and record the mail of DIR's Mail.ini "
    "(exit 0 done, 3 some messages failed, 1 the cycle failed, 2 usage, 4 DIR served by another copy); "
    "--only-new: at the first check of a mailbox, take the mail already there as read",
    &RunCheck};

} // namespace
