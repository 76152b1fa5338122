/*
 * Reads one message body line by line up to its end line, removing stuffed dots. It also offers a
 * faster path that takes a run of already buffered lines in one piece when none of them could be
 * special. The nesting of boundaries and the number of parts are limited here, and boundary lines
 * are matched against the stack innermost first.
 */
#include "mime/MessageReadContext.h"

#include "mime/IdException.h"
#include "mime/IdMessageStrings.h"
#include "mime/PlainLines.h"
#include "platform/DotStuffing.h"

using namespace mv::msg;

namespace mv {
MessageReadContext::MessageReadContext(LineSource &lines, std::string endLine)
    : FLines(lines), FEndLine(std::move(endLine)) {}

bool MessageReadContext::NextLine(std::string_view &line) {
  if (FEnded)
    return false;
  line = FLines.ReadLineView();
  // The end line is compared before unstuffing, so a stuffed ".." line is never taken for the end.
  if (line == FEndLine) {
    FEnded = true;
    return false;
  }
  UnstuffDot(line);
  return true;
}

std::string_view MessageReadContext::NextPlainLines(std::string_view startBytes) {
  // An end line is told by its first byte; an empty one would be any empty line.
  if (FEnded || FEndLine.empty())
    return {};
  std::string stops(startBytes);
  stops += '.'; // a stuffed dot
  stops += FEndLine[0];
  // Every boundary line starts with '-', so any open multipart makes '-' a stop byte.
  if (Boundaries.Count() > 0)
    stops += '-';
  const std::size_t plain = PlainLinesPrefix(FLines.Buffered(), stops, FLines.MaxLineLength());
  if (plain == 0)
    return {};
  return FLines.ConsumeBuffered(plain);
}

bool MessageReadContext::PushBoundary(const std::string &boundary) {
  if (Boundaries.Count() >= kMaxNestedMultiparts)
    return false;
  Boundaries.Push(boundary);
  return true;
}

void MessageReadContext::CountPart() {
  if (++FParts > kMaxMessageParts)
    throw EIdException("Too many parts in message.");
}

int MatchBoundaryLine(const TIdMIMEBoundary &stack, std::string_view line, bool &closing) {
  closing = false;
  if (line.size() < 3 || line[0] != '-' || line[1] != '-')
    return -1;
  std::string_view rest = line.substr(2);
  // Trailing blanks go first, so "--abc  " matches boundary "abc".
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t'))
    rest.remove_suffix(1);
  for (int i = stack.Count() - 1; i >= 0; --i) {
    const std::string &b = stack.At(i);
    if (SameAscii(rest, b))
      return i;
    // Closing form: the boundary followed by exactly "--", as in "--abc--" for "abc".
    if (rest.size() == b.size() + 2 && SameAscii(rest.substr(0, b.size()), b) &&
        rest.substr(b.size()) == "--") {
      closing = true;
      return i;
    }
  }
  return -1;
}
} // namespace mv
