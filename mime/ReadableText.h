#pragma once
// The text of a body as a person reads it. A single-part message keeps its
// body in the transfer encoding it came in (copies are written from it
// unchanged), so whatever shows such a body to a person decodes it here
// first and then reads it in its declared charset.
#include "mime/IdLines.h"

#include <string>
#include <vector>

namespace mv {
// The lines with a base64 or quoted-printable transfer encoding undone; any
// other encoding (7bit, 8bit, binary, none) leaves them as they are.
std::vector<std::string> TransferDecodedLines(const TIdLines &lines, const std::string &transferEncoding);

// The decoded lines read in their charset (mv::BodyLinesAsUtf8), joined
// with "\n", as UTF-8.
std::string ReadableBodyText(const TIdLines &lines, const std::string &contentType,
                             const std::string &transferEncoding);
} // namespace mv
