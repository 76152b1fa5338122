#pragma once
// Trimming. The header code's rule: every character up to and including the
// space (tabs, CR, LF and other controls) is a blank. Other readers name
// their own blanks (TrimViewOf).
#include <string>
#include <string_view>

namespace mv::idtext {
inline bool IsTrimmed(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

// The text without the bytes `isBlank` holds for at its start, its end, or both.
template <typename IsBlank> std::string_view TrimLeftViewIf(std::string_view text, IsBlank isBlank) {
  while (!text.empty() && isBlank(text.front()))
    text.remove_prefix(1);
  return text;
}

template <typename IsBlank> std::string_view TrimRightViewIf(std::string_view text, IsBlank isBlank) {
  while (!text.empty() && isBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

template <typename IsBlank> std::string_view TrimViewIf(std::string_view text, IsBlank isBlank) {
  return TrimLeftViewIf(TrimRightViewIf(text, isBlank), isBlank);
}

// Without the bytes of `blanks` at either end.
inline std::string_view TrimViewOf(std::string_view text, std::string_view blanks) {
  return TrimViewIf(text, [blanks](char c) { return blanks.find(c) != std::string_view::npos; });
}

// The header code's trims, as views into the text for per-line work that
// keeps no copy, and as strings.
inline std::string_view TrimRightView(std::string_view text) {
  return TrimRightViewIf(text, IsTrimmed);
}

inline std::string_view TrimView(std::string_view text) {
  return TrimViewIf(text, IsTrimmed);
}

inline std::string TrimLeft(std::string_view text) {
  return std::string(TrimLeftViewIf(text, IsTrimmed));
}

inline std::string TrimRight(std::string_view text) {
  return std::string(TrimRightView(text));
}

inline std::string Trim(std::string_view text) {
  return std::string(TrimView(text));
}
} // namespace mv::idtext
