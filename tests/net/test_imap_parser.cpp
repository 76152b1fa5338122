// The IMAP response parser and the mailbox name coding, each over one table:
// well-formed responses of every shape, and malformed or oversized ones,
// which must raise and never crash.
#include "net/ImapMailboxName.h"
#include "net/ImapResponse.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

namespace {
// A value tree written back compactly: atoms bare, strings quoted, NIL, lists in ().
std::string Show(const TImapValue &value) {
  switch (value.Kind) {
  case TImapValue::Atom:
    return value.Text;
  case TImapValue::String:
    return "\"" + value.Text + "\"";
  case TImapValue::Nil:
    return "NIL";
  case TImapValue::List: {
    std::string text = "(";
    for (const TImapValue &item : value.Items)
      text += (text.size() > 1 ? " " : "") + Show(item);
    return text + ")";
  }
  }
  // Reached only when Kind is none of the four handled kinds, giving an empty string.
  return {};
}

// kind|tag|number|name|code|text|data
std::string Show(const TImapResponse &r) {
  std::string data;
  for (const TImapValue &value : r.Data)
    data += (data.empty() ? "" : " ") + Show(value);
  // r.Kind is used directly as an index into these three markers, so the first field of each
  // expected string is '*' for untagged, 'T' for tagged and '+' for continuation, as the cases
  // show.
  const char kinds[] = {'*', 'T', '+'};
  // An absent Number leaves its field empty while a present zero prints "0", so "* 0 recent" and
  // "* BYE" stay apart.
  return std::string(1, kinds[r.Kind]) + "|" + r.Tag + "|" + (r.Number ? std::to_string(*r.Number) : "") +
         "|" + r.Name + "|" + r.Code + "|" + r.Text + "|" + data;
}
} // namespace

TEST(ImapParser, ParsesEveryShapeOfResponse) {
  const struct {
    std::string wire, parsed;
  } cases[] = {
      {"* OK [CAPABILITY IMAP4rev1 IDLE] Dovecot ready.\r\n",
       "*|||OK|CAPABILITY IMAP4rev1 IDLE|Dovecot ready.|"},
      {"A0001 OK LOGIN completed\r\n", "T|A0001||OK||LOGIN completed|"},
      {"a1 no [TRYCREATE] Mailbox doesn't exist: X\r\n", "T|a1||NO|TRYCREATE|Mailbox doesn't exist: X|"},
      {"A2 BAD\r\n", "T|A2||BAD|||"},
      {"* BYE\n", "*|||BYE|||"},
      {"+ idling\r\n", "+|||||idling|"},
      {"+\r\n", "+||||||"},
      {"+ VXNlcm5hbWU6\r\n", "+|||||VXNlcm5hbWU6|"},
      {"* 23 EXISTS\r\n", "*||23|EXISTS|||"},
      {"* 0 recent\r\n", "*||0|RECENT|||"},
      {"* OK [UIDVALIDITY 3857529045] UIDs valid\r\n", "*|||OK|UIDVALIDITY 3857529045|UIDs valid|"},
      {"* OK [PERMANENTFLAGS (\\Deleted \\Seen \\*)] Limited\r\n",
       "*|||OK|PERMANENTFLAGS (\\Deleted \\Seen \\*)|Limited|"},
      {"* SEARCH 2 84 882\r\n", "*|||SEARCH|||2 84 882"},
      {"* SEARCH\r\n", "*|||SEARCH|||"},
      {"* SEARCH \r\n", "*|||SEARCH|||"},
      {"* CAPABILITY IMAP4rev1 AUTH=PLAIN LITERAL+\r\n", "*|||CAPABILITY|||IMAP4rev1 AUTH=PLAIN LITERAL+"},
      {"* LIST (\\HasNoChildren) \"/\" \"INBOX\"\r\n", "*|||LIST|||(\\HasNoChildren) \"/\" \"INBOX\""},
      {"* LIST () NIL {3}\r\na\"b\r\n", "*|||LIST|||() NIL \"a\"b\""},
      {"* FLAGS (\\Answered \\Flagged $Forwarded)\r\n", "*|||FLAGS|||(\\Answered \\Flagged $Forwarded)"},
      {"* 3 FETCH (UID 7 RFC822.SIZE 44 BODY[HEADER] {5}\r\nab\r\nc)\r\n",
       "*||3|FETCH|||(UID 7 RFC822.SIZE 44 BODY[HEADER] \"ab\r\nc\")"},
      {"* 3 FETCH (BODY[] {0+}\r\n FLAGS (\\Seen))\r\n", "*||3|FETCH|||(BODY[] \"\" FLAGS (\\Seen))"},
      {"* 1 FETCH (BODY[HEADER.FIELDS (FROM TO)] \"x\")\r\n",
       "*||1|FETCH|||(BODY[HEADER.FIELDS (FROM TO)] \"x\")"},
      {"* 1 FETCH (BODY[]<0> \"q\\\"\\\\\")\r\n", "*||1|FETCH|||(BODY[]<0> \"q\"\\\")"},
      {"* 1 FETCH (ENVELOPE (NIL nil \"s\" ((NIL NIL \"a\" \"b\"))))\r\n",
       "*||1|FETCH|||(ENVELOPE (NIL NIL \"s\" ((NIL NIL \"a\" \"b\"))))"},
      {"* 5 EXPUNGE\r\n", "*||5|EXPUNGE|||"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.wire);
    EXPECT_EQ(Show(ParseImapResponse(c.wire)), c.parsed);
  }
}

TEST(ImapParser, RefusesMalformedAndOversizedResponses) {
  // One more opening parenthesis than the nesting limit, each one closed, so the input is balanced
  // and only its depth can make it fail.
  const std::string deep =
      "* X " + std::string(imap::kMaxNesting + 1, '(') + std::string(imap::kMaxNesting + 1, ')');
  std::string many = "* SEARCH";
  // The loop runs kMaxItems + 1 times, so the line holds one item over the limit.
  for (std::size_t i = 0; i <= imap::kMaxItems; ++i)
    many += " 1";
  // Each input must raise EIdImapMalformedResponse instead of returning. The cases cover: empty
  // input, a missing tag or name, tagged data, bad numbers, an unclosed code, list, string or
  // bracket, bad or oversized literal lengths, a stray ')' and two responses in one buffer.
  const std::string cases[] = {
      "",
      "\r\n",
      "*\r\n",
      "* \r\n",
      "A1\r\n",
      "A1 FETCH (x)\r\n",         // tagged data
      "* 99999999999 EXISTS\r\n", // number beyond 32 bits
      "* 1x EXISTS\r\n",
      "* OK [UIDNEXT 4 no end\r\n",
      "* LIST (a\r\n",    // list without its end
      "* LIST \"abc\r\n", // quoted string without its end
      "* LIST \"abc\\\r\n",
      "* LIST {6}\r\nabc\r\n", // literal cut short
      "* LIST {x}\r\nabc\r\n",
      "* LIST {-1}\r\n\r\n",
      "* LIST {99999999999999999999999}\r\n",
      "* LIST {" + std::to_string(imap::kMaxLiteralBytes + 1) + "}\r\n",
      "* 1 FETCH (BODY[HEADER x)\r\n", // bracket without its end
      "* SEARCH 1 ) 2\r\n",
      "* SEARCH 1\r\nA1 OK\r\n", // two responses in one
      deep,
      many,
  };
  for (const std::string &wire : cases) {
    // The trace is cut to 60 characters because the nesting and item cases run long.
    SCOPED_TRACE(wire.substr(0, 60));
    EXPECT_THROW(ParseImapResponse(wire), EIdImapMalformedResponse);
  }
}

// The coding works on Windows-1251 text, so each UTF-8 name is converted first. A literal '&' goes
// out as "&-", and runs of other characters sit between '&' and '-'.
TEST(ImapMailboxName, EncodesAndDecodesModifiedUtf7) {
  const struct {
    const char *utf8, *wire;
  } cases[] = {
      {"INBOX", "INBOX"},
      {"Разобранные", "&BCAEMAQ3BD4EMQRABDAEPQQ9BEsENQ-"},
      {"A&B", "A&-B"},
      {"&", "&-"},
      {"Входящие/2026 год", "&BBIERQQ+BDQETwRJBDgENQ-/2026 &BDMEPgQ0-"},
      {"~peter/mail/台北/日本語", "~peter/mail/&U,BTFw-/&ZeVnLIqe-"}, // RFC 3501's own example
      {"", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.utf8);
    const std::string win1251 = mv::Utf8ToWin1251(c.utf8);
    // A '?' in the conversion is taken to mean the name has characters the code page lacks. For
    // such a name only decoding is checked, and it must equal that same converted text.
    if (win1251.find('?') == std::string::npos) { // names Windows-1251 can hold make the round trip
      EXPECT_EQ(imap::EncodeMailboxName(win1251), c.wire);
    }
    EXPECT_EQ(imap::DecodeMailboxName(c.wire), win1251);
  }
  for (const char *bad :
       {"&", "&BCA", "&B!-", "&3AA-" /* lone low surrogate */, "&2D0-", "tab\there", "&BCAE-"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(imap::DecodeMailboxName(bad), EIdImapMalformedResponse);
  }
}
