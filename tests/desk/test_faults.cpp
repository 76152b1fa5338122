// The courier under the faults of an ordinary office week: a full or
// read-only target, a protocol another program holds, two checks at once,
// kills at random moments, connections that break or fall silent, and
// servers that answer without measure. After each, the promises of
// FaultBench.h hold, and a later clean check files everything once.
#include "FaultBench.h"
#include "FaultyLink.h"
#include "ScriptedPeer.h"

#include <gtest/gtest.h>
#include <random>
#include <signal.h> // NOLINT(modernize-deprecated-headers): kill() is POSIX, declared here
#include <sys/mount.h>
#include <sys/wait.h>

namespace {
using namespace desktest;

class CourierFaults : public ::testing::Test {
protected:
  void SetUp() override {
    if (!DovecotServer::Available())
      GTEST_SKIP() << "dovecot is not installed";
  }
};

bool CanMount() {
  return geteuid() == 0 &&
         Shell("d=$(mktemp -d) && mount -t tmpfs -o size=1m tmpfs $d 2>/dev/null && umount $d; "
               "r=$?; rmdir $d; exit $r") == 0;
}

// A small file system mounted on a rule's directory for one test.
class SmallDisk {
public:
  SmallDisk(const std::string &dir, const std::string &options) : dir_(dir) {
    mounted_ = mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_)
      umount2(dir_.c_str(), MNT_DETACH);
  }
  bool Remount(const std::string &options, unsigned long flags = 0) {
    return mount("tmpfs", dir_.c_str(), "tmpfs", MS_REMOUNT | flags, options.c_str()) == 0;
  }
  bool Mounted() const { return mounted_; }

private:
  std::string dir_;
  bool mounted_ = false;
};

// Runs `command` in the background; returns its pid.
pid_t Start(const std::string &command) {
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A target that is full or read-only fails the messages whose documents
// belong there, aloud; they stay on the server and are filed once the disk
// is fixed. A document is never filed under the next rule instead.
TEST_F(CourierFaults, AFullOrReadOnlyTargetFailsItsMessagesAloudAndTheNextCheckFilesThem) {
  if (!CanMount())
    GTEST_SKIP() << "mounting a small file system needs root";
  struct Case {
    const char *what, *options, *reason;
    unsigned long flags;
  } cases[] = {{"full", "size=96k", "нет места на диске", 0},
               {"read-only", "size=16m", "диск доступен только для чтения", MS_RDONLY}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FaultBench bench(OfficeMailbox(40000));
    SmallDisk disk(bench.Dir("Pdf"), c.options);
    ASSERT_TRUE(disk.Mounted());
    if (c.flags) {
      ASSERT_TRUE(disk.Remount(c.options, c.flags));
    }
    const CheckRun broken = bench.Check();
    EXPECT_EQ(broken.status, 3) << broken.err;
    EXPECT_NE(broken.err.find(c.reason), std::string::npos) << broken.err;
    EXPECT_NE(broken.err.find(bench.Dir("Pdf/")), std::string::npos) << broken.err;
    bench.ExpectPromises(std::string(c.what) + " target", false);

    ASSERT_TRUE(disk.Remount("size=16m"));
    const CheckRun fixed = bench.Check();
    EXPECT_EQ(fixed.status, 0) << fixed.err;
    bench.ExpectPromises("after the disk was fixed", true);
  }
}

// The same refusal as an ordinary user meets it: a directory not the user's.
TEST_F(CourierFaults, ATargetTheUserMayNotWriteFailsAloud) {
  if (geteuid() != 0 || Shell("command -v setpriv >/dev/null") != 0)
    GTEST_SKIP() << "switching to an unprivileged user needs root and setpriv";
  FaultBench bench(OfficeMailbox(4000));
  const std::string base = mv::Win1251ToUtf8(bench.base.Base());
  ASSERT_EQ(Shell("chown -R nobody " + base + " && chmod 755 " + base + "/.. && chown root " +
                  bench.Dir("Pdf") + " && chmod 755 " + bench.Dir("Pdf")),
            0);
  std::filesystem::create_directory(base + "tmp");
  ASSERT_EQ(Shell("chown nobody " + base + "tmp"), 0);
  const std::string asNobody =
      "TMPDIR=" + base + "tmp setpriv --reuid=nobody --regid=nogroup --clear-groups ";
  const CheckRun refused = bench.Check(asNobody);
  EXPECT_EQ(refused.status, 3) << refused.err;
  EXPECT_NE(refused.err.find("нет прав на запись"), std::string::npos) << refused.err;
  bench.ExpectPromises("as nobody, Pdf/ root's", false);
  ASSERT_EQ(Shell("chown nobody " + bench.Dir("Pdf")), 0);
  EXPECT_EQ(bench.Check(asNobody).status, 0);
  bench.ExpectPromises("after the directory was given", true);
}

// Another program holds the protocol for a while: the courier waits for it.
// A second check started meanwhile on the same directory stops at once.
TEST_F(CourierFaults, AHeldProtocolIsWaitedForAndASecondCheckStopsAtOnce) {
  FaultBench bench(OfficeMailbox(4000));
  bench.Check(); // creates the protocol
  bench.ExpectPromises("first check", true);

  FaultBench busy(OfficeMailbox(5000));
  { TdmMail create(busy.base.Base()); }
  const std::string dir = mv::Win1251ToUtf8(busy.base.Base());
  const pid_t holder =
      Start("python3 -c \"import sqlite3,time; c=sqlite3.connect('" + dir +
            "Protocol/Protocol.db', isolation_level=None); c.execute('BEGIN EXCLUSIVE'); open('" + dir +
            "held','w').close()\n"
            "import os\n"
            "for i in range(600):\n"
            "    if os.path.exists('" +
            dir +
            "release'): break\n"
            "    time.sleep(0.05)\n"
            "c.execute('COMMIT')\"");
  for (int i = 0; i < 100 && !std::filesystem::exists(dir + "held"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const pid_t first = Start(kCli + " check --base " + dir + " >" + dir + "first.txt 2>&1");
  // Its first status line comes after it took the directory; it then waits
  // for the protocol until the holder lets go.
  for (int i = 0; i < 200 && ReadBytes(dir + "first.txt").find("Попытка") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const CheckRun second = busy.Check();
  EXPECT_EQ(second.status, 4) << ReadBytes(dir + "first.txt");
  EXPECT_NE(second.err.find("уже обслуживается другой копией программы"), std::string::npos) << second.err;
  mvtest::WriteBytes(dir + "release", ""); // the holder lets go: the first check goes on
  EXPECT_EQ(Wait(first), 0) << ReadBytes(dir + "first.txt");
  Wait(holder);
  busy.ExpectPromises("after the protocol was released", true);
}

// Killed at random moments (seeded, so a failure can be replayed), then
// checked again: nothing lost, nothing filed twice, nothing of a killed run
// filed under a later message.
TEST_F(CourierFaults, KilledAtRandomMomentsThenCheckedAgainNothingIsLostOrFiledTwice) {
  std::mt19937 random(20261213);
  std::uniform_int_distribution<int> delayMs(0, 250);
  for (int trial = 0; trial < 20; ++trial) {
    const int delay = delayMs(random);
    SCOPED_TRACE("trial " + std::to_string(trial) + ", killed after " + std::to_string(delay) + " ms");
    FaultBench bench(OfficeMailbox(30000));
    const std::string dir = mv::Win1251ToUtf8(bench.base.Base());
    const pid_t courier = Start(kCli + " check --base " + dir + " >/dev/null 2>&1");
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    kill(courier, SIGKILL);
    Wait(courier);
    bench.ExpectPromises("after the kill", false, true);
    const CheckRun again = bench.Check();
    EXPECT_EQ(again.status, 0) << again.err;
    bench.Check(); // the first one's QUIT committed its marks; this one sees the mailbox empty
    bench.ExpectPromises("after checking again", true);
  }
}

// A connection that breaks or falls silent in the middle of a cycle ends it
// with status 1 and one line; the messages not done stay on the server.
TEST_F(CourierFaults, AConnectionThatBreaksOrFallsSilentEndsTheCycleWithOneLine) {
  struct Case {
    FaultyLink::Fault fault;
    long afterBytes;
  } cases[] = {{FaultyLink::Cut, 900},     {FaultyLink::Cut, 60000},  {FaultyLink::Reset, 3000},
               {FaultyLink::Reset, 90000}, {FaultyLink::Stall, 5000}, {FaultyLink::Stall, 70000}};
  for (const Case &c : cases) {
    SCOPED_TRACE("fault " + std::to_string(c.fault) + " after " + std::to_string(c.afterBytes) + " bytes");
    FaultBench bench(OfficeMailbox(30000));
    bench.SetMailIni("Pop3", "ReadTimeout", 1);
    {
      FaultyLink link(bench.server->Port(), c.fault, c.afterBytes);
      bench.PointAt(link.Port());
      const CheckRun broken = bench.Check();
      EXPECT_EQ(broken.status, 1) << broken.err;
      EXPECT_EQ(std::count(broken.err.begin(), broken.err.end(), '\n'), 1) << broken.err;
    }
    bench.ExpectPromises("after the broken connection", false);
    bench.PointAt(bench.server->Port());
    EXPECT_EQ(bench.Check().status, 0);
    bench.Check();
    bench.ExpectPromises("after a clean check", true);
  }
}

// Servers that answer without measure: the courier ends the cycle (or the
// message) itself, with a clear error, without growing memory or the disk.
TEST(CourierLimits, AnswersPastTheirLimitsEndTheCycleOrTheMessage) {
  const std::string header = "From: a@example.org\r\nSubject: Endless\r\n\r\n";
  struct Case {
    const char *what;
    std::function<void(ScriptedPeer &)> script;
    int status;
    const char *error;
    int retrs; // a message over the limit by LIST is never downloaded
  } cases[] = {
      {"a STAT of a billion messages", [](ScriptedPeer &p) { p.Reply("+OK 1000000000 1"); }, 1,
       "more than 1000000", 0},
      {"a message larger than the limit by LIST",
       [&](ScriptedPeer &p) {
         p.Reply("+OK 1 600000000").Reply("+OK").Line("1 600000000").Line(".").Reply("-ERR");
         p.Reply("+OK").Send(header).Line(".").Reply("+OK 1 600000000").Reply("+OK bye");
       },
       3, "MaxMessageMB", 0},
      {"a RETR without end",
       [&](ScriptedPeer &p) {
         p.Reply("+OK 1 100").Reply("+OK").Line("1 100").Line(".").Reply("-ERR");
         p.Reply("+OK").Send(header).Line(".").Reply("+OK 1 100").Reply("+OK").Send(header);
         for (int i = 0; i < 40; ++i) // 2.6 MB, twice the limit, and still no end line
           p.Send(std::string(65534, 'x') + "\r\n");
       },
       1, "runs past 1 MB", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScratchBase base;
    ScriptedPeer peer;
    peer.Line("+OK ready").Reply("+OK").Reply("+OK");
    c.script(peer);
    peer.Start();
    base.Account(peer.Port(), true);
    base.Rules({{"", "", base.Target("All"), 0}});
    mv::IniFile(mv::MailIniPath(base.Base())).WriteInteger("Pop3", "MaxMessageMB", 1);
    const std::string dir = mv::Win1251ToUtf8(base.Base());
    const int status = Shell(kCli + " check --base " + dir + " >/dev/null 2>" + dir + "err.txt");
    const std::string err = ReadBytes(dir + "err.txt");
    EXPECT_EQ(status, c.status) << err;
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
    const std::vector<std::string> sent = peer.Transcript();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "RETR 1"), c.retrs);
    EXPECT_TRUE(base.Files(base.Target("All")).empty());
  }
}

} // namespace
