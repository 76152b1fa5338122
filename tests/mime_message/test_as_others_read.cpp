// Messages as other readers read them: forwarded messages in every shape
// they travel in, address headers the parser cannot follow, containers that
// carry a name, and names folded with tabs. Every named document must reach
// routing, and no message may fail over the form of one header.
#include "MessageTestUtil.h"

#include "mime/ForwardedMessages.h"

#include <gtest/gtest.h>

using namespace testutil;

namespace {
// A forwarded message holding one document in a multipart/mixed.
std::vector<std::string> Inner(const std::string &boundary, const std::string &file) {
  // Builds a forwarded message whose own multipart/mixed uses the given boundary, so it can sit
  // under an outer boundary without a clash. It holds a text part and a base64 PDF named by file.
  // It ends with its own closing line only, so callers append the outer closing lines after it.
  return {"From: inner@x.org",
          "Subject: inner",
          "Content-Type: multipart/mixed; boundary=" + boundary,
          "",
          "--" + boundary,
          "Content-Type: text/plain",
          "",
          "see the file",
          "--" + boundary,
          "Content-Type: application/pdf; name=" + file,
          "Content-Transfer-Encoding: base64",
          "",
          "UERGIGJ5dGVz", // "PDF bytes"
          "--" + boundary + "--"};
}

// Takes a by value, appends b to that copy and returns it; nested calls lay a message out as outer
// head, part header, inner message, then closing lines.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each attachment routing sees: its name, and for a document its bytes.
std::string Routed(const TIdMessage &m) {
  // Each routed attachment becomes "[name]" when it is a forwarded message and "[name:bytes]"
  // otherwise, in the order AttachmentsForRouting gives them; an unnamed forward holding inner.pdf
  // gives "[][inner.pdf:PDF bytes]".
  std::string out;
  for (const TIdAttachment *a : mv::AttachmentsForRouting(m)) {
    out += "[" + a->FileName;
    if (!mv::IsForwardedMessage(*a))
      out += ":" + ReadBytes(a->StoredPath);
    out += "]";
  }
  return out;
}

// Opens an outer multipart/mixed with boundary out and a text part, then stops on an open "--out"
// line. The lines joined after it are the next part's header, so every case using it must end with
// "--out--".
const std::vector<std::string> kOuterHead = {"From: outer@x.org",
                                             "Subject: fwd",
                                             "Content-Type: multipart/mixed; boundary=out",
                                             "",
                                             "--out",
                                             "Content-Type: text/plain",
                                             "",
                                             "forwarded below",
                                             "--out"};
} // namespace

TEST(MessagesAsOthersRead, EveryNamedDocumentReachesRouting) {
  struct Case {
    const char *what;
    std::vector<std::string> lines;
    std::string routed;
    std::string from;
  };
  // The expected strings fix what routing sees. Every forwarded message appears, named or not: the
  // second case routes two unnamed ones before deep.pdf. A digest's filename never shows up as
  // digest.txt, and a digest part with no header of its own still counts as a message. A tab
  // folded inside a quoted name stays in the name.
  const Case cases[] = {
      {"a forward that carries a file name",
       Join(Join(kOuterHead, {"Content-Type: message/rfc822; name=\"fwd.eml\"",
                              "Content-Disposition: attachment; filename=\"fwd.eml\"", ""}),
            Join(Inner("in", "inner.pdf"), {"--out--"})),
       "[fwd.eml][inner.pdf:PDF bytes]", "outer@x.org"},
      {"a forward inside a multipart/mixed inside a forward",
       Join(Join(kOuterHead, {"Content-Type: message/rfc822", "", "From: mid@x.org",
                              "Content-Type: multipart/mixed; boundary=mid", "", "--mid",
                              "Content-Type: multipart/mixed; boundary=mid2", "", "--mid2",
                              "Content-Type: message/rfc822", "Content-Disposition: inline", ""}),
            Join(Inner("in", "deep.pdf"), {"--mid2--", "--mid--", "--out--"})),
       "[][][deep.pdf:PDF bytes]", "outer@x.org"},
      {"a message that is a forward as a whole",
       Join({"From: whole@x.org", "Content-Type: message/rfc822", ""}, Inner("in", "whole.pdf")),
       "[][whole.pdf:PDF bytes]", "whole@x.org"},
      {"a digest that carries a file name",
       Join(Join(kOuterHead, {"Content-Type: multipart/digest; boundary=dg",
                              "Content-Disposition: attachment; filename=digest.txt", "", "--dg",
                              "Content-Type: message/rfc822", ""}),
            Join(Inner("in", "dg.pdf"), {"--dg--", "--out--"})),
       "[][dg.pdf:PDF bytes]", "outer@x.org"},
      {"a digest whose parts are messages by default",
       Join({"From: list@x.org", "Content-Type: multipart/digest; boundary=dg", "", "--dg", ""},
            Join(Inner("in", "first.pdf"), {"--dg", "", "From: two@x.org", "", "no files here", "--dg--"})),
       "[][first.pdf:PDF bytes][]", "list@x.org"},
      {"a name folded with a tab",
       {"From: a@x.org", "Content-Type: multipart/mixed; boundary=b", "", "--b",
        "Content-Type: application/pdf;", "\tname=\"annual", "\treport.pdf\"", "", "data", "--b--"},
       "[annual\treport.pdf:data]",
       "a@x.org"},
      // Addresses the parser cannot follow keep what was read of them.
      {"an address in brackets followed by a bare one",
       {"From: <a@x.org> b@x.org", "To: Ann <c@x.org> d@x.org", "Reply-To: <e@x.org> f@x.org",
        "Sender: <g@x.org> h@x.org", "Content-Type: multipart/mixed; boundary=b", "", "--b",
        "Content-Type: application/pdf; name=kept.pdf", "", "data", "--b--"},
       "[kept.pdf:data]",
       "a@x.org"},
  };
  // ASSERT_NO_THROW returns from the whole test at the first case that throws, so the cases after
  // it are not run; c.what names the failing case.
  for (const Case &c : cases) {
    TIdMessage m;
    ASSERT_NO_THROW(ReadMessageText(m, Crlf(c.lines))) << c.what;
    EXPECT_EQ(Routed(m), c.routed) << c.what;
    EXPECT_EQ(m.From.Address, c.from) << c.what;
  }
}

// A quoted display name that itself holds an @ stays the name. In a To line where a bare address
// follows a bracketed one, the first recipient keeps the name and address read before the parser
// lost its way.
TEST(MessagesAsOthersRead, AnOddAddressKeepsWhatWasRead) {
  TIdMessage m;
  ReadMessageText(m, Crlf({"From: \"john@example.com via Service\" <noreply@service.example>",
                           "To: Ann <c@x.org> d@x.org, e@x.org", "", "body"}));
  EXPECT_EQ(m.From.Name, "john@example.com via Service");
  EXPECT_EQ(m.From.Address, "noreply@service.example");
  // Stops the test before Items(0) when no recipient was read; how many of the later addresses are
  // kept is left open.
  ASSERT_GE(m.Recipients.Count(), 1);
  EXPECT_EQ(m.Recipients.Items(0).Address, "c@x.org");
  EXPECT_EQ(m.Recipients.Items(0).Name, "Ann");
}
