/*
 * Turns one complete IMAP response, given as its wire bytes, into a TImapResponse.
 * ParseImapResponse checks the total size and hands the bytes to Parser, a one-pass cursor that
 * reads the kind, the tag or number, the name, and then either the status code and text or a run
 * of values. Values recurse through lists, counted against the limits in imap. Literal bytes are
 * read in place, so each literal must directly follow the line that announced it. AnnouncedLiteral
 * lets a caller find those sizes before parsing.
 */
#include "net/ImapResponse.h"

#include "platform/CodePage.h"

#include <charconv>

namespace {

[[noreturn]] void Malformed(const std::string &what) {
  throw EIdImapMalformedResponse("Malformed IMAP response: " + what);
}

bool IsStatusName(std::string_view name) {
  return name == "OK" || name == "NO" || name == "BAD" || name == "BYE" || name == "PREAUTH";
}

// Accepts only unsigned decimal digits that fit T. Empty text, more than 20 characters, a sign,
// trailing bytes or overflow give nullopt. For uint32_t, "4294967295" parses, "4294967296" does
// not, and "007" is 7. The sign check keeps the signed int64_t from taking "-5".
template <typename T> std::optional<T> Digits(std::string_view text) {
  if (text.empty() || text.size() > 20)
    return std::nullopt;
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.front() == '-' || text.front() == '+')
    return std::nullopt;
  return value;
}

// A cursor over the wire form. Lines end in CR LF; a lone LF is taken as a
// line end too, since the line reader before this parser accepts it.
class Parser {
public:
  explicit Parser(std::string_view wire) : FWire(wire) {}

  TImapResponse Response() {
    TImapResponse response;
    if (Peek() == '+') {
      ++FPos;
      Skip(' ');
      response.Kind = TImapResponse::Continuation;
      response.Text = std::string(RestOfLine());
      return Finish(response);
    }
    if (Peek() == '*') {
      ++FPos;
      Expect(' ');
      response.Kind = TImapResponse::Untagged;
    } else {
      response.Kind = TImapResponse::Tagged;
      response.Tag = Word();
      if (response.Tag.empty())
        Malformed("no tag");
      Expect(' ');
    }
    std::string first = Word();
    // Only an untagged response takes a number: "* 12 EXISTS" gives Number 12 and Name EXISTS. A
    // tagged "A1 12 OK" takes "12" as its name and then fails as a tagged non-status response.
    if (response.Kind == TImapResponse::Untagged && !first.empty() && IsDigit(first.front())) {
      response.Number = Digits<std::uint32_t>(first);
      if (!response.Number)
        Malformed("bad message number " + first);
      Expect(' ');
      first = Word();
    }
    response.Name = mv::UpperAscii(first);
    if (response.Name.empty())
      Malformed("no response name");
    // A numbered status such as "* 3 OK x" is not read as a status; it falls into the data branch
    // and its words become atoms.
    if (response.IsStatus() && !response.Number) {
      StatusText(response);
    } else if (response.Kind == TImapResponse::Tagged) {
      Malformed("tagged response " + response.Name);
    } else {
      // A literal inside a value moves the cursor past its bytes onto the next physical line, and
      // this loop goes on there, as in "* 1 FETCH (BODY[] {5}\r\nhello)\r\n".
      while (!AtLineEnd()) {
        Expect(' ');
        if (AtLineEnd()) // a trailing space, as some servers send after SEARCH
          break;
        response.Data.push_back(Value(0));
      }
    }
    return Finish(response);
  }

private:
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  char Peek() const { return FPos < FWire.size() ? FWire[FPos] : '\0'; }
  bool AtEnd() const { return FPos >= FWire.size(); }
  bool AtLineEnd() const { return AtEnd() || Peek() == '\r' || Peek() == '\n'; }

  void Skip(char c) {
    if (Peek() == c)
      ++FPos;
  }
  void Expect(char c) {
    if (Peek() != c)
      Malformed(std::string("expected '") + c + "' at offset " + std::to_string(FPos));
    ++FPos;
  }

  // The line's rest up to its end (not consumed).
  std::string_view RestOfLine() {
    const std::size_t start = FPos;
    while (!AtLineEnd())
      ++FPos;
    return FWire.substr(start, FPos - start);
  }

  // A tag or a response name: up to a space or the line end.
  std::string Word() {
    const std::size_t start = FPos;
    while (!AtLineEnd() && Peek() != ' ' && Peek() != '(' && Peek() != ')' && Peek() != '[')
      ++FPos;
    return std::string(FWire.substr(start, FPos - start));
  }

  // "OK [UIDVALIDITY 42] ready" gives Code "UIDVALIDITY 42" and Text "ready". The first ']' ends
  // the code, and it must come before the line end.
  void StatusText(TImapResponse &response) {
    if (AtLineEnd())
      return;
    Expect(' ');
    if (Peek() == '[') {
      ++FPos;
      const std::size_t close = FWire.find_first_of("]\r\n", FPos);
      if (close == std::string_view::npos || FWire[close] != ']')
        Malformed("response code without ']'");
      response.Code = std::string(FWire.substr(FPos, close - FPos));
      FPos = close + 1;
      Skip(' ');
    }
    response.Text = std::string(RestOfLine());
  }

  // FItems counts every value, lists included, across the whole response and never resets. depth
  // counts the lists already open, so at most kMaxNesting lists can nest.
  TImapValue Value(int depth) {
    if (++FItems > imap::kMaxItems)
      Malformed("more than " + std::to_string(imap::kMaxItems) + " values");
    TImapValue value;
    switch (Peek()) {
    case '(':
      if (depth >= imap::kMaxNesting)
        Malformed("lists nested deeper than " + std::to_string(imap::kMaxNesting));
      ++FPos;
      value.Kind = TImapValue::List;
      // An unclosed list cannot loop forever. At a line end, Expect(' ') raises, and an empty list
      // reaches Atom with nothing to read, which raises too.
      while (Peek() != ')') {
        if (!value.Items.empty())
          Expect(' ');
        if (Peek() == ')') // "(a )": tolerated
          break;
        value.Items.push_back(Value(depth + 1));
      }
      ++FPos;
      return value;
    case '"':
      value.Kind = TImapValue::String;
      value.Text = Quoted();
      return value;
    case '{':
      value.Kind = TImapValue::String;
      value.Text = Literal();
      return value;
    default:
      value.Text = Atom();
      value.Kind = mv::UpperAscii(value.Text) == "NIL" ? TImapValue::Nil : TImapValue::Atom;
      return value;
    }
  }

  std::string Quoted() {
    ++FPos;
    std::string text;
    for (;;) {
      if (AtLineEnd())
        Malformed("quoted string without its end");
      const char c = FWire[FPos++];
      if (c == '"')
        return text;
      if (c == '\\') {
        if (AtLineEnd())
          Malformed("quoted string without its end");
        text += FWire[FPos++];
      } else {
        text += c;
      }
    }
  }

  // "{5}\r\nhello" yields "hello", and the "+" of "{5+}" is dropped first. A lone LF after '}' is
  // accepted. The size is checked against kMaxLiteralBytes before any byte is read, and it is
  // compared with what remains instead of being added to FPos, so a huge size cannot wrap around.
  std::string Literal() {
    ++FPos;
    const std::size_t close = FWire.find('}', FPos);
    if (close == std::string_view::npos)
      Malformed("literal without '}'");
    std::string_view digits = FWire.substr(FPos, close - FPos);
    if (!digits.empty() && digits.back() == '+')
      digits.remove_suffix(1);
    const std::optional<std::uint64_t> size = Digits<std::uint64_t>(digits);
    if (!size)
      Malformed("bad literal size");
    if (*size > imap::kMaxLiteralBytes)
      Malformed("literal of " + std::to_string(*size) + " bytes");
    FPos = close + 1;
    Skip('\r');
    Expect('\n');
    if (*size > FWire.size() - FPos)
      Malformed("literal cut short");
    std::string bytes(FWire.substr(FPos, *size));
    FPos += *size;
    return bytes;
  }

  // An atom; brackets in it (BODY[HEADER.FIELDS (FROM TO)]) are taken whole,
  // spaces and parentheses inside them included.
  std::string Atom() {
    const std::size_t start = FPos;
    while (!AtLineEnd()) {
      const char c = Peek();
      if (c == ' ' || c == '(' || c == ')' || c == '"' || c == '{')
        break;
      // For "BODY[HEADER.FIELDS (FROM TO)]", the cursor jumps from '[' to the first ']' and past
      // it; the bracket must close on the same line.
      if (c == '[') {
        const std::size_t close = FWire.find_first_of("]\r\n", FPos);
        if (close == std::string_view::npos || FWire[close] != ']')
          Malformed("'[' without ']'");
        FPos = close;
      }
      ++FPos;
    }
    if (FPos == start)
      Malformed("unexpected '" + std::string(1, Peek()) + "' at offset " + std::to_string(FPos));
    return std::string(FWire.substr(start, FPos - start));
  }

  // Allows one optional CR and one optional LF after the last line. Anything more, even a second
  // line end, raises.
  TImapResponse &Finish(TImapResponse &response) {
    Skip('\r');
    Skip('\n');
    if (!AtEnd())
      Malformed("bytes after the end of the response");
    return response;
  }

  std::string_view FWire;
  std::size_t FPos = 0;
  std::size_t FItems = 0;
};

} // namespace

bool TImapValue::IsAtom(std::string_view name) const {
  return Kind == Atom && mv::UpperAscii(Text) == mv::UpperAscii(name);
}

std::optional<std::uint32_t> TImapValue::Number32() const {
  return Kind == Atom ? Digits<std::uint32_t>(Text) : std::nullopt;
}

std::optional<std::int64_t> TImapValue::Number64() const {
  return Kind == Atom ? Digits<std::int64_t>(Text) : std::nullopt;
}

bool TImapResponse::IsStatus() const {
  return IsStatusName(Name);
}

// "UIDVALIDITY 42" gives "UIDVALIDITY" and "42". A code without a space is all name with an empty
// argument.
std::string TImapResponse::CodeName() const {
  return mv::UpperAscii(Code.substr(0, Code.find(' ')));
}

std::string TImapResponse::CodeArgument() const {
  const std::size_t space = Code.find(' ');
  return space == std::string::npos ? std::string() : Code.substr(space + 1);
}

TImapResponse ParseImapResponse(std::string_view wire) {
  if (wire.size() > imap::kMaxResponseBytes)
    Malformed("response of " + std::to_string(wire.size()) + " bytes");
  return Parser(wire).Response();
}

// "... {123}" and "... {123+}" both give 123. The line must end in '}' exactly, so a line passed
// with its CR LF gives nullopt, as do "{}" and "{12a}". Only the last '{' is looked at.
std::optional<std::uint64_t> AnnouncedLiteral(std::string_view line) {
  if (line.empty() || line.back() != '}')
    return std::nullopt;
  const std::size_t open = line.rfind('{');
  if (open == std::string_view::npos)
    return std::nullopt;
  std::string_view digits = line.substr(open + 1, line.size() - open - 2);
  if (!digits.empty() && digits.back() == '+')
    digits.remove_suffix(1);
  return Digits<std::uint64_t>(digits);
}
