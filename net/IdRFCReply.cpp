/*
 * Turns a reply's raw lines into a code and its text lines, and keeps the numeric and text codes
 * in step. ParseLines clears the reply, takes the code from the first line's first four
 * characters, then strips that code from each later line that repeats it. The two setters update
 * each other only when given a usable value.
 */
#include "net/IdRFCReply.h"

#include "platform/CodePage.h"
#include "platform/IdTrim.h"
#include "platform/Numbers.h"

namespace {
// The text from the fifth character on (after a three-character code and its separator).
std::string AfterCode(const std::string &line) {
  return line.size() > 4 ? line.substr(4) : std::string();
}
} // namespace

void TIdRFCReply::SetNumericCode(int code) {
  FNumericCode = code;
  // A positive code replaces the text code with its digits: a POP3 "+OK" mapped to 1 becomes "1".
  // Zero or below leaves the text code unchanged.
  if (code > 0)
    FTextCode = std::to_string(code);
}

void TIdRFCReply::SetTextCode(const std::string &code) {
  FTextCode = code;
  // A non-numeric code such as "+OK" gives a numeric code of 0.
  if (!code.empty())
    FNumericCode = mv::StrToIntDef(code, 0);
}

void TIdRFCReply::Clear() {
  FNumericCode = 0;
  FTextCode.clear();
  Text.clear();
}

void TIdRFCReply::ParseLines(const std::vector<std::string> &lines) {
  Clear();
  if (lines.empty())
    return;
  const std::string &first = lines.front();
  // "250-ready" gives "250-", cut to "250"; "+OK fine" trims to "+OK"; "-ERR x" stays "-ERR",
  // since its fourth character is not '-'.
  std::string code = mv::idtext::Trim(first.substr(0, 4));
  if (code.size() == 4 && code[3] == '-')
    code.resize(3);
  SetTextCode(code);
  Text.push_back(AfterCode(first));
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string &line = lines[i];
    // A line that repeats the code loses it and its separator; any other line keeps its text, with
    // leading blanks trimmed.
    if (mv::SameText1251(line.substr(0, 3), code))
      Text.push_back(AfterCode(line));
    else
      Text.push_back(mv::idtext::TrimLeft(line));
  }
}
