#pragma once
// One IMAP server response in its wire form (the lines with their CR LF and
// every literal's bytes right after the line that announced it) parsed into
// its parts: untagged ("* ..."), tagged ("A0001 OK ...") or a continuation
// request ("+ ..."). Status responses keep their response code and free text
// apart; data responses are read as a list of values.
//
// Everything a server sends is checked against the limits below, so a broken
// or hostile server costs bounded memory and raises EIdImapMalformedResponse
// instead of crashing the courier.
#include "net/IdExceptions.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A response that breaks the grammar or one of the limits.
class EIdImapMalformedResponse : public EIdException {
public:
  using EIdException::EIdException;
};

namespace imap {
// One line: a UID SEARCH of a mailbox with a million messages is about 8 MB.
inline constexpr std::size_t kMaxLineBytes = 16u << 20;
// A literal kept in memory (headers, mailbox names); message bodies are
// streamed to their sink and never held.
inline constexpr std::size_t kMaxLiteralBytes = 16u << 20;
// All lines and literals of one response together.
inline constexpr std::size_t kMaxResponseBytes = 48u << 20;
// Parenthesised lists inside each other (a body structure is the deepest
// real case, at about a dozen).
inline constexpr int kMaxNesting = 32;
// Values in one response, counted through every list.
inline constexpr std::size_t kMaxItems = 2000000;
} // namespace imap

struct TImapValue {
  enum TKind { Atom, String, Nil, List };
  TKind Kind = Nil;
  std::string Text;              // an atom's or a string's bytes
  std::vector<TImapValue> Items; // a list's values

  // An atom equal to name, letter case ignored.
  bool IsAtom(std::string_view name) const;
  // An atom of decimal digits that fits 32 bits (sequence numbers, UIDs) /
  // 63 bits (sizes).
  std::optional<std::uint32_t> Number32() const;
  std::optional<std::int64_t> Number64() const;
};

struct TImapResponse {
  enum TKind { Untagged, Tagged, Continuation };
  TKind Kind = Untagged;
  std::string Tag;                     // tagged responses only
  std::optional<std::uint32_t> Number; // "* 12 EXISTS": 12
  std::string Name;                    // upper case: OK, NO, BAD, BYE, PREAUTH, CAPABILITY, EXISTS, FETCH...
  std::string Code;                    // status responses: the code between the brackets, "" without one
  std::string Text;                    // status text after the code; a continuation's text
  std::vector<TImapValue> Data;        // data responses: the values after the name

  // OK, NO, BAD, BYE or PREAUTH.
  bool IsStatus() const;
  // The first word of the code in upper case ("UIDVALIDITY") and what follows it.
  std::string CodeName() const;
  std::string CodeArgument() const;
};

// Parses one whole response; raises EIdImapMalformedResponse when it does
// not follow the grammar or exceeds a limit.
TImapResponse ParseImapResponse(std::string_view wire);

// The size of the literal a line announces at its end ("{123}" or the
// non-synchronising "{123+}"), if it announces one.
std::optional<std::uint64_t> AnnouncedLiteral(std::string_view line);
