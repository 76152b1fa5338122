#pragma once
// Character classes shared by the header-word, KOI8-R and quoted-printable
// decoders.
#include <cstddef>
#include <string_view>

namespace mv::idtext {
// The value of a hexadecimal digit of either case, or -1.
inline int HexDigitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

// The byte of a two-digit hexadecimal escape ("=41", "%41") whose digits
// follow text[i], or -1 when two such digits do not.
inline int HexEscapeAt(std::string_view text, std::size_t i) {
  if (i + 2 >= text.size())
    return -1;
  const int high = HexDigitValue(text[i + 1]);
  const int low = HexDigitValue(text[i + 2]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// Blanks that may stand between two encoded words of a header value (spaces,
// tabs and the line breaks of folding).
inline bool IsWordGapBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
} // namespace mv::idtext
