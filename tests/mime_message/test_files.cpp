/*
 * Tests messages written to files or streams and read back. It covers composed messages,
 * attachments, nested MIME, the shapes a file's end can take, writing only headers and a load
 * failure. It also covers the end text the file source adds when read a byte at a time, how a
 * connection reader recovers after a failed message, and overwriting an older file. TempPath gives
 * a path no file holds, and Bytes gives a repeatable payload.
 */
#include "MessageTestUtil.h"

#include "mime/IdException.h"
#include "platform/FileSystem.h"
#include "tests/support/ExpectError.h"

#include <gtest/gtest.h>

#include <cmath>

using mvtest::ExpectError;

using namespace testutil;

namespace {
// NewTempFile creates a file and deleting it frees the name, so a test can create it later with
// fmCreate or WriteToFile.
std::string TempPath() {
  std::string p = mv::NewTempFile("mvtest");
  mv::DeleteFileAt(p);
  return p;
}

std::string Bytes(size_t n, int seed) {
  std::string s(n, '\0');
  // (i * 31) alone would repeat every 256 bytes; adding i / 97 shifts the pattern every 97 bytes.
  // With seed 1: i=0 gives 1, i=1 gives 32, and i=97 gives 3009 & 0xFF = 193.
  for (size_t i = 0; i < n; ++i)
    s[i] = static_cast<char>((i * 31 + seed + i / 97) & 0xFF);
  return s;
}
} // namespace

TEST(MessageFile, ComposedMessageRoundTrip) {
  const std::string path = TempPath();
  TIdMessage m;
  m.From.SetText("Ivan <ivan@x.org>");
  m.Recipients.SetAddressesText("a@x.org, b@x.org");
  m.CCList.SetAddressesText("c@x.org");
  m.Subject = "\xCE\xF2\xF7\xB8\xF2 \xE7\xE0 2026 \xE3\xEE\xE4";
  // The lone "." line must be written dot-stuffed, and it must come back as "." along with the
  // empty line and the 8-bit line.
  m.Body = {"line", ".", "", "\xCF\xF0\xE8\xE2\xE5\xF2"};
  const TDateTime before = mv::Now();
  m.WriteToFile(path);
  EXPECT_NE(ReadBytes(path).find("\r\n..\r\n"), std::string::npos);

  TIdMessage back;
  back.ReadFromFile(path);
  EXPECT_EQ(back.Subject, m.Subject);
  EXPECT_EQ(back.From.Text(), m.From.Text());
  EXPECT_EQ(back.Recipients.AddressesText(), m.Recipients.AddressesText());
  EXPECT_EQ(back.CCList.AddressesText(), m.CCList.AddressesText());
  EXPECT_EQ(back.Body, m.Body);
  // TDateTime counts days, so 2.0 / 86400 is two seconds between the write and the Date read back.
  EXPECT_LT(std::fabs(back.Date - before), 2.0 / 86400);
  mv::DeleteFileAt(path);
}

TEST(MessageFile, AttachmentsRoundTrip) {
  const std::string a1 = TempPath(), a2 = TempPath(), path = TempPath();
  {
    TIdFileStream f1(a1, TIdFileMode::fmCreate);
    f1.WriteString(Bytes(10000, 1));
    TIdFileStream f2(a2, TIdFileMode::fmCreate);
    f2.WriteString("");
  }
  TIdMessage m;
  m.Body = {"text", ".dot"};
  // AddAttachment returns the new part, so its name is set in place; the second file is empty.
  m.Parts.AddAttachment(a1).FileName = "\xEE\xF2\xF7\xE5\xF2.zip";
  m.Parts.AddAttachment(a2).FileName = "empty.txt";
  m.WriteToFile(path);

  TIdMessage back;
  back.ReadFromFile(path);
  // One text part and two attachments. The message Body becomes the MIME preamble line plus an
  // empty line, and the original lines move into the first text part.
  ASSERT_EQ(back.Parts.Count(), 3);
  EXPECT_EQ(back.Body, (TIdLines{"This is a multi-part message in MIME format", ""}));
  EXPECT_EQ(TextAt(back, 0)->Body, (TIdLines{"text", ".dot"}));
  EXPECT_EQ(AttachmentAt(back, 0)->FileName, "\xEE\xF2\xF7\xE5\xF2.zip");
  EXPECT_EQ(ReadBytes(AttachmentAt(back, 0)->StoredPath), Bytes(10000, 1));
  EXPECT_EQ(AttachmentAt(back, 1)->FileName, "empty.txt");
  EXPECT_EQ(ReadBytes(AttachmentAt(back, 1)->StoredPath), "");
  // The attached files are the user's and stay.
  EXPECT_TRUE(mv::FileExists(a1));
  for (const std::string &p : {a1, a2, path})
    mv::DeleteFileAt(p);
}

TEST(MessageFile, ReadWriteReadKeepsAttachmentsAndTextOfNestedMail) {
  // HTML mail with an inline picture and an attachment, as mail clients send it.
  const std::string text = Crlf({"From: a@x.org",
                                 "Subject: nested",
                                 "MIME-Version: 1.0",
                                 "Content-Type: multipart/mixed; boundary=\"M\"",
                                 "",
                                 "This is a multi-part message in MIME format.",
                                 "--M",
                                 "Content-Type: multipart/related; boundary=\"R\"",
                                 "",
                                 "--R",
                                 "Content-Type: multipart/alternative; boundary=\"A\"",
                                 "",
                                 "--A",
                                 "Content-Type: text/plain; charset=windows-1251",
                                 "Content-Transfer-Encoding: quoted-printable",
                                 "",
                                 "=CF=F0=E8=E2=E5=F2",
                                 "..",
                                 "--A",
                                 "Content-Type: text/html",
                                 "Content-Transfer-Encoding: base64",
                                 "",
                                 "PGI+aGk8L2I+",
                                 "--A--",
                                 "--R",
                                 "Content-Type: image/png; name=p.png",
                                 "Content-ID: <p1>",
                                 "Content-Transfer-Encoding: base64",
                                 "",
                                 "iVBORw0KGgo=",
                                 "--R--",
                                 "--M",
                                 "Content-Type: application/pdf; name=\"doc.pdf\"",
                                 "Content-Disposition: attachment; filename=\"doc.pdf\"",
                                 "Content-Transfer-Encoding: 7bit",
                                 "",
                                 "%PDF",
                                 "--M--",
                                 ""});
  TIdMessage first;
  ReadMessageText(first, text);
  const std::string written = WriteMessageText(first);
  TIdMessage second;
  ReadMessageText(second, written);

  // Lists text lines and attachment names with bytes in part order; a text part with no lines adds
  // nothing.
  auto summary = [](TIdMessage &m) {
    std::vector<std::string> out;
    for (int i = 0; i < m.Parts.Count(); ++i) {
      if (auto *a = dynamic_cast<TIdAttachment *>(&m.Parts[i]))
        out.push_back("A " + a->FileName + " " + ReadBytes(a->StoredPath));
      else if (auto *t = dynamic_cast<TIdText *>(&m.Parts[i]); t && !t->Body.empty())
        for (std::string_view l : t->Body)
          out.push_back("T " + std::string(l));
    }
    return out;
  };
  // The "..." line of the QP part is dot-stuffed, so the text holds ".". Both the first read and
  // the read of its written copy must give this same list.
  const std::vector<std::string> expected = {"T \xCF\xF0\xE8\xE2\xE5\xF2", "T .", "T <b>hi</b>",
                                             "A p.png \x89PNG\r\n\x1A\n", "A doc.pdf %PDF"};
  EXPECT_EQ(summary(first), expected);
  EXPECT_EQ(summary(second), expected);
  // No multipart type is ever written on a text part.
  EXPECT_EQ(written.find("Content-Type: multipart/alternative\r\n"), std::string::npos);
}

// A missing break after the last line adds no empty line, whether the file ends in nothing, CR LF
// or a lone CR. Empty input gives no header lines and no body.
TEST(MessageFile, FilesWithoutEndLine) {
  TIdMessage a;
  ReadMessageText(a, "Subject: s\r\n\r\nlast line without break");
  EXPECT_EQ(a.Body, (TIdLines{"last line without break"}));
  TIdMessage b;
  ReadMessageText(b, "Subject: s\r\n\r\nbody\r\n");
  EXPECT_EQ(b.Body, (TIdLines{"body"}));
  TIdMessage c;
  ReadMessageText(c, "Subject: s\r\n\r\nbody\r");
  EXPECT_EQ(c.Body, (TIdLines{"body"}));
  TIdMessage empty;
  ReadMessageText(empty, "");
  EXPECT_EQ(empty.HeaderLines.Count(), 0);
  EXPECT_TRUE(empty.Body.empty());
  // A file that has its own end line gets a second one that is never read.
  TIdMessage d;
  // The file's own "." line ends the body, so the end text the source appends after it is never
  // reached.
  ReadMessageText(d, "Subject: s\r\n\r\nx\r\n.\r\n");
  EXPECT_EQ(d.Body, (TIdLines{"x"}));
}

TEST(MessageFile, HeadersOnly) {
  TIdMessage m;
  m.Subject = "s";
  m.Body = {"body"};
  const std::string written = WriteMessageText(m, true);
  // With headersOnly the output ends in the empty line after the header and holds no body.
  EXPECT_EQ(written.substr(written.size() - 4), "\r\n\r\n");
  EXPECT_EQ(written.find("body"), std::string::npos);
  TIdMemoryStream full(WriteMessageText(m));
  TIdMessage back;
  // The second argument makes the read stop after the header, so Body stays empty although the
  // stream holds one.
  back.ReadFromStream(full, true);
  EXPECT_EQ(back.Subject, "s");
  EXPECT_TRUE(back.Body.empty());
}

TEST(MessageFile, MissingFileFailsAndKeepsMessage) {
  TIdMessage m;
  m.Subject = "kept";
  ExpectError<EIdMessageCannotLoad>([&] { m.ReadFromFile("/nonexistent/x.eml"); },
                                    "Cannot load message from file /nonexistent/x.eml");
  // The load fails with the path in the text, and the Subject shows the message was left as it
  // was.
  EXPECT_EQ(m.Subject, "kept");
}

TEST(MessageFileSource, EndTextJoinsTheLastByte) {
  struct Case {
    std::string content, expected;
  } cases[] = {{"a\r\n", "a\r\n.\r\n"}, {"a\r", "a\r\n.\r\n"}, {"a", "a\r\n.\r\n"}, {"", "\r\n.\r\n"}};
  for (const Case &c : cases) {
    // Whatever the file's last bytes, the source yields its lines and then a "." line. A trailing
    // lone CR ends a line, and empty content gives one empty line before ".". A read after "."
    // throws.
    TIdMemoryStream in(c.content);
    // One byte at a time: the end text must not depend on how the file is read.
    mv::MessageFileSource lines(in, 1);
    std::string got;
    for (std::string_view line; line != ".";) {
      line = lines.ReadLineView();
      got.append(line).append("\r\n");
    }
    EXPECT_EQ(got, c.expected);
    EXPECT_THROW(lines.ReadLineView(), EIdException);
  }
}

TEST(FailedMessage, ConnectionIsLeftAfterTheMessageEnd) {
  // Each failing message is followed by a good one on the same connection.
  const std::string good = Crlf({"Subject: good", "", "fine", "."});
  const std::string longHeader = Crlf({"Subject: " + std::string(20000, 'x'), "", "body", "."});
  // The failing inputs are a 20000-byte header line, a 17001-byte body line in an unclosed part,
  // and a UUE block with a bad data line. The ".x" line after the long line is not the end line,
  // so skipping must go past it to ".".
  const std::string longBodyLine =
      Crlf({"Content-Type: multipart/mixed; boundary=b", "", "--b", "Content-Type: text/plain", "",
            std::string(17000, 'y') + ".", ".x", "."});
  const std::string badUue = Crlf({"Subject: u", "", "begin 644 a", "{{{{", "more", "end", "."});
  for (const std::string &bad : {longHeader, longBodyLine, badUue}) {
    // Each failing message is read first and must throw; the same reader must then yield the good
    // message whole.
    StreamReader stream(bad + good);
    TIdMessage first;
    EXPECT_THROW(stream.reader.ReadMessage(first), EIdException);
    TIdMessage second;
    stream.reader.ReadMessage(second);
    EXPECT_EQ(second.Subject, "good");
    EXPECT_EQ(second.Body, (TIdLines{"fine"}));
  }
}

TEST(FailedMessage, HeaderReadUpToEndLineSkipsTheEmptyLine) {
  // The reply to TOP n 0: header lines, an empty line and the end line.
  StreamReader stream(Crlf({"Subject: top", "X-A: 1", "", ".", "Subject: next", "", "."}));
  TIdMessage m;
  // Reading up to "." returns that line and skips the empty one before it, so the header holds
  // just two lines.
  EXPECT_EQ(stream.reader.ReadMessageHeader(m, "."), ".");
  EXPECT_EQ(m.HeaderLines.Lines(), (std::vector<std::string>{"Subject: top", "X-A: 1"}));
  TIdMessage next;
  // With no end line given, reading stops at the empty line after the header and returns it.
  EXPECT_EQ(stream.reader.ReadMessageHeader(next), "");
  EXPECT_EQ(next.Subject, "next");
}

TEST(MessageFile, WriteToFileReplacesAnOlderFile) {
  const std::string path = TempPath();
  {
    TIdFileStream old(path, TIdFileMode::fmCreate);
    old.WriteString(std::string(100000, 'o'));
  }
  TIdMessage m;
  m.Body = {"new"};
  m.WriteToFile(path);
  const std::string bytes = ReadBytes(path);
  // No run of old bytes remains and the size is small, so the file is truncated, not overwritten
  // in place. It also ends with the written end line.
  EXPECT_EQ(bytes.find(std::string(20, 'o')), std::string::npos);
  EXPECT_LT(bytes.size(), 1000u);
  EXPECT_EQ(bytes.substr(bytes.size() - 10), "\r\nnew\r\n.\r\n");
  mv::DeleteFileAt(path);
}
