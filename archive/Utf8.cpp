/*
 * Decodes and encodes UTF-8 byte by byte, without the locale. Utf8Sequence reads one sequence and
 * returns its length and code point, or 0 when the bytes are invalid. WideFromUtf8 keeps each
 * invalid byte as the character of its value, IsNonAsciiUtf8 rejects the whole text at its first
 * invalid byte, and Utf8FromWide passes each wide character to AppendUtf8.
 */
#include "archive/Utf8.h"

#include "platform/CodePage.h"

#include <cstddef>

namespace mv {
namespace {
// The length of the UTF-8 sequence at text[i] and its character; 0 when the
// bytes there are no valid sequence.
std::size_t Utf8Sequence(const std::string &text, std::size_t i, std::uint32_t &cp) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  // The last continuation byte sits at i + extra, so it must lie before the end of the text.
  if (extra < 0 || (extra == 1 && c < 0xC2) || i + std::size_t(extra) >= text.size())
    return 0;
  cp = extra == 1 ? (c & 0x1Fu) : extra == 2 ? (c & 0x0Fu) : extra == 3 ? (c & 0x07u) : c;
  for (int k = 1; k <= extra; ++k) {
    const unsigned char cc = static_cast<unsigned char>(text[i + std::size_t(k)]);
    if ((cc & 0xC0) != 0x80)
      return 0;
    // Each continuation byte adds six bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
    cp = cp << 6 | (cc & 0x3Fu);
  }
  return std::size_t(extra) + 1;
}
} // namespace

std::wstring WideFromUtf8(const std::string &text) {
  std::wstring out;
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t cp = 0;
    const std::size_t n = Utf8Sequence(text, i, cp);
    out += n ? wchar_t(cp) : wchar_t(static_cast<unsigned char>(text[i]));
    i += n ? n : 1;
  }
  return out;
}

std::string Utf8FromWide(const std::wstring &text) {
  std::string out;
  for (wchar_t w : text)
    AppendUtf8(out, std::uint32_t(w));
  return out;
}

bool IsNonAsciiUtf8(const std::string &text) {
  bool nonAscii = false;
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t cp = 0;
    const std::size_t n = Utf8Sequence(text, i, cp);
    if (n == 0)
      return false;
    nonAscii = nonAscii || n > 1;
    i += n;
  }
  return nonAscii;
}
} // namespace mv
