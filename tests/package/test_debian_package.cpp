// The Debian package as an administrator meets it: built from this tree,
// installed with apt-get, its programs run from /usr/bin (a check against a
// real dovecot, the window's first start), checked by lintian, and removed
// again. It changes the machine, so it runs only as root where apt is (as in
// CI), and leaves alone a mailvornex that was installed before it.
#include "config/Config.h"
#include "config/RoutingRules.h"
#include "platform/CodePage.h"
#include "tests/archive_rar/RarBuilder.h"
#include "tests/desk/DeskTestKit.h"
#include "tests/support/RealServers.h"
#include "tests/support/Shell.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;
using desktest::Shell;
using Names = std::vector<std::string>;

const std::string kDeb = MV_DEB_FILE;
const std::string kVersion = MV_VERSION;

std::string Quiet(const std::string &command, const std::string &log) {
  return command + " >" + log + " 2>&1";
}

// Why the package cannot be tried here; empty when it can.
std::string WhyNotHere() {
  if (::getuid() != 0)
    return "installing a package needs root";
  if (Shell("command -v apt-get >/dev/null && command -v dpkg-query >/dev/null") != 0)
    return "no apt-get or dpkg-query on this machine";
  if (mvtest::CommandOutput("dpkg-query -W -f='${Status}' mailvornex 2>/dev/null").find(" installed") !=
      std::string::npos)
    return "mailvornex is installed on this machine already; this test leaves it alone";
  return std::string();
}

// A directory removed with everything in it at the end.
struct ScratchUnder {
  explicit ScratchUnder(const std::string &parent) {
    std::string pattern = parent + "/mvpackage-XXXXXX";
    Path = ::mkdtemp(pattern.data()) ? pattern + "/" : std::string();
  }
  ~ScratchUnder() {
    std::error_code ignored;
    if (!Path.empty())
      fs::remove_all(Path, ignored);
  }
  std::string Path; // UTF-8 (plain ASCII here), trailing '/'
};

// Removes the package at the end, whatever failed before.
struct Installed {
  ~Installed() { Shell("dpkg --purge mailvornex >/dev/null 2>&1"); }
};

Names FilesIn(const std::string &dir) {
  Names names;
  std::error_code ec;
  for (const auto &entry : fs::directory_iterator(dir, ec))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// One check by the installed courier, in a base directory under $HOME, of a
// mailbox with a plain attachment and a RAR archive: the archive unpacks only
// when the installed program finds its RAR library.
void CheckAgainstDovecot(const std::string &logs) {
  if (!DovecotServer::Available()) {
    std::cout << "dovecot is not installed: the installed courier's check is not tried\n";
    return;
  }
  const char *home = std::getenv("HOME");
  const passwd *user = ::getpwuid(::getuid());
  const ScratchUnder base(home && *home ? home : user ? user->pw_dir : "/root");
  ASSERT_FALSE(base.Path.empty());
  const std::string base1251 = mv::Utf8ToWin1251(base.Path);
  const std::string rar = rartest::BuildRar4({rartest::FileSpec("r.txt", "from a rar\n")});
  DovecotServer server({desktest::Message("clerk@example.org", "Reports", "Tue, 01 Dec 2026 10:00:00 +0000",
                                          {{"a.txt", "alpha\n"}, {"report.rar", rar}})});
  mv::SetupTexts texts;
  texts.PopHost = "127.0.0.1";
  texts.PopPort = std::to_string(server.Port());
  texts.PopUser = DovecotServer::User;
  texts.PopPassword = DovecotServer::Password;
  texts.SmtpHost = "127.0.0.1";
  texts.SmtpPort = "25";
  MailSettings ignored;
  mv::SaveSetupTexts(base1251, texts, ignored);
  mv::WriteRoutingRules(base1251, {{"", "", base1251 + "Docs/", 0}});

  const int status = Shell("/usr/bin/mailvornex-cli check --base " + base.Path + " >" + logs +
                           "check.out 2>" + logs + "check.err");
  EXPECT_EQ(status, 0) << mvtest::ReadBytes(logs + "check.err");
  EXPECT_EQ(mvtest::ReadBytes(logs + "check.err"), "");
  EXPECT_EQ(FilesIn(base.Path + "Docs"), (Names{"a.txt", "r.txt"})) << mvtest::ReadBytes(logs + "check.out");
  EXPECT_EQ(mvtest::ReadBytes(base.Path + "Docs/r.txt"), "from a rar\n");
}

// The installed window's first start, in a home of its own: its files go to
// the user's data directory, made private, and none beside the program.
void WindowStartsWithItsFilesInTheUserDataDirectory(const std::string &logs) {
  const ScratchUnder home("/tmp");
  const std::string data = home.Path + ".local/share/mailvornex/";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("HOME", home.Path.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string log = logs + "window.log";
    ::freopen(log.c_str(), "w", stdout);
    ::freopen(log.c_str(), "a", stderr);
    ::execl("/usr/bin/mailvornex", "mailvornex", static_cast<char *>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  // The protocol's database is the last thing the start makes before the
  // splash shows; the window is then stopped, its first check never begins.
  for (int i = 0; i < 600 && !fs::exists(data + "Protocol/Protocol.db"); ++i)
    ::usleep(100000);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);

  for (const char *dir : {"Temp", "Arh", "Delete", "Send", "Attach/Temp_Att", "Protocol"})
    EXPECT_TRUE(fs::is_directory(data + dir)) << dir << "\n" << mvtest::ReadBytes(logs + "window.log");
  struct stat info {};
  ASSERT_EQ(::stat(data.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_FALSE(fs::exists("/usr/bin/Temp"));
  EXPECT_FALSE(fs::exists("/usr/bin/Protocol"));
}

TEST(DebianPackage, BuildsInstallsRunsPassesLintianAndIsRemovedAgain) {
  const std::string why = WhyNotHere();
  if (!why.empty())
    GTEST_SKIP() << why;
  const ScratchUnder logs("/tmp");

  // The same as tools/setup.sh deb: cpack in the build directory.
  ASSERT_EQ(Shell(Quiet("cd " MV_BINARY_DIR " && " MV_CPACK " -G DEB", logs.Path + "cpack.log")), 0)
      << mvtest::ReadBytes(logs.Path + "cpack.log");
  const std::string depends = mvtest::CommandOutput("dpkg-deb -f " + kDeb + " Depends");
  for (const char *library : {"libqt6widgets6", "libarchive13", "libsqlite3"}) // the window, RAR, protocol
    EXPECT_NE(depends.find(library), std::string::npos) << depends;

  const Installed removedAtTheEnd;
  // Without its recommendations: they would stay after the package is removed.
  ASSERT_EQ(Shell(Quiet("DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "
                        "-o DPkg::Lock::Timeout=300 " +
                            kDeb,
                        logs.Path + "apt.log")),
            0)
      << mvtest::ReadBytes(logs.Path + "apt.log");
  EXPECT_EQ(mvtest::CommandOutput("dpkg-query -W -f='${Version}' mailvornex"), kVersion);

  // --version needs no display.
  const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ";
  EXPECT_EQ(mvtest::CommandOutput(noDisplay + "/usr/bin/mailvornex-cli --version"),
            "mailvornex-cli " + kVersion + "\n");
  EXPECT_EQ(mvtest::CommandOutput(noDisplay + "/usr/bin/mailvornex --version"),
            "mailvornex " + kVersion + "\n");
  for (const char *path : {"/usr/bin/mailvornex-cli-print", "/usr/share/applications/mailvornex.desktop",
                           "/usr/share/icons/hicolor/48x48/apps/mailvornex.png",
                           "/usr/share/icons/hicolor/scalable/apps/mailvornex.svg",
                           "/usr/share/man/man1/mailvornex.1.gz", "/usr/share/man/man1/mailvornex-cli.1.gz",
                           "/usr/lib/systemd/user/mailvornex.service", "/usr/share/doc/mailvornex/copyright"})
    EXPECT_TRUE(fs::exists(path)) << path;

  CheckAgainstDovecot(logs.Path);
  WindowStartsWithItsFilesInTheUserDataDirectory(logs.Path);

  if (Shell("command -v lintian >/dev/null") != 0) {
    std::cout << "lintian is not installed: the package is not checked by it\n";
    return;
  }
  // Warnings are shown in the test's output; an error fails it.
  const int lintian = Shell(Quiet("lintian --fail-on error " + kDeb, logs.Path + "lintian.log"));
  std::cout << mvtest::ReadBytes(logs.Path + "lintian.log");
  EXPECT_EQ(lintian, 0);
}
} // namespace
