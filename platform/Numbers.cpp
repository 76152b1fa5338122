/*
 * Parses text into a 32-bit int, in decimal or in hex marked by $ or 0x, with leading blanks and a
 * sign allowed; StrToInt raises on text that does not parse, and StrToIntDef returns the given
 * default instead.
 */
#include "platform/Numbers.h"

#include "platform/Errors.h"

#include "platform/IdChars.h"

#include <cstdint>
#include <string>

namespace mv {

std::optional<int> ParseInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+'))
    negative = text[i++] == '-';
  bool hex = false;
  if (i < text.size() && text[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // Empty text, or a sign or prefix with no digits after it (such as "$" or "0x"), is no number;
  // trailing blanks are refused by the digit loop.
  if (i == text.size())
    return std::nullopt;
  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit =
        hex ? idtext::HexDigitValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0)
      return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<unsigned>(digit);
    // Checked after every digit, so the 64-bit accumulator is at most 0xFFFFFFFF before the next
    // multiply and never overflows.
    if (value > 0xFFFFFFFFull)
      return std::nullopt;
  }
  if (hex) {
    // Hex wraps to 32 bits: "$FFFFFFFF" and "-$1" both give -1.
    const auto bits = static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>(negative ? 0u - bits : bits);
  }
  const std::int64_t signedValue =
      negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
  if (signedValue < INT32_MIN || signedValue > INT32_MAX)
    return std::nullopt;
  return static_cast<int>(signedValue);
}

int StrToInt(std::string_view text) {
  if (auto value = ParseInt(text))
    return *value;
  ThrowInvalidInteger(std::string(text));
}

int StrToIntDef(std::string_view text, int def) {
  return ParseInt(text).value_or(def);
}
} // namespace mv
