// The IMAP client against scripted peers: the exact commands each call
// sends, untagged responses in between, literals both ways, refusals, the
// MOVE fallback and IDLE.
#include "ScriptedPeer.h"
#include "net/IdIMAP4.h"
#include "platform/CodePage.h"
#include "platform/IdStream.h"
#include "tests/support/ExpectError.h"

#include <functional>
#include <gtest/gtest.h>

namespace {
using mvtest::ExpectError;
using Lines = std::vector<std::string>;

// The quoted mailbox name as the client is expected to send it for the folder name used in the
// move and folder tests.
const std::string kRazobrannye = "\"&BCAEMAQ3BD4EMQRABDAEPQQ9BEsENQ-\"";

// The client learns the server's capabilities from the bracketed list in the greeting.
ScriptedPeer &Greeting(ScriptedPeer &peer, const std::string &capabilities) {
  return peer.Line("* OK [CAPABILITY IMAP4rev1 " + capabilities + "] ready");
}

// Greeted and logged in with LOGIN (tag A0001); the log-in's OK announces afterLogin.
ScriptedPeer &LoggedIn(ScriptedPeer &peer, const std::string &afterLogin = "IMAP4rev1 MOVE") {
  // With only LITERAL+ offered there is no AUTH=PLAIN, so the client logs in with LOGIN as its
  // first command, A0001.
  return Greeting(peer, "LITERAL+").Reply("A0001 OK [CAPABILITY " + afterLogin + "] Logged in");
}

// Points the client at the scripted peer's port. Connect also greets and logs in, as the first
// command in each transcript shows.
void Connect(TIdIMAP4 &imap, const ScriptedPeer &peer, const std::string &password = "secret") {
  imap.Host = "127.0.0.1";
  imap.Port = peer.Port();
  imap.Username = "test";
  imap.Password = password;
  imap.ReadTimeout = 10000;
  imap.Connect();
}
} // namespace

// One session walks through select, search, header fetch, body fetch and logout, with untagged
// lines the client must absorb between tagged replies.
TEST(IMAP4, SelectSearchHeadersBodyAndLogout) {
  // The message holds lines that look like a closing parenthesis, an untagged EXISTS and the
  // tagged OK for A0005. Sent as a literal, it must be taken as exactly the announced number of
  // bytes and not parsed.
  const std::string message = "Subject: hi\r\n\r\n) not the end\r\n* 9 EXISTS\r\nA0005 OK fake\r\n";
  ScriptedPeer peer;
  LoggedIn(peer)
      .Reply("* FLAGS (\\Seen \\Deleted)")
      .Line("* 3 EXISTS")
      .Line("* 0 RECENT")
      .Line("* OK [UIDVALIDITY 1700] UIDs valid")
      .Line("* OK [UIDNEXT 12] Predicted next UID")
      .Line("A0002 OK [READ-WRITE] Select completed")
      .Reply("* SEARCH 11 4")
      .Line("* 4 EXISTS") // new mail in the middle of a command
      .Line("* SEARCH 7")
      .Line("A0003 OK Search completed")
      .Reply("* 1 FETCH (UID 4 RFC822.SIZE 120 BODY[HEADER] {14}\r\nSubject: a\r\n\r\n)")
      .Line("* 2 FETCH (FLAGS (\\Seen))")
      .Line("* 3 FETCH (UID 11 BODY[HEADER] \"X: y\" RFC822.SIZE 9)")
      .Line("A0004 OK Fetch completed")
      .Reply("* 2 FETCH (UID 7 BODY[] {" + std::to_string(message.size()) + "}\r\n" + message + ")")
      .Line("A0005 OK Fetch completed")
      .Reply("* BYE Logging out")
      .Line("A0006 OK Logout completed")
      .Start();
  TIdIMAP4 imap;
  Connect(imap, peer);
  EXPECT_TRUE(imap.HasCapability("move"));
  // Capabilities in the log-in OK replace those of the greeting, and matching ignores letter case,
  // as 'move' shows.
  EXPECT_FALSE(imap.HasCapability("LITERAL+")); // replaced by what the log-in announced
  const TImapMailboxStatus status = imap.Select("INBOX");
  EXPECT_EQ(status.Exists, 3u);
  EXPECT_EQ(status.UidValidity, 1700u);
  EXPECT_EQ(status.UidNext, 12u);
  // UIDs from both SEARCH lines are merged and sorted, and the EXISTS that arrived between them
  // updates the mailbox state.
  EXPECT_EQ(imap.SearchAllUids(), (std::vector<std::uint32_t>{4, 7, 11}));
  EXPECT_EQ(imap.Mailbox().Exists, 4u);
  // UIDs are sent sorted as '4,7,11'. A FETCH line without UID or header, here the FLAGS one, adds
  // nothing, so two results come back in response order. A header may arrive as a literal or as a
  // quoted string.
  const std::vector<TImapHeaderInfo> headers = imap.FetchHeaders({11, 4, 7});
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0].Uid, 4u);
  EXPECT_EQ(headers[0].Size, 120);
  EXPECT_EQ(headers[0].Header, "Subject: a\r\n\r\n");
  EXPECT_EQ(headers[1].Uid, 11u);
  EXPECT_EQ(headers[1].Size, 9);
  EXPECT_EQ(headers[1].Header, "X: y");
  TIdMemoryStream body;
  // FetchMessage returns the number of bytes written to the stream, here the whole literal, which
  // is within the 1000-byte limit.
  EXPECT_EQ(imap.FetchMessage(7, body, 1000), static_cast<std::int64_t>(message.size()));
  EXPECT_EQ(body.DataString(), message);
  // After BYE and a tagged OK, Logout returns true and leaves the client disconnected.
  EXPECT_TRUE(imap.Logout());
  EXPECT_FALSE(imap.IsConnected());
  // The transcript checks each command's exact text and that the tag rises by one per command.
  EXPECT_EQ(peer.Transcript(),
            (Lines{"A0001 LOGIN \"test\" \"secret\"", "A0002 SELECT \"INBOX\"", "A0003 UID SEARCH ALL",
                   "A0004 UID FETCH 4,7,11 (UID RFC822.SIZE BODY.PEEK[HEADER])",
                   "A0005 UID FETCH 7 BODY.PEEK[]", "A0006 LOGOUT"}));
}

// Each case scripts a server that offers a different log-in route and checks the exact commands
// the client sends for it.
TEST(IMAP4, LogInByWhatTheServerOffers) {
  const std::string plain = "AHKbd6ARj5DpvdJ0";        // base64 of "\0test\0secret"
  const std::string cyrillic = "\xF2\xE0\xE9\xED\xE0"; // "тайна" in Windows-1251
  const std::string cyrillicUtf8 = mv::Win1251ToUtf8(cyrillic);
  const struct {
    const char *name;
    std::string password;
    std::function<void(ScriptedPeer &)> script;
    Lines transcript;
  } cases[] = {
      {"AUTH=PLAIN with SASL-IR",
       "secret",
       [](ScriptedPeer &p) { Greeting(p, "AUTH=PLAIN SASL-IR").Reply("A0001 OK [CAPABILITY IMAP4rev1] in"); },
       {"A0001 AUTHENTICATE PLAIN " + plain}},
      {"AUTH=PLAIN asks with +",
       "secret",
       [](ScriptedPeer &p) {
         // Without SASL-IR the client sends AUTHENTICATE PLAIN alone, waits for '+', then sends
         // the base64 line. Because that OK carries no capabilities, it then asks for them with
         // CAPABILITY.
         Greeting(p, "AUTH=PLAIN")
             .Reply("+ ")
             .Reply("A0001 OK in")
             .Reply("* CAPABILITY IMAP4rev1")
             .Line("A0002 OK");
       },
       {"A0001 AUTHENTICATE PLAIN", plain, "A0002 CAPABILITY"}},
      {"LOGINDISABLED",
       "secret",
       [](ScriptedPeer &p) {
         // With LOGINDISABLED offered, the client uses AUTHENTICATE PLAIN instead of LOGIN, here
         // with the initial response inline.
         Greeting(p, "LOGINDISABLED SASL-IR").Reply("A0001 OK [CAPABILITY IMAP4rev1] in");
       },
       {"A0001 AUTHENTICATE PLAIN " + plain}},
      {"no capabilities in the greeting",
       "pa\"ss\\",
       [](ScriptedPeer &p) {
         // A greeting without capabilities makes the client ask for them first. The password's
         // quote and backslash are escaped inside the quoted LOGIN string.
         p.Line("* OK hello")
             .Reply("* CAPABILITY IMAP4rev1")
             .Line("A0001 OK")
             .Reply("A0002 OK [CAPABILITY IMAP4rev1] in");
       },
       {"A0001 CAPABILITY", "A0002 LOGIN \"test\" \"pa\\\"ss\\\\\""}},
      {"8-bit password waits for +",
       cyrillic,
       [](ScriptedPeer &p) {
         // A password with 8-bit bytes goes as a UTF-8 literal: five letters of two bytes each
         // give {10}. Without LITERAL+ the client waits for the '+'; the next case's LITERAL+
         // gives {10+} with no wait.
         Greeting(p, "").Read().Line("+ go on").Reply("A0001 OK [CAPABILITY IMAP4rev1] in");
       },
       {"A0001 LOGIN \"test\" {10}", cyrillicUtf8}},
      {"8-bit password with LITERAL+",
       cyrillic,
       [](ScriptedPeer &p) { Greeting(p, "LITERAL+").Read().Reply("A0001 OK [CAPABILITY IMAP4rev1] in"); },
       {"A0001 LOGIN \"test\" {10+}", cyrillicUtf8}},
      {"PREAUTH", "secret", [](ScriptedPeer &p) { p.Line("* PREAUTH [CAPABILITY IMAP4rev1] welcome"); }, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPeer peer;
    c.script(peer);
    peer.Start();
    TIdIMAP4 imap;
    Connect(imap, peer, c.password);
    // A PREAUTH greeting needs no log-in, so that case's transcript is empty.
    EXPECT_TRUE(imap.IsConnected());
    // DropConnection ends the session without LOGOUT, so the transcript holds only the log-in
    // commands.
    imap.DropConnection();
    EXPECT_EQ(peer.Transcript(), c.transcript);
  }
}

// Each case makes a step fail, then checks the error's class, code and text and whether the
// connection survives.
TEST(IMAP4, RefusalsAndBrokenSessions) {
  const std::string login = "A0001 LOGIN \"test\" \"secret\"";
  using Run = std::function<void(TIdIMAP4 &, const ScriptedPeer &)>;
  // Logs in, then does action.
  const auto after = [](std::function<void(TIdIMAP4 &)> action) -> Run {
    // Wraps an action so that it runs after a normal connect and log-in.
    return [action = std::move(action)](TIdIMAP4 &imap, const ScriptedPeer &peer) {
      Connect(imap, peer);
      action(imap);
    };
  };
  const Run connectOnly = [](TIdIMAP4 &imap, const ScriptedPeer &peer) { Connect(imap, peer); };
  const struct {
    const char *name;
    std::function<void(ScriptedPeer &)> script;
    Run run;
    int replyCode;    // 2 NO, 3 BAD, 0 another failure
    std::string text; // UTF-8
    bool stillConnected;
    Lines transcript;
  } cases[] = {
      {"refused password",
       [](ScriptedPeer &p) {
         // A refused log-in is a reply error with the NO code, its text keeps the bracketed
         // response code, and the client disconnects.
         Greeting(p, "").Reply("A0001 NO [AUTHENTICATIONFAILED] Authentication failed.");
       },
       connectOnly,
       2,
       "[AUTHENTICATIONFAILED] Authentication failed.\r\n",
       false,
       {login}},
      {"literal refused before its bytes",
       [](ScriptedPeer &p) { Greeting(p, "").Reply("A0001 NO too long"); },
       [](TIdIMAP4 &imap, const ScriptedPeer &peer) { Connect(imap, peer, "\xF2\xE0\xE9\xED\xE0"); },
       2,
       "too long\r\n",
       false,
       {"A0001 LOGIN \"test\" {10}"}},
      {"STARTTLS refused",
       [](ScriptedPeer &p) { Greeting(p, "STARTTLS").Reply("A0001 BAD not now"); },
       [](TIdIMAP4 &imap, const ScriptedPeer &peer) {
         // STARTTLS is sent before any log-in. A BAD answer gives a plain EIdException with a
         // Windows-1251 message, and the connection is closed.
         imap.TLS.Mode = TIdTLSOptions::tlsStartTLS;
         Connect(imap, peer);
       },
       0,
       "Сервер IMAP отказался перейти на защищённое соединение (STARTTLS): not now\r\n",
       false,
       {"A0001 STARTTLS"}},
      {"greeting BYE",
       [](ScriptedPeer &p) { p.Line("* BYE too busy"); },
       connectOnly,
       0,
       "The IMAP server refused the connection: too busy",
       false,
       {}},
      {"SELECT refused",
       [](ScriptedPeer &p) { LoggedIn(p).Reply("A0002 BAD Error in IMAP command"); },
       after([](TIdIMAP4 &imap) { imap.Select("INBOX"); }),
       3,
       "Error in IMAP command\r\n",
       true,
       {login, "A0002 SELECT \"INBOX\""}},
      {"BYE in the middle",
       [](ScriptedPeer &p) { LoggedIn(p).Reply("* BYE shutting down"); },
       after([](TIdIMAP4 &imap) { imap.Noop(); }),
       0,
       "The IMAP server closed the session: shutting down",
       false,
       {login, "A0002 NOOP"}},
      {"header literal over the limit",
       [](ScriptedPeer &p) { LoggedIn(p).Reply("* 1 FETCH (UID 1 BODY[HEADER] {99999999}"); },
       after([](TIdIMAP4 &imap) { imap.FetchHeaders({1}); }),
       0,
       "Malformed IMAP response: a literal of 99999999 bytes",
       false,
       {login, "A0002 UID FETCH 1 (UID RFC822.SIZE BODY.PEEK[HEADER])"}},
      {"message over the caller's limit",
       [](ScriptedPeer &p) { LoggedIn(p).Reply("* 1 FETCH (UID 5 BODY[] {2000}"); },
       after([](TIdIMAP4 &imap) {
         // The announced 2000-byte literal is refused against the 1000-byte limit, ending the
         // connection.
         TIdMemoryStream sink;
         imap.FetchMessage(5, sink, 1000);
       }),
       0,
       "The message has 2000 bytes, more than 1000 allowed",
       false,
       {login, "A0002 UID FETCH 5 BODY.PEEK[]"}},
      {"another command's tag",
       [](ScriptedPeer &p) { LoggedIn(p).Reply("A0009 OK"); },
       after([](TIdIMAP4 &imap) { imap.Noop(); }),
       0,
       "Malformed IMAP response: tag A0009 instead of A0002",
       false,
       {login, "A0002 NOOP"}},
      {"garbage",
       [](ScriptedPeer &p) { LoggedIn(p).Reply("* 1 FETCH (UID \"7)"); },
       after([](TIdIMAP4 &imap) { imap.Noop(); }),
       0,
       "Malformed IMAP response: quoted string without its end",
       false,
       {login, "A0002 NOOP"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPeer peer;
    c.script(peer);
    peer.Start();
    TIdIMAP4 imap;
    // The reply-error handler comes before the general one, so reply errors are checked with their
    // code, and any other EIdException must belong to a case marked 0.
    try {
      c.run(imap, peer);
      // Reached only when the case did not throw.
      ADD_FAILURE() << "no error";
    } catch (const EIdImapReplyError &e) {
      EXPECT_EQ(e.ReplyErrorCode(), c.replyCode);
      EXPECT_EQ(e.Message(), c.text);
    } catch (const EIdException &e) {
      EXPECT_EQ(c.replyCode, 0);
      // Other errors carry Windows-1251 text, converted here to compare with the UTF-8
      // expectations.
      EXPECT_EQ(mv::Win1251ToUtf8(e.Message()), c.text);
    }
    // Of these cases, only the refused SELECT leaves the session connected; every other failure
    // here also drops the connection.
    EXPECT_EQ(imap.IsConnected(), c.stillConnected);
    imap.DropConnection();
    EXPECT_EQ(peer.Transcript(), c.transcript);
  }
}

// With MOVE one UID MOVE does the job. Otherwise the client sends UID COPY and UID STORE of
// \Deleted, then UID EXPUNGE with UIDPLUS or a plain EXPUNGE without it.
TEST(IMAP4, MoveUsesMoveOrCopiesMarksAndExpunges) {
  const struct {
    std::string capabilities;
    Lines commands;
  } cases[] = {
      {"IMAP4rev1 MOVE UIDPLUS", {"A0002 UID MOVE 3:4,8 " + kRazobrannye}},
      {"IMAP4rev1 UIDPLUS",
       {"A0002 UID COPY 3:4,8 " + kRazobrannye, "A0003 UID STORE 3:4,8 +FLAGS.SILENT (\\Deleted)",
        "A0004 UID EXPUNGE 3:4,8"}},
      {"IMAP4rev1",
       {"A0002 UID COPY 3:4,8 " + kRazobrannye, "A0003 UID STORE 3:4,8 +FLAGS.SILENT (\\Deleted)",
        "A0004 EXPUNGE"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.capabilities);
    ScriptedPeer peer;
    LoggedIn(peer, c.capabilities);
    // Every command gets an untagged EXPUNGE and then a tagged OK, the tag taken from the first
    // five characters of the expected command.
    for (std::size_t i = 0; i < c.commands.size(); ++i)
      peer.Reply("* 1 EXPUNGE").Line(c.commands[i].substr(0, 5) + " OK done");
    peer.Start();
    TIdIMAP4 imap;
    Connect(imap, peer);
    // UIDs given as 8, 3, 4 go out sorted and compressed as '3:4,8'. The folder name is handed
    // over in Windows-1251.
    imap.MoveMessages({8, 3, 4}, mv::Utf8ToWin1251("Разобранные"));
    imap.DropConnection();
    Lines want = {"A0001 LOGIN \"test\" \"secret\""};
    want.insert(want.end(), c.commands.begin(), c.commands.end());
    EXPECT_EQ(peer.Transcript(), want);
  }
}

// Idle returns true when EXISTS or RECENT arrives, even a RECENT before the '+', and false when
// the time runs out. FETCH lines do not count as new mail.
TEST(IMAP4, IdleEndsOnNewMailAfterItsTimeOrWhenTheCallerStops) {
  const struct {
    const char *name;
    std::function<void(ScriptedPeer &)> script;
    bool newMail;
    bool callerStops = false; // asked whether to go on, the caller says no
  } cases[] = {
      {"EXISTS",
       [](ScriptedPeer &p) {
         p.Line("+ idling")
             .Line("* 2 FETCH (FLAGS (\\Seen))")
             .Line("* 5 EXISTS")
             .Reply("A0002 OK Idle completed");
       },
       true},
      {"RECENT before the +",
       [](ScriptedPeer &p) { p.Line("* 1 RECENT").Line("+ idling").Reply("A0002 OK done"); }, true},
      {"nothing happens", [](ScriptedPeer &p) { p.Line("+ idling").Reply("A0002 OK done"); }, false},
      {"the caller stops", [](ScriptedPeer &p) { p.Line("+ idling").Reply("A0002 OK done"); }, false, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPeer peer;
    // After log-in the peer reads the IDLE command before the case's script answers it.
    LoggedIn(peer).Read();
    c.script(peer);
    peer.Start();
    TIdIMAP4 imap;
    Connect(imap, peer);
    int asked = 0;
    if (c.callerStops) {
      // A wait far beyond the test's time limit: only the stop can end it.
      EXPECT_FALSE(imap.Idle(24 * 3600 * 1000, [&asked] { return ++asked < 3; }));
      // The callback returns true, true, then false, so the client asks three times and stops on
      // the third answer.
      EXPECT_EQ(asked, 3);
    } else {
      // 200 is the idle time. In each case the client ends with DONE and stays connected.
      EXPECT_EQ(imap.Idle(200), c.newMail);
    }
    EXPECT_TRUE(imap.IsConnected());
    imap.DropConnection();
    EXPECT_EQ(peer.Transcript(), (Lines{"A0001 LOGIN \"test\" \"secret\"", "A0002 IDLE", "DONE"}));
  }
}

TEST(IMAP4, UidsFromAFirstOneFoldersAndGoneMessages) {
  ScriptedPeer peer;
  LoggedIn(peer)
      .Reply("* SEARCH 3") // "5:*" matched the highest UID, 3
      .Line("A0002 OK")
      .Reply("* SEARCH 5 9")
      .Line("A0003 OK")
      .Reply("A0004 OK nothing listed")
      .Reply("A0005 OK created")
      .Reply("* LIST (\\HasNoChildren) \"/\" \"&BCAEMAQ3BD4EMQRABDAEPQQ9BEsENQ-\"")
      .Line("A0006 OK")
      .Reply("* 1 FETCH (FLAGS (\\Seen))") // no body: the UID is gone
      .Line("A0007 OK")
      .Reply("* 1 FETCH (UID 9 BODY[] \"\")")
      .Line("A0008 OK")
      .Start();
  TIdIMAP4 imap;
  Connect(imap, peer);
  // '5:*' matches the highest UID even when it is below 5, so the 3 returned is left out and the
  // result is empty.
  EXPECT_TRUE(imap.SearchUidsFrom(5).empty());
  EXPECT_EQ(imap.SearchUidsFrom(5), (std::vector<std::uint32_t>{5, 9}));
  const std::string folder = mv::Utf8ToWin1251("Разобранные");
  // The first call finds nothing listed and creates the folder; the second finds it listed and
  // sends no CREATE.
  imap.EnsureMailbox(folder);
  imap.EnsureMailbox(folder);
  TIdMemoryStream sink;
  // -1 means the UID is gone (a FETCH without a body); 0 means an empty body given as an empty
  // quoted string.
  EXPECT_EQ(imap.FetchMessage(4, sink, 100), -1);
  EXPECT_EQ(imap.FetchMessage(9, sink, 100), 0);
  imap.DropConnection();
  EXPECT_EQ(peer.Transcript(), (Lines{"A0001 LOGIN \"test\" \"secret\"", "A0002 UID SEARCH UID 5:*",
                                      "A0003 UID SEARCH UID 5:*", "A0004 LIST \"\" " + kRazobrannye,
                                      "A0005 CREATE " + kRazobrannye, "A0006 LIST \"\" " + kRazobrannye,
                                      "A0007 UID FETCH 4 BODY.PEEK[]", "A0008 UID FETCH 9 BODY.PEEK[]"}));
}
