/*
 * Turns header values into Windows-1251 text. DecodeHeaderText first converts a value that is
 * multi-byte UTF-8 as a whole, then scans for "=?": ParseEncodedWord splits a word, and Classify
 * decides whether its charset is converted, kept as raw bytes or left undecoded. AppendB or
 * AppendQDecoded decode its text into a run, and flushRun converts that run once the charset
 * changes or non-blank text comes between two words; the text outside words is copied as it
 * stands.
 */
#include "mime/HeaderText.h"

#include "mime/IdHeaderWords.h"
#include "platform/CodePage.h"
#include "platform/IdChars.h"

#include <cstdint>

namespace mv {
namespace {
using idtext::IsWordGapBlank;

struct EncodedWord {
  std::size_t end = 0; // just after "?="
  std::string_view charset;
  char letter = 0;
  std::string_view encoded;
};

// The encoded word at value[start] ("=?"): charset, letter and text hold no
// blank and no '?', which also bounds the scan to the next blank.
bool ParseEncodedWord(std::string_view value, std::size_t start, EncodedWord &word) {
  // Scanning starts just after "=?"; the charset runs to the next '?'.
  std::size_t i = start + 2;
  const std::size_t charsetStart = i;
  while (i < value.size() && value[i] != '?' && !IsWordGapBlank(value[i]))
    ++i;
  // An empty charset fails, and so does anything but "?X?" after it; the bound on i + 2 keeps both
  // reads in range.
  if (i == charsetStart || i + 2 >= value.size() || value[i] != '?' || value[i + 2] != '?')
    return false;
  word.charset = value.substr(charsetStart, i - charsetStart);
  word.letter = value[i + 1];
  i += 3;
  const std::size_t textStart = i;
  while (i < value.size() && value[i] != '?' && !IsWordGapBlank(value[i]))
    ++i;
  // A word without its closing "?=" before a blank or the end of the value is no word; its text
  // may be empty.
  if (i + 1 >= value.size() || value[i] != '?' || value[i + 1] != '=')
    return false;
  word.encoded = value.substr(textStart, i - textStart);
  word.end = i + 2;
  // Only the B and Q letters make a word; for any other letter the caller steps past the "=?".
  return word.letter == 'B' || word.letter == 'b' || word.letter == 'Q' || word.letter == 'q';
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z')
    return c - 'A';
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 26;
  if (c >= '0' && c <= '9')
    return c - '0' + 52;
  if (c == '+')
    return 62;
  if (c == '/')
    return 63;
  return -1;
}

// B: characters outside the alphabet are skipped, '=' ends the data, and an
// incomplete last group gives the bytes it holds whole.
void AppendB(std::string_view text, std::string &out) {
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=')
      break;
    const int v = Base64Value(c);
    if (v < 0)
      continue;
    // Six bits are added for each character, and a byte is taken off the top once eight are held.
    // For "QQ": 16, then (16 << 6) | 16 = 1040 with 12 bits, so 1040 >> 4 = 65 is written and 4
    // bits are left over unused.
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
}

bool StartsWithAscii(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size())
    return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    // Only the text is folded to upper case, so the prefix must already be upper case.
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    if (c != prefix[i])
      return false;
  }
  return true;
}

// How the words of a charset are turned into text.
enum class WordCharset { Known, RawBytes, Undecoded };

WordCharset Classify(std::string_view charset) {
  if (IsKnownCharset(charset))
    return WordCharset::Known;
  // The bytes of these words are kept as they are, without conversion.
  if (StartsWithAscii(charset, "ISO") || StartsWithAscii(charset, "WINDOWS"))
    return WordCharset::RawBytes;
  return WordCharset::Undecoded;
}

bool SameCharsetName(std::string_view a, std::string_view b) {
  // Equal lengths and a folded prefix match make a case-insensitive comparison; b is upper-cased
  // because StartsWithAscii folds only its first argument.
  return a.size() == b.size() && StartsWithAscii(a, mv::UpperAscii(b));
}
} // namespace

void AppendQDecoded(std::string_view text, std::string &out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A negative result means no two hex digits follow the '=', so it is copied as an ordinary
    // character.
    if (const int byte = c == '=' ? idtext::HexEscapeAt(text, i) : -1; byte >= 0) {
      out += static_cast<char>(byte);
      i += 2;
    } else {
      out += c == '_' ? ' ' : c;
    }
  }
}

std::string BytesToWin1251(std::string_view bytes, std::string_view charset, char unmappable) {
  if (auto converted = CharsetToWin1251(bytes, charset, unmappable))
    return *std::move(converted);
  // A charset that cannot be converted still gets its bytes converted as UTF-8 when they are
  // multi-byte UTF-8.
  if (IsMultiByteUtf8(bytes))
    return *CharsetToWin1251(bytes, "utf-8", unmappable);
  return std::string(bytes);
}

std::string DecodeHeaderText(std::string_view value, char unmappable) {
  std::string converted;
  // Once converted, the value is already Windows-1251, and the text between words is copied from
  // it unchanged.
  if (IsMultiByteUtf8(value)) {
    converted = *CharsetToWin1251(value, "utf-8", unmappable);
    value = converted;
  }
  std::string result;
  result.reserve(value.size());
  // A run of adjacent encoded words of one charset, decoded but not yet converted.
  std::string runBytes;
  std::string_view runCharset;
  const auto flushRun = [&] {
    // Nothing has been collected since the last flush. An empty word still sets runCharset, so the
    // run is flushed and reset.
    if (runBytes.empty() && runCharset.empty())
      return;
    // Undecoded charsets never reach the run, because the loop skips their words; RawBytes words
    // other than ISO-2022-JP are appended as plain bytes.
    if (Classify(runCharset) == WordCharset::Known)
      result += *CharsetToWin1251(runBytes, runCharset, unmappable);
    else if (SameCharsetName(runCharset, "ISO-2022-JP"))
      result += JisToShiftJis(runBytes);
    else
      result += runBytes;
    runBytes.clear();
    runCharset = {};
  };

  std::size_t copied = 0; // value[0, copied) is in result or in the run
  bool afterWord = false; // value[copied] follows an encoded word
  for (std::size_t start = value.find("=?"); start != std::string_view::npos;
       start = value.find("=?", start)) {
    EncodedWord word;
    // Only the "=?" is skipped, so the rest of the word is copied with the next gap, and a later
    // "=?" inside it can still begin a word.
    if (!ParseEncodedWord(value, start, word) || Classify(word.charset) == WordCharset::Undecoded) {
      start += 2;
      continue;
    }
    // Covers everything between the last word (or the start of the value) and this word.
    const std::string_view gap = value.substr(copied, start - copied);
    bool onlyBlanks = true;
    for (char c : gap)
      onlyBlanks = onlyBlanks && IsWordGapBlank(c);
    // Blanks between two encoded words only separate them (RFC 2047, 6.2).
    const bool adjacent = afterWord && onlyBlanks;
    // Same-charset words that are only blanks apart go on filling one run, compared without regard
    // to case: "=?UTF-8?Q?=D0?= =?utf-8?Q?=96?=" gives the run D0 96, which is converted as one
    // character.
    if (!(adjacent && SameCharsetName(word.charset, runCharset)))
      flushRun();
    // The blanks between adjacent words are dropped; any other gap is copied.
    if (!adjacent)
      result += gap;
    runCharset = word.charset;
    if (word.letter == 'Q' || word.letter == 'q')
      AppendQDecoded(word.encoded, runBytes);
    else
      AppendB(word.encoded, runBytes);
    // The search resumes after "?=", and copied marks the word as taken into the run.
    copied = start = word.end;
    afterWord = true;
  }
  flushRun();
  result.append(value.substr(copied));
  // NUL bytes are removed, whether they came from decoded words or were in the value.
  std::erase(result, '\0');
  return result;
}
} // namespace mv
