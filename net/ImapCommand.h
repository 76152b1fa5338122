#pragma once
// An IMAP command as it goes out: the name, then arguments separated by
// spaces. Strings become quoted strings when they can, literals otherwise
// (8-bit bytes, line breaks, NUL); a literal splits the command into pieces,
// because the client must wait for the server's "+" before its bytes unless
// the server allows non-synchronising literals (LITERAL+).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TImapCommand {
public:
  struct Piece {
    std::string Text;    // sent as it is, up to and including a literal's "{n}"
    std::string Literal; // the literal's bytes (after the "+" when synchronising)
    bool HasLiteral = false;
  };

  explicit TImapCommand(std::string_view name);
  // A word sent as it is: a keyword, a sequence set, a parenthesised list.
  TImapCommand &Atom(std::string_view text);
  // A string argument (astring) in whichever form carries its bytes.
  TImapCommand &String(std::string_view bytes);

  // The pieces for a server with (nonSynchronising) or without LITERAL+;
  // the last piece ends with CR LF.
  std::vector<Piece> Pieces(bool nonSynchronising) const;
  // The command's text for logs and tests, literals shown in place.
  std::string Text() const;

private:
  struct Argument {
    std::string Bytes;
    bool Literal = false;
  };
  std::string FName;
  std::vector<Argument> FArguments;
};

namespace imap {
// UIDs as a compact sequence set: sorted, duplicates dropped, runs as ranges
// ({5,1,2,3,9} -> "1:3,5,9"). Empty for no UIDs.
std::string UidSet(std::vector<std::uint32_t> uids);
} // namespace imap
