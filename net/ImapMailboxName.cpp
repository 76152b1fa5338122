/*
 * Converts mailbox names between the program's Windows-1251 text and IMAP's modified UTF-7.
 * Printable ASCII passes through, '&' becomes "&-", and each run of other characters becomes '&',
 * the base64 of its UTF-16 units in an alphabet with ',' for '/', then '-'. Encoding goes from
 * Windows-1251 through UTF-8 to UTF-16. Decoding rebuilds UTF-8 from the units, joining surrogate
 * pairs, then converts it back. Malformed names raise EIdImapMalformedResponse.
 */
#include "net/ImapMailboxName.h"

#include "net/ImapResponse.h"
#include "platform/CodePage.h"

#include <cstdint>
#include <vector>

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";

[[noreturn]] void BadName(std::string_view name) {
  throw EIdImapMalformedResponse("Malformed IMAP mailbox name: " + std::string(name));
}

bool IsDirect(unsigned char c) {
  return c >= 0x20 && c <= 0x7E && c != '&';
}

// UTF-8 (as the code page helpers make it) to UTF-16 code units.
std::vector<std::uint16_t> Utf16(std::string_view utf8) {
  std::vector<std::uint16_t> units;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the number of continuation bytes, and 0x3F shifted right by that number
    // masks its payload: a 2-byte lead keeps 0x1F, a 3-byte lead 0x0F. The inner loop stops at the
    // end of the input.
    const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    std::uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < utf8.size(); ++k)
      code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += static_cast<std::size_t>(extra) + 1;
    // Code points above 0xFFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving
    // 0xD83D and 0xDE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      units.push_back(static_cast<std::uint16_t>(0xD800 + (code >> 10)));
      units.push_back(static_cast<std::uint16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      units.push_back(static_cast<std::uint16_t>(code));
    }
  }
  return units;
}

void AppendUtf8(std::string &out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

void EncodeRun(std::string &out, const std::vector<std::uint16_t> &run) {
  out += '&';
  std::uint32_t bits = 0;
  int count = 0;
  for (const std::uint16_t unit : run) {
    // Each unit shifts in 16 bits, and full 6-bit groups leave from the top. Example: U+0410 gives
    // 'B', 'B' and 4 bits left over, which are padded with zeros to 'A', so the run encodes as
    // "&BBA-".
    bits = (bits << 16) | unit;
    count += 16;
    while (count >= 6) {
      count -= 6;
      out += kAlphabet[(bits >> count) & 0x3F];
    }
  }
  if (count > 0)
    out += kAlphabet[(bits << (6 - count)) & 0x3F];
  out += '-';
}

int AlphabetIndex(char c) {
  for (int i = 0; i < 64; ++i)
    if (kAlphabet[i] == c)
      return i;
  return -1;
}
} // namespace

namespace imap {

std::string EncodeMailboxName(std::string_view win1251) {
  const std::vector<std::uint16_t> units = Utf16(mv::Win1251ToUtf8(win1251));
  std::string out;
  std::vector<std::uint16_t> run;
  for (const std::uint16_t unit : units) {
    // IsDirect excludes '&', so it is let through here and escaped below. A direct character first
    // closes any pending run. Control characters and non-ASCII units join the run.
    if (unit < 0x80 && (IsDirect(static_cast<unsigned char>(unit)) || unit == '&')) {
      if (!run.empty()) {
        EncodeRun(out, run);
        run.clear();
      }
      out += unit == '&' ? "&-" : std::string(1, static_cast<char>(unit));
    } else {
      run.push_back(unit);
    }
  }
  if (!run.empty())
    EncodeRun(out, run);
  return out;
}

std::string DecodeMailboxName(std::string_view utf7) {
  std::string utf8;
  for (std::size_t i = 0; i < utf7.size(); ++i) {
    const char c = utf7[i];
    if (c != '&') {
      if (!IsDirect(static_cast<unsigned char>(c)))
        BadName(utf7);
      utf8 += c;
      continue;
    }
    // The shift ends at the next '-'; an empty shift, "&-", stands for '&'.
    const std::size_t end = utf7.find('-', i + 1);
    if (end == std::string_view::npos)
      BadName(utf7);
    if (end == i + 1) {
      utf8 += '&';
      i = end;
      continue;
    }
    std::uint32_t bits = 0;
    int count = 0;
    std::uint32_t high = 0; // a pending high surrogate
    for (std::size_t k = i + 1; k < end; ++k) {
      const int index = AlphabetIndex(utf7[k]);
      if (index < 0)
        BadName(utf7);
      bits = (bits << 6) | static_cast<std::uint32_t>(index);
      count += 6;
      // A UTF-16 unit is complete once 16 bits have gathered; the remaining count bits stay for
      // the next one.
      if (count < 16)
        continue;
      count -= 16;
      const std::uint32_t unit = (bits >> count) & 0xFFFF;
      // A high surrogate waits for the low one that follows; a low one with no pending high fails.
      if (unit >= 0xD800 && unit < 0xDC00) {
        high = unit;
      } else if (unit >= 0xDC00 && unit < 0xE000) {
        if (!high)
          BadName(utf7);
        AppendUtf8(utf8, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
        high = 0;
      } else {
        AppendUtf8(utf8, unit);
      }
    }
    // Leftover bits are padding and must be zero; a lone high surrogate is broken.
    if (count >= 6 || (bits & ((1u << count) - 1)) != 0 || high)
      BadName(utf7);
    i = end;
  }
  // The decoded UTF-8 goes back into the program's Windows-1251 text.
  return mv::Utf8ToWin1251(utf8);
}

} // namespace imap
