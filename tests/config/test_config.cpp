/*
 * Checks the configuration code against real files in a fresh scratch directory for each test:
 * Mail.ini holds the server, security, IMAP and check settings, and FilePath.ini holds the routing
 * rules, their count and the poll interval. Each test passes the directory's Win1251 path to the
 * code under test and reads or writes the files itself through the UTF-8 path of the same
 * directory. Loading is checked for its defaults and for turning each bad number into one error
 * string while the rest still loads. Saving is checked for its key order, its file mode and its
 * refusal of typed line breaks before anything changes.
 */
#include "config/Config.h"
#include "config/RoutingRules.h"
#include "platform/Errors.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"

#include "tests/support/ExpectError.h"
#include "tests/support/Files.h"
#include "tests/support/ScratchDir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace {
class ConfigTest : public ::testing::Test {
protected:
  void WriteFile(const std::string &name, const std::string &text) {
    mvtest::WriteBytes(dir.Utf8Path() + name, text);
  }
  std::string ReadFile(const std::string &name) { return mvtest::ReadBytes(dir.Utf8Path() + name); }
  mv::IniFile Rules() { return mv::IniFile(base + "FilePath.ini"); }

  mvtest::ScratchDir dir;
  // Declared after dir so that dir is built first, because base reads it in its initializer.
  std::string base = dir.Win1251Path();
};

// Number is left unset here; ReadRoutingRules numbers the rules by position, starting from 1.
RoutingRule Rule(const std::string &file, const std::string &address, const std::string &directory) {
  RoutingRule rule;
  rule.FileMask = file;
  rule.AddressMask = address;
  rule.Directory = directory;
  return rule;
}
} // namespace

TEST_F(ConfigTest, FirstStartWithoutMailIniLoadsTheDefaults) {
  MailSettings s;
  // With no Mail.ini, loading reports no error and fills every field from the defaults, and the
  // SMTP account repeats the POP3 one.
  EXPECT_TRUE(LoadSettings(base, s).empty());
  EXPECT_EQ(s.PopHost, "pop.example.org");
  EXPECT_EQ(s.PopPort, 110);
  EXPECT_EQ(s.PopUser,
            "\xE2\xE0\xF8_\xE8\xE4\xE5\xED\xF2\xE8\xF4\xE8\xEA\xE0\xF2\xEE\xF0"); // ваш_идентификатор
  EXPECT_EQ(s.PopPassword, "\xF2\xE0\xE9\xED\xE0_\xEA\xEB\xFE\xF7");              // тайна_ключ
  EXPECT_EQ(s.SmtpHost, "smtp.example.org");
  EXPECT_EQ(s.SmtpPort, 25);
  EXPECT_EQ(s.SmtpUser, s.PopUser);
  EXPECT_EQ(s.SmtpPassword, s.PopPassword);
  EXPECT_EQ(s.SmtpAuthType, 0);
  EXPECT_EQ(s.PersonalEmail, "courier@example.org");
  EXPECT_FALSE(mv::ReadDeleteRouted(base));
  EXPECT_FALSE(mv::FileExists(base + "Mail.ini")); // loading writes nothing
}

TEST_F(ConfigTest, LoadsEveryKeyAndReportsEachBadPortOnce) {
  // Section names match regardless of case: [pop3] and [SMTP] are read as the sections the saver
  // writes as [Pop3] and [Smtp].
  WriteFile("Mail.ini", "[pop3]\nServerName=mx.local\nServerPort=abc\nServerUser=ivan\nServerPassword=p w\n"
                        "[SMTP]\nServerName=out.local\nServerPort=2525\nServerUser=u2\nServerPassword=p2\n"
                        "SMTPAuthenticationType=1\n[Email]\nPersonalEmail=ivan@local\n");
  MailSettings s;
  const auto errors = LoadSettings(base, s);
  EXPECT_EQ(errors, (std::vector<std::string>{"'abc' is not a valid integer value"}));
  EXPECT_EQ(s.PopHost, "mx.local");
  EXPECT_EQ(s.PopPort, 110); // the bad port keeps its default, the rest still loads
  EXPECT_EQ(s.PopUser, "ivan");
  EXPECT_EQ(s.PopPassword, "p w");
  EXPECT_EQ(s.SmtpHost, "out.local");
  EXPECT_EQ(s.SmtpPort, 2525);
  EXPECT_EQ(s.SmtpUser, "u2");
  EXPECT_EQ(s.SmtpPassword, "p2");
  EXPECT_EQ(s.SmtpAuthType, 1);
  EXPECT_EQ(s.PersonalEmail, "ivan@local");

  // An empty port is no whole number either; both errors come back, in order.
  WriteFile("Mail.ini", "[Pop3]\nServerPort=\n[Smtp]\nServerPort=x\n");
  // s still holds 2525 from the load above, so reading 25 here shows that each load starts again
  // from the defaults rather than keeping earlier values.
  EXPECT_EQ(LoadSettings(base, s), (std::vector<std::string>{"'' is not a valid integer value",
                                                             "'x' is not a valid integer value"}));
  EXPECT_EQ(s.SmtpPort, 25);
}

TEST_F(ConfigTest, AMailIniThatCannotBeReadGivesTheDefaultsAndOneProblem) {
  // A directory named Mail.ini exists but cannot be read as a file. Loading gives the single error
  // naming the path and resets even fields the caller had set, such as PopUser.
  ASSERT_TRUE(std::filesystem::create_directory(dir.Utf8Path() + "Mail.ini"));
  MailSettings s;
  s.PopUser = "memory";
  EXPECT_EQ(LoadSettings(base, s), std::vector<std::string>{"Unable to read " + base + "Mail.ini"});
  EXPECT_EQ(s.PopUser, mv::kPlaceholderUser);
  EXPECT_EQ(s.SmtpPort, mv::kDefaultSmtpPort);
}

TEST_F(ConfigTest, SettingsDialogWritesItsKeysInOrderAndUpdatesMemory) {
  // The expected text below shows how the positional fields map: authentication type 2, POP3
  // security 1, SMTP security 2, the POP3 fingerprint, an empty SMTP one, protocol index 0 for
  // pop3 and no IMAP texts.
  mv::SetupTexts t{"pop.local", "abc", "user", "secret", "smtp.local", "587", "suser", "spass",
                   "me@local",  2,     1,      2,        "ab:CD",      "",    0,       {}};
  MailSettings s;
  s.SmtpTLS.CAFile = "/etc/office-ca.pem"; // not the dialog's: kept
  // Lines end in CRLF, and [Check] gets Protocol=pop3. The [Imap] section is written in full, with
  // empty values and Security=0, even though no IMAP text was typed.
  mv::SaveSetupTexts(base, t, s);
  // The ten keys of the plain servers first, in their old order; the
  // security keys of each section after them.
  EXPECT_EQ(ReadFile("Mail.ini"),
            "[Pop3]\r\nServerName=pop.local\r\nServerPort=abc\r\nServerUser=user\r\n"
            "ServerPassword=secret\r\nSecurity=1\r\nFingerprint=ab:CD\r\n"
            "[Smtp]\r\nServerName=smtp.local\r\nServerPort=587\r\n"
            "ServerUser=suser\r\nServerPassword=spass\r\nSMTPAuthenticationType=2\r\n"
            "Security=2\r\nFingerprint=\r\n"
            "[Email]\r\nPersonalEmail=me@local\r\n"
            "[Check]\r\nProtocol=pop3\r\n"
            "[Imap]\r\nServerName=\r\nServerPort=\r\nServerUser=\r\n"
            "ServerPassword=\r\nSecurity=0\r\nFingerprint=\r\nFolder=\r\nDoneFolder=\r\n");
  EXPECT_EQ(s.PopPort, 110); // the typed text is stored, memory falls back
  EXPECT_EQ(s.SmtpPort, 587);
  EXPECT_EQ(s.SmtpAuthType, 2);
  // Security index 1 becomes implicit TLS and 2 becomes STARTTLS.
  EXPECT_EQ(s.PopTLS.Mode, TIdTLSOptions::tlsImplicit);
  EXPECT_EQ(s.PopTLS.Fingerprint, "ab:CD");
  EXPECT_EQ(s.SmtpTLS.Mode, TIdTLSOptions::tlsStartTLS);
  EXPECT_EQ(s.SmtpTLS.CAFile, "/etc/office-ca.pem");
  EXPECT_EQ(s.PersonalEmail, "me@local");
  // The passwords are in this file: only the owner may read it.
  struct stat st {};
  ASSERT_EQ(stat((dir.Utf8Path() + "Mail.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // "abc" fails the strict read at the next start.
  MailSettings next;
  EXPECT_EQ(LoadSettings(base, next).size(), 1u);
  EXPECT_EQ(next.PopUser, "user");
}

// Without a Security key the mode follows the port: 995 for POP3 and 465 for SMTP mean implicit
// TLS, and any other port means none. A stored 0, 1 or 2 wins over the port, while 7 on port 465
// and -1 on port 25 give what the port alone would give.
TEST_F(ConfigTest, SecurityDefaultsByPortAndReadsWhatIsStored) {
  const struct {
    const char *section; // the server's section as written to Mail.ini
    int port;
    const char *security; // nullptr: no Security key
    TIdTLSOptions::TMode want;
  } cases[] = {
      {"Pop3", 995, nullptr, TIdTLSOptions::tlsImplicit}, {"Pop3", 110, nullptr, TIdTLSOptions::tlsNone},
      {"Smtp", 465, nullptr, TIdTLSOptions::tlsImplicit}, {"Smtp", 587, nullptr, TIdTLSOptions::tlsNone},
      {"Pop3", 995, "0", TIdTLSOptions::tlsNone},         {"Pop3", 110, "2", TIdTLSOptions::tlsStartTLS},
      {"Smtp", 25, "1", TIdTLSOptions::tlsImplicit},      {"Smtp", 465, "7", TIdTLSOptions::tlsImplicit},
      {"Smtp", 25, "-1", TIdTLSOptions::tlsNone},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.section) + ":" + std::to_string(c.port) + " " +
                 (c.security ? c.security : "(none)"));
    std::string ini = std::string("[") + c.section + "]\nServerPort=" + std::to_string(c.port) + "\n";
    if (c.security)
      ini += std::string("Security=") + c.security + "\nCAFile=/ca.pem\nFingerprint=AA:BB\n";
    WriteFile("Mail.ini", ini);
    MailSettings s;
    LoadSettings(base, s);
    const TIdTLSOptions &tls = std::string(c.section) == "Pop3" ? s.PopTLS : s.SmtpTLS;
    EXPECT_EQ(tls.Mode, c.want);
    // CAFile and Fingerprint are written only in the cases that have a Security key, so the other
    // cases must read them empty.
    EXPECT_EQ(tls.CAFile, c.security ? "/ca.pem" : "");
    EXPECT_EQ(tls.Fingerprint, c.security ? "AA:BB" : "");
  }
}

// The IMAP port defaults to 143, or to 993 when Security is 1, and a stored port of 993 alone also
// means implicit TLS. Protocol matches imap in any case, and an unknown value such as smtp falls
// back to POP3. An empty Folder reads as INBOX. An unreadable port counts as one error while the
// port still follows the security setting.
TEST_F(ConfigTest, ImapSectionDefaultsAndWhatIsStored) {
  const std::string done = "\xD0\xE0\xE7\xEE\xE1\xF0\xE0\xED\xED\xFB\xE5"; // Разобранные
  const struct {
    const char *ini;
    MailProtocol protocol;
    int port;
    TIdTLSOptions::TMode mode;
    const char *folder, *doneFolder;
    std::size_t errors;
  } cases[] = {
      {"", MailProtocol::Pop3, 143, TIdTLSOptions::tlsNone, "INBOX", done.c_str(), 0},
      {"[Check]\nProtocol=IMAP\n[Imap]\nSecurity=1\n", MailProtocol::Imap, 993, TIdTLSOptions::tlsImplicit,
       "INBOX", done.c_str(), 0},
      {"[Check]\nProtocol=imap\n[Imap]\nServerPort=993\n", MailProtocol::Imap, 993,
       TIdTLSOptions::tlsImplicit, "INBOX", done.c_str(), 0},
      {"[Check]\nProtocol=smtp\n[Imap]\nSecurity=2\nFolder=Mail/In\nDoneFolder=Done\n", MailProtocol::Pop3,
       143, TIdTLSOptions::tlsStartTLS, "Mail/In", "Done", 0},
      {"[Imap]\nServerPort=x1\nSecurity=1\nFolder=\n", MailProtocol::Pop3, 993, TIdTLSOptions::tlsImplicit,
       "INBOX", done.c_str(), 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.ini);
    WriteFile("Mail.ini", c.ini);
    MailSettings s;
    EXPECT_EQ(LoadSettings(base, s).size(), c.errors);
    EXPECT_EQ(s.Protocol, c.protocol);
    EXPECT_EQ(s.Imap.Port, c.port);
    EXPECT_EQ(s.Imap.TLS.Mode, c.mode);
    EXPECT_EQ(s.Imap.Folder, c.folder);
    EXPECT_EQ(s.Imap.DoneFolder, c.doneFolder);
    EXPECT_EQ(s.Imap.User, mv::kPlaceholderUser);
  }
}

TEST_F(ConfigTest, ImapSettingsMakeTheRoundTripThroughTheDialogAndMailIni) {
  WriteFile("Mail.ini", "[Imap]\nCAFile=/etc/ca.pem\nReadTimeout=60\n");
  MailSettings s;
  LoadSettings(base, s);
  mv::SetupTexts t;
  t.PopPort = "110";
  t.SmtpPort = "25";
  t.ProtocolIndex = 1;
  // The IMAP texts in order: host, port, user, password, fingerprint, folder, done folder and
  // security index.
  t.Imap = {"imap.yandex.ru", "993", "ivanov", "p\xE0ss", "AA:BB", "INBOX/\xCF\xEE\xF7\xF2\xE0", "Done", 1};
  // CAFile and ReadTimeout are not among the dialog's texts, yet they survive the save, both in
  // the settings held in memory and in the file read back.
  mv::SaveSetupTexts(base, t, s);
  MailSettings read;
  EXPECT_TRUE(LoadSettings(base, read).empty());
  for (const MailSettings *m : {&s, &read}) {
    EXPECT_EQ(m->Protocol, MailProtocol::Imap);
    EXPECT_EQ(m->Imap.Host, "imap.yandex.ru");
    EXPECT_EQ(m->Imap.Port, 993);
    EXPECT_EQ(m->Imap.User, "ivanov");
    EXPECT_EQ(m->Imap.Password, "p\xE0ss");
    EXPECT_EQ(m->Imap.TLS.Mode, TIdTLSOptions::tlsImplicit);
    EXPECT_EQ(m->Imap.TLS.Fingerprint, "AA:BB");
    EXPECT_EQ(m->Imap.TLS.CAFile, "/etc/ca.pem"); // not the dialog's: kept
    EXPECT_EQ(m->Imap.ReadTimeout, 60);
    EXPECT_EQ(m->Imap.Folder, "INBOX/\xCF\xEE\xF7\xF2\xE0");
    EXPECT_EQ(m->Imap.DoneFolder, "Done");
  }
  // Turning the stored settings back into dialog texts gives the port as text, along with the same
  // security index and folder.
  const mv::ImapSetupTexts shown = mv::ImapSetupTextsFrom(read.Imap);
  EXPECT_EQ(shown.Port, "993");
  EXPECT_EQ(shown.SecurityIndex, 1);
  EXPECT_EQ(shown.Folder, t.Imap.Folder);
  t.Imap.DoneFolder = "line\nbreak";
  EXPECT_THROW(mv::RefuseLineBreaks(t), EIniFileException);
}

TEST_F(ConfigTest, SettingsDialogStopsAtTheFailingWrite) {
  WriteFile("Mail.ini", "[Pop3]\nServerName=old\n");
  // The file is read-only for its owner, so the save's write fails. The error names the file and
  // memory keeps its old value, so memory changes only after the writes succeed.
  chmod((dir.Utf8Path() + "Mail.ini").c_str(), 0400);
  MailSettings s;
  s.PopHost = "memory";
  mv::SetupTexts t{"new", "110", "u", "p", "h", "25", "u", "p", "e", 0, 0, 0, "", "", 0, {}};
  mvtest::ExpectError<EIniFileException>([&] { mv::SaveSetupTexts(base, t, s); },
                                         "Unable to write to " + base + "Mail.ini");
  EXPECT_EQ(s.PopHost, "memory");
}

TEST_F(ConfigTest, TypedLineBreaksAreRefusedBeforeAnythingIsStored) {
  WriteFile("Mail.ini", "[Pop3]\nServerName=old\n");
  MailSettings s;
  s.PopHost = "memory";
  // The email text carries a line break followed by a [Check] header and a Ch_Del key.
  mv::SetupTexts t{"new", "110", "u", "p", "h", "25", "u", "p", "me@local\n[Check]\nCh_Del=1",
                   0,     0,     0,   "",  "",  0,    {}};
  mvtest::ExpectError([&] { mv::RefuseLineBreaks(t); }, mv::kLineBreakRefused);
  mvtest::ExpectError([&] { mv::SaveSetupTexts(base, t, s); }, mv::kLineBreakRefused);
  // The file keeps its LF endings and old content, so nothing was written, and memory is
  // unchanged.
  EXPECT_EQ(ReadFile("Mail.ini"), "[Pop3]\nServerName=old\n");
  EXPECT_EQ(s.PopHost, "memory");
  // The rules writer refuses a CRLF inside a directory in the same way, and FilePath.ini is left
  // with no content.
  mvtest::ExpectError([&] { mv::WriteRoutingRules(base, {Rule("*", "", "/data/\r\nP1=/etc/")}); },
                      mv::kLineBreakRefused);
  EXPECT_EQ(ReadFile("FilePath.ini"), "");
}

TEST_F(ConfigTest, DeleteFlagPresentationFlagAndStartCounter) {
  mv::WriteDeleteRouted(base, true);
  // The flag is written as 1. On reading, any nonzero integer such as 2 counts as set, and text
  // that is not an integer reads as unset rather than throwing.
  EXPECT_EQ(mv::IniFile(base + "Mail.ini").ReadString("Check", "Ch_Del", ""), "1");
  EXPECT_TRUE(mv::ReadDeleteRouted(base));
  WriteFile("Mail.ini", "[Check]\nCh_Del=2\n");
  EXPECT_TRUE(mv::ReadDeleteRouted(base));
  WriteFile("Mail.ini", "[Check]\nCh_Del=x\n");
  EXPECT_FALSE(mv::ReadDeleteRouted(base));

  mv::WriteHidePresentation(base, true);
  EXPECT_TRUE(mv::ReadHidePresentation(base));
  // CountStart adds one to the stored count, stores it and returns it, wrapping to 0 once the
  // result passes 50: 49 gives 50, then 50 gives 0.
  mv::WriteStartCount(base, 49);
  EXPECT_EQ(mv::CountStart(base).Stored, 50);
  EXPECT_EQ(mv::CountStart(base).Stored, 0); // 51 wraps to 0
  EXPECT_EQ(mv::ReadStartCount(base), 0);
  EXPECT_EQ(mv::CountStart(base).Stored, 1);
  // Hand-edited counters at the ends of the integer range.
  const struct {
    int stored, next;
    bool wrapped;
  } counts[] = {{50, 0, true}, {2147483647, 0, true}, {-2147483647 - 1, -2147483647, false}, {-1, 0, false}};
  for (const auto &c : counts) {
    mv::WriteStartCount(base, c.stored);
    const mv::StartCount count = mv::CountStart(base);
    EXPECT_EQ(count.Stored, c.next) << c.stored;
    EXPECT_EQ(count.Wrapped, c.wrapped) << c.stored;
    EXPECT_EQ(mv::ReadStartCount(base), c.next);
  }
  // Ch_Del still holds x from above after the presentation flag and counter writes.
  EXPECT_FALSE(mv::ReadDeleteRouted(base)); // the other sections are untouched
}

TEST_F(ConfigTest, RulesWriterReplacesTheWholeListInOrder) {
  mv::WriteRoutingRules(base, {Rule("a", "", "/d1"), Rule("b", "", "/d2"), Rule("c", "", "/d3"),
                               Rule("d", "", "/d4"), Rule("e", "", "/d5")});
  // An [Interval] section is appended by hand between the two writes, to show that it survives the
  // second one.
  WriteFile("FilePath.ini", ReadFile("FilePath.ini") + "[Interval]\r\nINT=90\r\n");
  // The second write leaves only three rules, and keys F4 to P5 of the first list are gone.
  // [FilePath] and [Count] are rewritten after the kept [Interval] section. Rule n is stored as
  // Fn, An and Pn, and CNT holds the count.
  mv::WriteRoutingRules(base,
                        {Rule("", "*@example.org", "/x"), Rule("*.pdf", "", ""), Rule("c", "a@b", "/z")});
  EXPECT_EQ(ReadFile("FilePath.ini"),
            "[Interval]\r\nINT=90\r\n[FilePath]\r\nF1=\r\nA1=*@example.org\r\nP1=/x\r\n"
            "F2=*.pdf\r\nA2=\r\nP2=\r\nF3=c\r\nA3=a@b\r\nP3=/z\r\n[Count]\r\nCNT=3\r\n");
  for (const char *gone : {"F4", "A4", "P4", "F5", "A5", "P5"})
    EXPECT_EQ(Rules().ReadString("FilePath", gone, "missing"), "missing") << gone;

  const auto rules = mv::ReadRoutingRules(base);
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules[0].FileMask, "");
  EXPECT_EQ(rules[0].AddressMask, "*@example.org");
  EXPECT_EQ(rules[2].Directory, "/z");
  EXPECT_EQ(rules[2].Number, 3);

  // An empty list removes the [FilePath] section entirely but still writes CNT=0, and the interval
  // is untouched.
  mv::WriteRoutingRules(base, {});
  EXPECT_FALSE(Rules().SectionExists("FilePath"));
  EXPECT_EQ(Rules().ReadString("Count", "CNT", ""), "0");
  EXPECT_EQ(mv::ReadRuleCount(base), 0);
  EXPECT_TRUE(mv::ReadRoutingRules(base).empty());
  EXPECT_EQ(mv::ReadPollIntervalForStart(base), 90);
}

TEST_F(ConfigTest, RuleCountAbsentOrBad) {
  EXPECT_FALSE(mv::ReadRuleCount(base).has_value()); // no file: no rules
  WriteFile("FilePath.ini", "[FilePath]\nF1=*\n[Count]\n");
  EXPECT_FALSE(mv::ReadRuleCount(base).has_value()); // a header without keys is no section
  WriteFile("FilePath.ini", "[Count]\nCNT=two\n");
  mvtest::ExpectError<EConvertError>([&] { mv::ReadRoutingRules(base); },
                                     "'two' is not a valid integer value");
  WriteFile("FilePath.ini", "[Count]\nOther=1\n");
  EXPECT_THROW(mv::ReadRuleCount(base), EConvertError); // the section exists, CNT reads empty
}

// The limit itself is accepted, and a negative count gives no rules. Any count above the limit, up
// to 2000000000, is refused by both readers with the same message.
TEST_F(ConfigTest, RuleCountsAboveTheLimitAreRefused) {
  const std::string limit = std::to_string(mv::kMaxRoutingRules);
  const struct {
    std::string count, error;
  } cases[] = {
      {limit, ""},
      {"-3", ""},
      {std::to_string(mv::kMaxRoutingRules + 1), "The rule count " +
                                                     std::to_string(mv::kMaxRoutingRules + 1) +
                                                     " is above the limit of " + limit + " rules"},
      {"2000000000", "The rule count 2000000000 is above the limit of " + limit + " rules"},
  };
  for (const auto &c : cases) {
    WriteFile("FilePath.ini", "[FilePath]\nA1=x\n[Count]\nCNT=" + c.count + "\n");
    if (c.error.empty()) {
      EXPECT_EQ(mv::ReadRuleCount(base), std::stoi(c.count));
      // Only A1 exists, yet the list has one entry per counted rule, so rules whose keys are
      // missing are still returned.
      EXPECT_EQ(mv::ReadRoutingRules(base).size(), static_cast<std::size_t>(std::max(0, std::stoi(c.count))));
    } else {
      mvtest::ExpectError([&] { mv::ReadRuleCount(base); }, c.error);
      mvtest::ExpectError([&] { mv::ReadRoutingRules(base); }, c.error);
    }
  }
  // The writer refuses a list the reader would refuse, before writing.
  mvtest::ExpectError(
      [&] { mv::WriteRoutingRules(base, std::vector<RoutingRule>(mv::kMaxRoutingRules + 1)); },
      "The rule count " + std::to_string(mv::kMaxRoutingRules + 1) + " is above the limit of " + limit +
          " rules");
  // The refused write left the file exactly as the last case wrote it, with LF endings and
  // CNT=2000000000.
  EXPECT_EQ(ReadFile("FilePath.ini"), "[FilePath]\nA1=x\n[Count]\nCNT=2000000000\n");
}

// The rules as saved decide, in their order, with their numbers.
TEST_F(ConfigTest, RoutingChoosesAmongTheSavedRules) {
  mv::WriteRoutingRules(base, {Rule("*.doc", "*@example.org", "/docs"),
                               Rule("*.pdf", "boss@other.org", "/boss"), Rule("", "", "/all")});
  const std::vector<RoutingRule> rules = mv::ReadRoutingRules(base);
  ASSERT_EQ(rules.size(), 3u);
  const struct {
    const char *name, *sender, *directory;
    int rule;
  } cases[] = {
      {"a.doc", "clerk@example.org", "/docs", 1},
      {"a.pdf", "boss@other.org", "/boss", 2},
      {"a.pdf", "clerk@example.org", "/all", 3}, // an empty file mask takes every name
  };
  // ChooseRule tries the rules in their saved order and returns the first one whose file mask and
  // sender mask both match, carrying its number. For example, a.pdf from the clerk fails rule 1 on
  // the name and rule 2 on the sender, so rule 3 takes it.
  for (const auto &c : cases) {
    const std::optional<RoutingRule> chosen = mv::ChooseRule(rules, c.name, c.sender);
    ASSERT_TRUE(chosen) << c.name << " from " << c.sender;
    EXPECT_EQ(chosen->Number, c.rule) << c.name << " from " << c.sender;
    EXPECT_EQ(chosen->Directory, c.directory) << c.name << " from " << c.sender;
  }
  EXPECT_EQ(rules[2].FileMask, "");
  // An empty address mask matches any sender, and ? stands for exactly one character, so a?c does
  // not match abbc.
  EXPECT_TRUE(mv::SenderMatches("", "anyone"));
  EXPECT_FALSE(mv::SenderMatches("a?c", "abbc"));
}

TEST_F(ConfigTest, PollInterval) {
  // With no file, or with an empty INT, the start reader gives 300 seconds and the dialog reader
  // 60.
  EXPECT_EQ(mv::ReadPollIntervalForStart(base), 300);
  EXPECT_EQ(mv::ReadPollIntervalForDialog(base), 60);
  WriteFile("FilePath.ini", "[Interval]\nINT=\n");
  EXPECT_EQ(mv::ReadPollIntervalForStart(base), 300);
  EXPECT_EQ(mv::ReadPollIntervalForDialog(base), 60);
  WriteFile("FilePath.ini", "[Count]\nCNT=0\n[Interval]\nINT=90\nOld=1\n");
  EXPECT_EQ(mv::ReadPollIntervalForStart(base), 90);
  mv::WritePollInterval(base, 100000);
  // Writing the interval rewrites the file with CRLF endings and keeps [Count], but the unknown
  // Old key in [Interval] is gone.
  EXPECT_EQ(ReadFile("FilePath.ini"), "[Count]\r\nCNT=0\r\n[Interval]\r\nINT=100000\r\n");
  WriteFile("FilePath.ini", "[Interval]\nINT=1m\n");
  // A non-empty value that is not an integer throws from both readers instead of falling back to
  // the default.
  mvtest::ExpectError<EConvertError>([&] { mv::ReadPollIntervalForStart(base); },
                                     "'1m' is not a valid integer value");
  EXPECT_THROW(mv::ReadPollIntervalForDialog(base), EConvertError);
  // Stored values the timer cannot run are brought to the nearest bound.
  const struct {
    const char *stored;
    int seconds;
  } clamped[] = {{"0", 1},           {"-5", 1},           {"1", 1},
                 {"100000", 100000}, {"2147484", 100000}, {"$7FFFFFFF", 100000}};
  // Zero and negative values become 1, and anything above 100000 becomes 100000. A $-prefixed
  // hexadecimal value is read as an integer and clamped the same way.
  for (const auto &c : clamped) {
    WriteFile("FilePath.ini", std::string("[Interval]\nINT=") + c.stored + "\n");
    EXPECT_EQ(mv::ReadPollIntervalForStart(base), c.seconds) << c.stored;
    EXPECT_EQ(mv::ReadPollIntervalForDialog(base), c.seconds) << c.stored;
  }
}
