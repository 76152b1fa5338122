/*
 * Parses and formats e-mail address items, each a Name and an Address, and comma-separated lists
 * of them. SetText hands any text with a quote, comment, bracket, blank or '@' to ItemScanner, a
 * state machine that cuts its view of the text piece by piece into the two fields. Text goes the
 * other way, quoting the name and the local part only when they need it. The list splits its text
 * at commas and semicolons outside quotes and comments, drops group names, and parses each piece
 * with SetText; AddressesText joins the items' Text with ", ".
 */
#include "mime/IdEMailAddress.h"
#include "platform/CodePage.h"

#include "platform/IdTrim.h"

#include <cstring>
#include <string_view>

using mv::idtext::Trim;
using mv::idtext::TrimLeft;

namespace {
// '\0' is tested apart because strchr would otherwise match the string's own terminator.
bool IsAtomChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c != '\0' && std::strchr("!#$%&'*+-/=?_{}|~`", c) != nullptr);
}

// A name made only of these characters is written without quotes by Text.
bool IsNameChar(char c) {
  return c == ' ' || IsAtomChar(c);
}

bool Contains(const std::string &text, const char *chars) {
  return text.find_first_of(chars) != std::string::npos;
}

// A backslash before every backslash and double quote.
std::string QuotePairs(const std::string &text) {
  std::string result;
  for (char c : text) {
    if (c == '\\' || c == '"')
      result += '\\';
    result += c;
  }
  return result;
}

// Only blanks and tabs, as the dotted parts of a bracketed address are trimmed.
std::string TrimBlanks(const std::string &text) {
  return std::string(mv::idtext::TrimViewOf(text, " \t"));
}

// Used to throw away pieces that parsed to nothing, such as the blank between two commas.
bool IsEmptyItemText(const TIdEMailAddressItem &item) {
  const std::string text = Trim(item.Text());
  return text.empty() || text == "<>";
}

// The scanner state of one address item text.
class ItemScanner {
public:
  // The text must outlive the scanner.
  ItemScanner(TIdEMailAddressItem &item, std::string_view text) : item_(item), rest_(text) {}

  void Run() {
    for (;;) {
      const std::size_t i = rest_.find_first_of(Interesting());
      if (i == std::string::npos)
        break;
      Handle(i);
    }
    if (inAddress_ && !bracketSeen_)
      item_.Address += Trim(rest_);
  }

private:
  // States are checked in priority: inside a comment, inside quotes, after '@' inside brackets,
  // after a bare '@', in an address before '@', and otherwise in the name.
  const char *Interesting() const {
    if (depth_ > 0)
      return "()\\";
    if (inQuotes_)
      return "\"\\";
    if (atSeen_ && bracketSeen_)
      return ".>(";
    if (atSeen_)
      return ".( ";
    if (inAddress_)
      return "\"(@>";
    return "(\"< @\t";
  }

  std::string Before(std::size_t i) const { return std::string(rest_.substr(0, i)); }
  std::string Through(std::size_t i) const { return std::string(rest_.substr(0, i + 1)); }
  // The rest is a view, so cutting is cheap however long the text.
  void CutThrough(std::size_t i) { rest_.remove_prefix(std::min(i + 1, rest_.size())); }

  // Quoted text keeps the blanks that join it to what an escaped character
  // already put into the field.
  static void AppendQuoted(std::string &field, const std::string &text) {
    field += field.empty() ? Trim(text) : mv::idtext::TrimRight(text);
  }

  // quotedField is where an opening quote or an escaped character writes: Address once inside an
  // address, Name before it.
  void Handle(std::size_t i) {
    std::string &quotedField = inAddress_ ? item_.Address : item_.Name;
    switch (rest_[i]) {
    case ' ':
    case '\t':
      // A leading blank is just dropped. Otherwise, after '@' the blank ends an address word and
      // the trimmed text goes to Address; before it the text and the blank go to Name, so the
      // blank still joins the name's words.
      if (i == 0) {
        rest_.remove_prefix(1);
        return;
      }
      if (atSeen_)
        item_.Address += Trim(Before(i));
      else
        item_.Name += Through(i);
      CutThrough(i);
      return;
    case '"':
      // A closing quote writes to Address only once a '<' has been seen. For "\"Smith, J\" <j@x>"
      // the comma is never looked at, since inside quotes only '"' and '\\' matter, and Name
      // becomes "Smith, J".
      if (inQuotes_) {
        AppendQuoted(bracketSeen_ ? item_.Address : item_.Name, Before(i));
        CutThrough(i);
        inQuotes_ = false;
      } else {
        // Text before an opening quote that does not begin the text stays
        // with the field instead of being garbled.
        quotedField += Before(i);
        CutThrough(i);
        inQuotes_ = true;
      }
      return;
    case '(':
      // Comments nest; only text before an outermost '(' is kept in the name, because inside a
      // comment only parentheses and backslashes are looked for.
      ++depth_;
      if (i == 0) {
        rest_.remove_prefix(1);
        return;
      }
      if (inAddress_)
        item_.Address += Trim(Before(i));
      else if (depth_ == 1)
        item_.Name += Before(i);
      CutThrough(i);
      return;
    case ')':
      --depth_;
      CutThrough(i); // the comment is dropped
      return;
    case '.':
      if (bracketSeen_) {
        item_.Address += TrimBlanks(Before(i)) + ".";
        CutThrough(i);
        rest_.remove_prefix(std::min(rest_.find_first_not_of(' '), rest_.size()));
      } else {
        item_.Address += Through(i);
        CutThrough(i);
      }
      return;
    case '<':
      // Everything gathered so far becomes the name. For "Joe Smith <j@x>", the blanks have built
      // Name "Joe Smith ", trimmed here; '@' then gives "j@" and '>' adds "x".
      item_.Name = TrimBlanks(item_.Name + Before(i));
      bracketSeen_ = true;
      inAddress_ = true;
      CutThrough(i);
      return;
    case '>':
      // bracketSeen_ stays set, so a later '@' outside the brackets throws.
      inAddress_ = false;
      atSeen_ = false;
      item_.Address += Trim(Before(i));
      CutThrough(i);
      return;
    case '@':
      atSeen_ = true;
      // A bare '@' starts the address, and the text before it since the last cut becomes the local
      // part.
      if (!inAddress_) {
        if (bracketSeen_)
          throw EIdEmailParseError("@ Outside address");
        inAddress_ = true;
      }
      item_.Address += Through(i);
      CutThrough(i);
      return;
    case '\\':
      if (inQuotes_ && i + 1 < rest_.size())
        quotedField += Before(i) + rest_[i + 1];
      else if (inQuotes_)
        quotedField += Before(i);
      CutThrough(i + 1);
      return;
    }
  }

  TIdEMailAddressItem &item_;
  std::string_view rest_;
  // Nesting depth of parenthesized comments.
  int depth_ = 0;
  bool inQuotes_ = false;
  // True from '<' or a bare '@' until '>'.
  bool inAddress_ = false;
  bool bracketSeen_ = false;
  // Set by '@' and cleared by '>'; selects the rules for the dotted part after '@'.
  bool atSeen_ = false;
};
} // namespace

// Address is split at its last '@'. The first local-part character that is neither an atom
// character nor '.' makes the local part quoted: "john smith@x" becomes <"john smith"@x>. An
// unquoted address is written bare when there is no name and in angle brackets otherwise.
std::string TIdEMailAddressItem::Text() const {
  std::string bracketed;
  if (!Address.empty()) {
    const std::size_t at = Address.rfind('@');
    const std::string local = at == std::string::npos ? std::string() : Address.substr(0, at);
    const std::string domain = at == std::string::npos ? std::string() : Address.substr(at);
    std::size_t odd = 0;
    while (odd < local.size() && IsAtomChar(local[odd]))
      ++odd;
    if (odd < local.size() && local[odd] != '.')
      bracketed = "<\"" + QuotePairs(local) + "\"" + domain + ">";
    else if (Name.empty())
      bracketed = local + domain;
    else
      bracketed = "<" + local + domain + ">";
  } else if (!Name.empty()) {
    bracketed = "<>";
  }

  // A name equal to the ASCII upper-case form of the address is not written.
  if (Name.empty() || Name == mv::UpperAscii(Address))
    return bracketed;
  bool plainName = true;
  for (char c : Name)
    plainName = plainName && IsNameChar(c);
  // "Joe Smith" stays bare; "Smith, J" has a comma and is written "\"Smith, J\" <j@x>".
  if (plainName)
    return Name + " " + bracketed;
  return "\"" + QuotePairs(Name) + "\" " + bracketed;
}

// Both fields are cleared first, so a text that throws EIdEmailParseError leaves only what was
// scanned before the '@'.
void TIdEMailAddressItem::SetText(const std::string &text) {
  Address.clear();
  Name.clear();
  const std::string trimmed = Trim(text);
  if (trimmed.empty())
    return;
  // Without any of these characters the trimmed text is taken whole as the address.
  if (!Contains(trimmed, "(\"< @\t")) {
    Address = trimmed;
    return;
  }
  ItemScanner(*this, trimmed).Run();
}

TIdEMailAddressList &TIdEMailAddressList::operator=(const TIdEMailAddressList &other) {
  if (this != &other)
    Assign(other);
  return *this;
}

// Items are held by unique_ptr, so the returned reference stays valid while the vector grows,
// until the item is deleted or the list cleared or assigned.
TIdEMailAddressItem &TIdEMailAddressList::Add() {
  items_.push_back(std::make_unique<TIdEMailAddressItem>());
  return *items_.back();
}

// index must be from 0 to Count()-1.
void TIdEMailAddressList::Delete(int index) {
  items_.erase(items_.begin() + index);
}

// The copies are built in a separate vector and moved in only at the end, so an exception while
// copying leaves items_ as it was.
void TIdEMailAddressList::Assign(const TIdEMailAddressList &other) {
  std::vector<std::unique_ptr<TIdEMailAddressItem>> copy;
  for (const auto &item : other.items_)
    copy.push_back(std::make_unique<TIdEMailAddressItem>(*item));
  items_ = std::move(copy);
}

std::string TIdEMailAddressList::AddressesText() const {
  std::string text;
  for (const auto &item : items_) {
    if (!text.empty())
      text += ", ";
    text += item->Text();
  }
  return text;
}

void TIdEMailAddressList::SetAddressesText(const std::string &text) {
  Clear();
  if (Trim(text).empty())
    return;
  // Text with none of the separators, quotes, comments or blanks is a single item.
  if (!Contains(text, ":;(\", \t")) {
    Add().SetText(TrimLeft(text));
    return;
  }
  // The item is in the list before its text is parsed, so a failing item
  // stays behind with what was parsed of it, like the ones before it.
  const auto addPiece = [this](const std::string &piece) {
    TIdEMailAddressItem &item = Add();
    item.SetText(TrimLeft(piece));
    if (IsEmptyItemText(item))
      items_.pop_back();
  };

  std::string_view rest = text;
  std::string piece;
  int depth = 0;
  bool inQuotes = false;
  // The min guards the backslash case, whose i + 1 can pass the end of rest.
  const auto moveThrough = [&](std::size_t i) {
    const std::size_t n = std::min(i + 1, rest.size());
    piece += rest.substr(0, n);
    rest.remove_prefix(n);
  };
  const auto moveBeforeAndDrop = [&](std::size_t i) {
    piece += rest.substr(0, i);
    rest.remove_prefix(i + 1);
  };
  // For "Team: a@x, \"B, C\" <b@x>;" the colon clears "Team", the first comma adds " a@x",
  // left-trimmed by addPiece, the comma inside quotes is passed over, and the semicolon adds the
  // quoted name with its address.
  for (;;) {
    // Inside a comment only parentheses and backslashes matter, inside quotes only quotes and
    // backslashes, so commas there never split.
    const char *interesting = depth > 0 ? "(\\)" : inQuotes ? "\"\\" : ":;(\", \t";
    const std::size_t i = rest.find_first_of(interesting);
    if (i == std::string::npos)
      break;
    switch (rest[i]) {
    case ' ':
    case '\t':
      moveThrough(i);
      break;
    case '"':
      moveThrough(i);
      inQuotes = !inQuotes;
      break;
    case '(':
      moveThrough(i);
      ++depth;
      break;
    case ')':
      moveThrough(i);
      --depth;
      break;
    case ',':
      moveBeforeAndDrop(i);
      addPiece(piece);
      piece.clear();
      break;
    case ':': // a group name is dropped
      rest.remove_prefix(i + 1);
      piece.clear();
      break;
    case ';':
      // A semicolon ends a group; the piece is added if not blank, without the check addPiece
      // makes.
      moveBeforeAndDrop(i);
      if (!Trim(piece).empty()) {
        Add().SetText(TrimLeft(piece));
        piece.clear();
      }
      break;
    case '\\':
      // The escaped character moves with the backslash so it is never taken as a separator.
      moveThrough(i + 1);
      break;
    }
  }
  // The gathered piece plus the unscanned rest becomes the last item.
  if (Trim(piece).empty() && Trim(rest).empty())
    return;
  addPiece(piece + std::string(rest));
}
