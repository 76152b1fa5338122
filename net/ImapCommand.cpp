/*
 * Builds IMAP command text. Arguments are kept as atoms, quoted strings or literals, and Pieces
 * splits the line after each literal's size marker, so the caller sends a piece's text, then its
 * literal, in order. Text joins every piece with its literal for display. UidSet compresses UIDs
 * into a sequence set.
 */
#include "net/ImapCommand.h"

#include <algorithm>

namespace {
// Quoted strings cannot hold NUL, CR, LF or 8-bit bytes (RFC 3501 section 9, "QUOTED-CHAR").
bool Quotable(std::string_view bytes) {
  return std::none_of(bytes.begin(), bytes.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u == 0 || u == '\r' || u == '\n' || u >= 0x80;
  });
}

std::string Quote(std::string_view bytes) {
  std::string quoted = "\"";
  for (const char c : bytes) {
    // Backslash and double quote get a backslash in front; every other byte has already passed
    // Quotable.
    if (c == '"' || c == '\\')
      quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}
} // namespace

TImapCommand::TImapCommand(std::string_view name) : FName(name) {}

TImapCommand &TImapCommand::Atom(std::string_view text) {
  FArguments.push_back({std::string(text), false});
  return *this;
}

TImapCommand &TImapCommand::String(std::string_view bytes) {
  if (Quotable(bytes))
    FArguments.push_back({Quote(bytes), false});
  else
    FArguments.push_back({std::string(bytes), true});
  return *this;
}

std::vector<TImapCommand::Piece> TImapCommand::Pieces(bool nonSynchronising) const {
  std::vector<Piece> pieces(1);
  pieces.back().Text = FName;
  for (const Argument &argument : FArguments) {
    Piece &current = pieces.back();
    // A piece holds at most one literal, so an argument after a literal starts a new piece, whose
    // text begins with the separating space.
    if (current.HasLiteral)
      pieces.emplace_back();
    Piece &piece = pieces.back();
    piece.Text += ' ';
    if (!argument.Literal) {
      piece.Text += argument.Bytes;
      continue;
    }
    // The count is the literal's byte length; with LITERAL+, a marker such as {5+} tells the
    // server not to send a continuation.
    piece.Text += "{" + std::to_string(argument.Bytes.size()) + (nonSynchronising ? "+" : "") + "}\r\n";
    piece.Literal = argument.Bytes;
    piece.HasLiteral = true;
  }
  // A literal at the end gets an empty piece after it, so the final CR LF follows the literal's
  // bytes.
  if (pieces.back().HasLiteral)
    pieces.emplace_back();
  pieces.back().Text += "\r\n";
  return pieces;
}

std::string TImapCommand::Text() const {
  std::string text;
  for (const Piece &piece : Pieces(false))
    text += piece.Text + piece.Literal;
  return text;
}

namespace imap {
std::string UidSet(std::vector<std::uint32_t> uids) {
  std::sort(uids.begin(), uids.end());
  uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
  std::string set;
  for (std::size_t i = 0; i < uids.size();) {
    std::size_t last = i;
    // The run grows while each next UID is one more than the last: {7,8,20} gives "7:8,20".
    while (last + 1 < uids.size() && uids[last + 1] == uids[last] + 1)
      ++last;
    if (!set.empty())
      set += ',';
    set += std::to_string(uids[i]);
    if (last > i)
      set += ':' + std::to_string(uids[last]);
    i = last + 1;
  }
  return set;
}
} // namespace imap
