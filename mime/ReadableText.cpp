/*
 * Undoes a body's base64 or quoted-printable transfer encoding and passes the decoded lines on to
 * the charset reader for UTF-8 text.
 */
#include "mime/ReadableText.h"

#include "mime/BodyText.h"
#include "mime/IdCoderMIME.h"
#include "mime/IdCoderQuotedPrintable.h"
#include "mime/IdMessageStrings.h"
#include "platform/IdTrim.h"

namespace mv {
namespace {
std::vector<std::string> SplitLines(const std::string &bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos)
      end = bytes.size();
    std::size_t stop = end;
    // Only a CR right before the LF is dropped; "a\r\nb" gives "a" and "b".
    if (stop > start && bytes[stop - 1] == '\r')
      --stop;
    lines.emplace_back(bytes, start, stop - start);
    // A final LF adds no empty line, because the loop stops once start reaches the end.
    start = end + 1;
  }
  return lines;
}
} // namespace

std::vector<std::string> TransferDecodedLines(const TIdLines &lines, const std::string &transferEncoding) {
  const std::string encoding = msg::LowerAscii(idtext::TrimView(transferEncoding));
  std::string encoded;
  if (encoding == "base64") {
    // Base64 lines are joined without breaks, since breaks carry no data there.
    for (std::string_view line : lines)
      encoded += line;
    return SplitLines(TIdDecoderMIME::DecodeString(encoded));
  }
  if (encoding == "quoted-printable") {
    for (std::string_view line : lines) {
      // Quoted-printable gets its CR LF back, so a soft "=" at a line end joins lines and a hard
      // break stays.
      encoded += line;
      encoded += "\r\n";
    }
    return SplitLines(TIdDecoderQuotedPrintable::DecodeString(encoded));
  }
  return {lines.begin(), lines.end()};
}

std::string ReadableBodyText(const TIdLines &lines, const std::string &contentType,
                             const std::string &transferEncoding) {
  return BodyTextAsUtf8(TIdLines(TransferDecodedLines(lines, transferEncoding)), contentType);
}
} // namespace mv
