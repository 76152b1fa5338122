/*
 * Tests for reading MIME messages into TIdMessage. Each case feeds CRLF text through
 * ReadMessageText and checks how the header, body lines, text parts and stored attachment files
 * come out. The cases cover dot-terminated input and dot unstuffing, single-part and nested
 * multipart layouts, and the rules that sort parts into texts and attachments. They also cover
 * base64, UUE and XXE decoding, who removes the temporary files that attachments are stored in,
 * and how a failing store leaves the surrounding line stream. AttachmentAt and TextAt count
 * attachments and texts separately, so AttachmentAt(m, 1) is the second attachment whatever texts
 * lie between.
 */
#include "MessageTestUtil.h"
#include "tests/support/Base64Lines.h"

#include "mime/IdCoderMIME.h"
#include "mime/IdCoderUUE.h"
#include "platform/FileSystem.h"
#include "tests/support/ExpectError.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using mvtest::Base64Lines;
using mvtest::ExpectError;
using namespace testutil;

namespace {
// Makes n bytes that cover every byte value, NUL and high bytes included. Byte i is (i*7 + i/256)
// mod 256: i=1 gives 7, and i=300 gives 2100+1=2101, which is 53. The i/256 term shifts each
// 256-byte block by one (i=256 gives 1 where i=0 gave 0), so the blocks do not repeat exactly.
std::string BinaryBytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i)
    s[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return s;
}
} // namespace

// A line holding only a dot ends the message, even right after the header. Nothing after it
// becomes body and no parts are made, while the header fields before it are still parsed.
TEST(Reader, HeaderEndingInEndLineReadsNoBody) {
  TIdMessage m;
  ReadMessageText(m, "Subject: x\r\n.\r\nBody: not read\r\n");
  EXPECT_EQ(m.Subject, "x");
  EXPECT_TRUE(m.Body.empty());
  EXPECT_EQ(m.Parts.Count(), 0);
}

// Without a multipart type the body is kept as raw lines, and the base64 text is not decoded into
// a part. Dot unstuffing still applies, turning '..x' into '.x'.
TEST(Reader, SinglePartEncodedBodyStaysUndecodedInBody) {
  TIdMessage m;
  ReadMessageText(m,
                  Crlf({"Content-Type: text/plain", "Content-Transfer-Encoding: base64", "", "YWJj", "..x"}));
  EXPECT_EQ(m.Body, (TIdLines{"YWJj", ".x"}));
  EXPECT_EQ(m.Parts.Count(), 0);
}

TEST(Reader, MixedWithTextAndPdfAttachment) {
  // The PDF signature is followed by 5000 bytes of every value, so a byte lost or changed in
  // base64 decoding or in the stored file shows up in the comparison.
  const std::string pdf = "%PDF-1.4\n" + BinaryBytes(5000);
  // The boundary is declared as XyZ but the lines use xyz and XYZ, so this also checks that
  // boundary lines match whatever their letter case. The closing line XYZ-- ends the multipart,
  // and 'epilogue' goes back to the message Body.
  std::string text =
      Crlf({"From: a@b.c", "Subject: report", "MIME-Version: 1.0",
            "Content-Type: multipart/mixed; boundary=\"XyZ\"", "", "preamble", "--XyZ",
            "Content-Type: text/plain; charset=windows-1251", "Content-Transfer-Encoding: base64", ""}) +
      Base64Lines("line one\r\nline two\r\n") +
      Crlf({"--xyz", "Content-Type: application/pdf", "Content-Disposition: attachment; filename=\"rep.pdf\"",
            "Content-Transfer-Encoding: base64", ""}) +
      Base64Lines(pdf) + Crlf({"--XYZ--", "epilogue"});
  TIdMessage m;
  ReadMessageText(m, text);
  // Lines outside every part are collected together in the message's own Body: the preamble before
  // the first boundary and the epilogue after the closing one.
  EXPECT_EQ(m.Body, (TIdLines{"preamble", "epilogue"}));
  ASSERT_EQ(m.Parts.Count(), 2);
  ASSERT_NE(TextAt(m, 0), nullptr);
  EXPECT_EQ(TextAt(m, 0)->Body, (TIdLines{"line one", "line two"}));
  // The text part keeps its full Content-Type value, charset parameter included, while its base64
  // body is decoded into lines.
  EXPECT_EQ(TextAt(m, 0)->ContentType(), "text/plain; charset=windows-1251");
  TIdAttachment *a = AttachmentAt(m, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->FileName, "rep.pdf");
  // The attachment's decoded bytes go to a file at StoredPath rather than into memory, and reading
  // that file back must give the exact PDF bytes.
  EXPECT_EQ(ReadBytes(a->StoredPath), pdf);
  // Each nested multipart pushes its boundary, and after the closing line the stack is back to
  // empty.
  EXPECT_EQ(m.BoundaryStack.Count(), 0);
}

// Seven parts exercise the rules for text versus attachment. A disposition of attachment, or a
// non-text type, makes an attachment even without any name, while text/html stays a text.
TEST(Reader, ClassifiesPartsByDispositionNameAndType) {
  std::string text = Crlf({"Content-Type: multipart/mixed; boundary=b",
                           "",
                           "--b",
                           "Content-Disposition: attachment",
                           "",
                           "x",
                           "--b",
                           "Content-Type: image/gif",
                           "",
                           "g",
                           "--b",
                           "Content-Type: text/html",
                           "",
                           "<p>",
                           "--b",
                           "Content-Type: application/octet-stream; name=a.zip",
                           "Content-Disposition: attachment; filename=b.zip",
                           "",
                           "z",
                           "--b",
                           "Content-Type: application/octet-stream; name=\"a.zip\"",
                           "Content-Disposition: attachment;",
                           "\tfilename=\"b.zip\"",
                           "",
                           "z",
                           "--b",
                           "Content-Type: application/octet-stream;",
                           " name=\"=?windows-1251?B?z/Du4uXw6uA=?=.txt\"",
                           "",
                           "y",
                           "--b",
                           "Content-Type: application/octet-stream; name=\"=?koi8-r?B?0NLP?=\"",
                           "",
                           "k",
                           "--b--"});
  TIdMessage m;
  ReadMessageText(m, text);
  ASSERT_EQ(m.Parts.Count(), 7);
  // Neither the first part (disposition without a filename) nor the GIF (no name at all) gets a
  // file name, yet the GIF's data is still stored.
  EXPECT_EQ(AttachmentAt(m, 0)->FileName, "");
  EXPECT_EQ(AttachmentAt(m, 1)->FileName, "");
  EXPECT_EQ(ReadBytes(AttachmentAt(m, 1)->StoredPath), "g");
  EXPECT_EQ(TextAt(m, 0)->Body, (TIdLines{"<p>"}));
  // When both are given, the disposition's filename wins over the type's name parameter. This
  // holds whether or not the values are quoted, and also when filename sits on a folded
  // continuation line starting with a tab.
  EXPECT_EQ(AttachmentAt(m, 2)->FileName, "b.zip");
  EXPECT_EQ(AttachmentAt(m, 3)->FileName, "b.zip");
  // Names written as encoded words come back decoded to the byte strings given here rather than
  // left in =?...?= form. This includes a name split across a folded line with '.txt' after it.
  EXPECT_EQ(AttachmentAt(m, 4)->FileName, "\xCF\xF0\xEE\xE2\xE5\xF0\xEA\xE0.txt");
  EXPECT_EQ(AttachmentAt(m, 5)->FileName, "\xEF\xF0\xEE");
}

// The inner multipart/alternative becomes a part of its own counted among the texts, so the two
// alternatives are texts 1 and 2. The line 'between', after the inner closing line and before the
// next outer boundary, lands in the message Body.
TEST(Reader, NestedAlternativeInsideMixed) {
  std::string text = Crlf({"Content-Type: multipart/mixed; boundary=outer",
                           "",
                           "--outer",
                           "Content-Type: multipart/alternative; boundary=inner",
                           "",
                           "--inner",
                           "Content-Type: text/plain",
                           "",
                           "plain",
                           "--inner",
                           "Content-Type: text/html",
                           "",
                           "<b>html</b>",
                           "--inner--",
                           "between",
                           "--outer",
                           "Content-Type: application/zip; name=a.zip",
                           "Content-Transfer-Encoding: base64",
                           "",
                           "UEsDBA==",
                           "--outer--"});
  TIdMessage m;
  ReadMessageText(m, text);
  // The alternative container, its two texts and the attachment.
  ASSERT_EQ(m.Parts.Count(), 4);
  EXPECT_EQ(TextAt(m, 1)->Body, (TIdLines{"plain"}));
  EXPECT_EQ(TextAt(m, 2)->Body, (TIdLines{"<b>html</b>"}));
  EXPECT_EQ(m.Body, (TIdLines{"between"}));
  EXPECT_EQ(AttachmentAt(m, 0)->FileName, "a.zip");
  // The base64 attachment after the nested container is still decoded and stored, byte for byte.
  EXPECT_EQ(ReadBytes(AttachmentAt(m, 0)->StoredPath), std::string("PK\x03\x04", 4));
}

TEST(Reader, ThreeLevelsWithMiddleClosingBetweenPartsKeepAllAttachments) {
  // mixed > related > alternative: the alternative closes, then the related
  // level closes while no part is being read; the attachment after it must
  // still come out.
  std::string text = Crlf({"Content-Type: multipart/mixed; boundary=M",
                           "",
                           "--M",
                           "Content-Type: multipart/related; boundary=R",
                           "",
                           "--R",
                           "Content-Type: multipart/alternative; boundary=A",
                           "",
                           "--A",
                           "Content-Type: text/plain",
                           "",
                           "t",
                           "--A",
                           "Content-Type: text/html",
                           "",
                           "h",
                           "--A--",
                           "",
                           "--R",
                           "Content-Type: image/png; name=p.png",
                           "Content-ID: <p1>",
                           "Content-Transfer-Encoding: base64",
                           "",
                           "iVBORw==",
                           "--R--",
                           "",
                           "--M",
                           "Content-Type: application/pdf; name=doc.pdf",
                           "Content-Transfer-Encoding: base64",
                           "",
                           "JVBERg==",
                           "--M--"});
  TIdMessage m;
  ReadMessageText(m, text);
  ASSERT_NE(AttachmentAt(m, 0), nullptr);
  ASSERT_NE(AttachmentAt(m, 1), nullptr);
  // Attachments come out in document order: the inline image from the related level comes before
  // the PDF that follows the closed level.
  EXPECT_EQ(AttachmentAt(m, 0)->FileName, "p.png");
  EXPECT_EQ(AttachmentAt(m, 1)->FileName, "doc.pdf");
  EXPECT_EQ(ReadBytes(AttachmentAt(m, 1)->StoredPath), "%PDF");
  EXPECT_EQ(m.BoundaryStack.Count(), 0);
}

// The inner alternative never gets its closing line. The outer boundary 'O' seen inside it must
// close the inner level and start the next outer part, so the attachment after it is still found.
TEST(Reader, MissingInnerClosingLineStillEndsAtOuterBoundary) {
  std::string text =
      Crlf({"Content-Type: multipart/mixed; boundary=O", "", "--O",
            "Content-Type: multipart/alternative; boundary=I", "", "--I", "Content-Type: text/plain", "", "t",
            "--O", "Content-Type: application/octet-stream; name=x.bin", "", "data", "--O--"});
  TIdMessage m;
  ReadMessageText(m, text);
  ASSERT_NE(AttachmentAt(m, 0), nullptr);
  EXPECT_EQ(AttachmentAt(m, 0)->FileName, "x.bin");
  // Text 0 is the alternative container itself, so the plain text inside it is text 1, and its
  // body stops at the outer boundary line.
  EXPECT_EQ(TextAt(m, 1)->Body, (TIdLines{"t"}));
}

// 200 bytes give 268 base64 characters (67 groups of 4), cut here into five 50-character lines and
// one of 18, each followed by two spaces. The decoder must ignore the trailing blanks and join
// lines of any length.
TEST(Reader, Base64WithOddLineLengthsAndTrailingBlanksDecodes) {
  const std::string bytes = BinaryBytes(200);
  const std::string b64 = TIdEncoderMIME::EncodeString(bytes);
  std::string body;
  for (size_t i = 0; i < b64.size(); i += 50)
    body += b64.substr(i, 50) + "  \r\n";
  std::string text =
      Crlf({"Content-Type: multipart/mixed; boundary=b", "", "--b",
            "Content-Type: application/octet-stream; name=o.bin", "Content-Transfer-Encoding: base64", ""}) +
      body + "--b--\r\n";
  TIdMessage m;
  ReadMessageText(m, text);
  ASSERT_NE(AttachmentAt(m, 0), nullptr);
  EXPECT_EQ(ReadBytes(AttachmentAt(m, 0)->StoredPath), bytes);
}

// A UUE block inside a plain body: the lines from 'begin 644 report.txt' through 'end' are taken
// out of Body and stored as an attachment named from the begin line.
TEST(Reader, UueBlockInPlainText) {
  std::string data(100, 'q');
  std::string text = Crlf({"Subject: u", "", "before", "begin 644 report.txt"});
  // Two lines of 45 bytes ("M") and one of 10.
  text +=
      Crlf({TIdEncoderUUE::EncodeString(data.substr(0, 45)), TIdEncoderUUE::EncodeString(data.substr(45, 45)),
            TIdEncoderUUE::EncodeString(data.substr(90)), "`", "end", "after", "begin 0644 x", "after2"});
  TIdMessage m;
  ReadMessageText(m, text);
  // 'begin 0644 x', with no encoded data or end line after it, stays in Body as plain text along
  // with the line that follows.
  EXPECT_EQ(m.Body, (TIdLines{"before", "after", "begin 0644 x", "after2"}));
  ASSERT_NE(AttachmentAt(m, 0), nullptr);
  EXPECT_EQ(AttachmentAt(m, 0)->FileName, "report.txt");
  EXPECT_EQ(ReadBytes(AttachmentAt(m, 0)->StoredPath), data);
}

TEST(Reader, ShortUueAndXxeFilesAreRecognised) {
  TIdMessage m;
  // Files shorter than 45 bytes: the first data line starts neither with M nor h.
  const std::string xxe = TIdEncoderXXE::EncodeString("abc");
  // The assert fixes the premise that the XXE data line starts with '1' and not the full-line
  // mark, so the scheme must be told apart on a short line.
  ASSERT_EQ(xxe[0], '1');
  // Two blocks in one body: '#86)C' is a UUE line that must give the same three bytes as the XXE
  // line. Each block is closed by its empty-data line and 'end'.
  ReadMessageText(m, Crlf({"", "begin 660 a.txt", "#86)C", "`", "end", "begin 660 b.txt", xxe, "+", "end"}));
  ASSERT_NE(AttachmentAt(m, 1), nullptr);
  EXPECT_EQ(ReadBytes(AttachmentAt(m, 0)->StoredPath), "abc");
  EXPECT_EQ(ReadBytes(AttachmentAt(m, 1)->StoredPath), "abc");

  TIdMessage bad;
  // A first data line that fits neither scheme makes the read throw EIdException with this exact
  // message.
  ExpectError<EIdException>(
      [&] {
        ReadMessageText(bad, Crlf({"", "begin 660 c.txt", "{{{{", "end"}));
      },
      "Unrecognized UUE encoding scheme.");
}

// Dot unstuffing applies in every region. The preamble's '..x' becomes '.x', and inside the text
// part a single leading dot is dropped ('.y' to 'y') while a doubled one is halved ('..z' to
// '.z').
TEST(Reader, DotHandling) {
  TIdMessage m;
  ReadMessageText(m, Crlf({"Content-Type: multipart/mixed; boundary=b", "", "..x", "--b",
                           "Content-Type: text/plain", "", ".y", "..z", "--b--"}));
  EXPECT_EQ(m.Body, (TIdLines{".x"}));
  EXPECT_EQ(TextAt(m, 0)->Body, (TIdLines{"y", ".z"}));
}

// The first block shows that ResetMessage removes a read attachment's temporary file even though
// DeleteStoredFile reads false, so removal of read files does not depend on that flag.
TEST(Reader, TemporaryFilesGoWithTheirParts) {
  std::string text = Crlf({"Content-Type: multipart/mixed; boundary=b", "", "--b",
                           "Content-Type: application/octet-stream; name=a.bin", "", "data", "--b--"});
  std::string path;
  {
    TIdMessage m;
    ReadMessageText(m, text);
    path = AttachmentAt(m, 0)->StoredPath;
    EXPECT_TRUE(mv::FileExists(path));
    EXPECT_FALSE(AttachmentAt(m, 0)->DeleteStoredFile);
    m.ResetMessage();
    EXPECT_FALSE(mv::FileExists(path));
  }
  // Copied out or not, the temporary file goes; the copy stays.
  const std::string copy = mv::NewTempFile("mvtest");
  mv::DeleteFileAt(copy);
  {
    TIdMessage m;
    ReadMessageText(m, text);
    path = AttachmentAt(m, 0)->StoredPath;
    // A successful copy sets DeleteStoredFile. A second copy onto the now existing target throws
    // rather than overwrite it.
    EXPECT_TRUE(AttachmentAt(m, 0)->CopyToFile(copy));
    EXPECT_TRUE(AttachmentAt(m, 0)->DeleteStoredFile);
    EXPECT_THROW(AttachmentAt(m, 0)->CopyToFile(copy), EIdException);
  }
  // Leaving the scope destroyed the message, which removed the temporary file, while the copy
  // stays.
  EXPECT_FALSE(mv::FileExists(path));
  EXPECT_EQ(ReadBytes(copy), "data");
  // A file the program attached is never removed.
  {
    TIdMessage m;
    // An attachment added from a path takes its FileName from the part after the last slash.
    TIdAttachment &a = m.Parts.AddAttachment(copy);
    EXPECT_EQ(a.FileName, copy.substr(copy.rfind('/') + 1));
    const std::string second = copy + ".2";
    // Copying a file the program attached leaves DeleteStoredFile false, so the source survives
    // the scope (checked below) and only the extra copy needs removing by hand.
    a.CopyToFile(second);
    EXPECT_FALSE(a.DeleteStoredFile);
    mv::DeleteFileAt(second);
  }
  EXPECT_TRUE(mv::FileExists(copy));
  mv::DeleteFileAt(copy);
}

TEST(Reader, EndLineIsReadOnceWhenTheLastPartFailsToStore) {
  // A full disk, made by a file size limit: the attachment running to the
  // message's end fails only when its last bytes are written, after the end
  // line was read. The reply after the message must still be there to read.
  const std::string message =
      Crlf({"Content-Type: application/octet-stream; name=big.bin", "", std::string(4000, 'x'), "."});
  // The stream holds the message and its end line '.', then a following reply. After the failure,
  // the next line read must be that reply, showing the end line was consumed exactly once.
  StreamReader stream(message + Crlf({"+OK next reply", "."}));
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // SIGXFSZ is ignored so that going past the size limit makes the write fail with an error
  // instead of ending the test process.
  const auto oldSignal = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // A 1000-byte limit is far below the 4000-byte attachment, so storing it cannot succeed.
  small.rlim_cur = 1000;
  setrlimit(RLIMIT_FSIZE, &small);
  TIdMessage m;
  bool failed = false;
  try {
    stream.reader.ReadMessage(m);
  } catch (const std::exception &) {
    failed = true;
  }
  // The limit and the signal handler are put back before the checks, so later tests write files
  // normally.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldSignal);
  EXPECT_TRUE(failed);
  EXPECT_EQ(stream.lines.ReadLineView(), "+OK next reply");
}
