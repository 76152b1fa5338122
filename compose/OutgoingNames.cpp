/*
 * Prepares outgoing header values. NameAttachmentForSending reduces an attachment's content type
 * and disposition to their bare values. For a name that is not plain ASCII, it adds a base64
 * encoded-word name parameter and an RFC 2231 filename parameter in UTF-8. NewMessageId builds a
 * Message-ID from the current time in microseconds, a random number and the sender's domain.
 */
#include "compose/OutgoingNames.h"

#include "mime/IdCoderMIME.h"
#include "platform/CodePage.h"

#include <chrono>
#include <random>

namespace mv {
namespace {
// RFC 2231 attribute-char: what may stand unescaped in an extended value.
bool IsAttributeChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// '"' and '\\' also count as non-ASCII here, because they cannot stand unescaped inside a quoted
// parameter.
bool IsAscii(const std::string &text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80 || c == '"' || c == '\\')
      return false;
  return true;
}

// Splits UTF-8 text into pieces of at most max bytes, never inside a character.
std::vector<std::string> Pieces(const std::string &utf8, std::size_t max) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start < utf8.size()) {
    // A cut landing on a continuation byte (10xxxxxx) moves back to a lead byte. The end > start+1
    // bound keeps each piece at least one byte long, so the loop always advances.
    std::size_t end = std::min(utf8.size(), start + max);
    while (end < utf8.size() && end > start + 1 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
      --end;
    pieces.push_back(utf8.substr(start, end - start));
    start = end;
  }
  return pieces;
}

// Sections of at most this many percent-encoded characters keep each header
// line short.
constexpr std::size_t kSectionChars = 60;
// 45 bytes make 60 base64 characters: one encoded word stays under 75.
constexpr std::size_t kWordBytes = 45;

// Each UTF-8 character is written as-is if it is an attribute-char and percent-escaped otherwise;
// for example "й" (D0 B9) becomes "%D0%B9". One section gives name*=UTF-8''…, and several give
// name*0*=UTF-8''…, name*1*=… joined by folded ";\r\n\t" lines.
std::string Rfc2231Parameter(const std::string &name, const std::string &utf8) {
  std::vector<std::string> sections(1);
  static const char kHex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < utf8.size();) {
    // One character's escapes stay in one section.
    std::size_t length = 1;
    while (i + length < utf8.size() && (static_cast<unsigned char>(utf8[i + length]) & 0xC0) == 0x80)
      ++length;
    std::string escaped;
    for (std::size_t k = i; k < i + length; ++k) {
      const auto c = static_cast<unsigned char>(utf8[k]);
      if (IsAttributeChar(c)) {
        escaped += static_cast<char>(c);
      } else {
        escaped += '%';
        escaped += kHex[c >> 4];
        escaped += kHex[c & 15];
      }
    }
    // A new section starts only when the current one is non-empty, so one character's escapes
    // always find a place.
    if (sections.back().size() + escaped.size() > kSectionChars && !sections.back().empty())
      sections.emplace_back();
    sections.back() += escaped;
    i += length;
  }
  if (sections.size() == 1)
    return name + "*=UTF-8''" + sections[0];
  std::string out;
  for (std::size_t n = 0; n < sections.size(); ++n) {
    if (n > 0)
      out += ";\r\n\t";
    out += name + "*" + std::to_string(n) + "*=" + (n == 0 ? "UTF-8''" : "") + sections[n];
  }
  return out;
}

std::string EncodedWords(const std::string &utf8) {
  std::string out;
  for (const std::string &piece : Pieces(utf8, kWordBytes)) {
    if (!out.empty())
      out += ' ';
    // Each piece of up to 45 bytes becomes one encoded word, and the words are separated by
    // spaces.
    out += "=?UTF-8?B?" + TIdEncoderMIME::EncodeString(piece) + "?=";
  }
  return out;
}

// Drops everything from the first ';' and any trailing blanks, so "text/plain; charset=x" gives
// "text/plain". An empty result gives the fallback.
std::string BaseType(const std::string &value, const char *fallback) {
  std::string type = value.substr(0, value.find(';'));
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t'))
    type.pop_back();
  return type.empty() ? fallback : type;
}
} // namespace

void NameAttachmentForSending(TIdAttachment &part) {
  const std::string type = BaseType(part.ContentType(), "application/octet-stream");
  const std::string disposition = BaseType(part.ContentDisposition(), "attachment");
  if (IsAscii(part.FileName)) {
    // The writer adds the plain name parameters to bare values.
    part.SetContentType(type);
    part.SetContentDisposition(disposition);
    return;
  }
  // FileName is Windows-1251 and is converted before encoding.
  const std::string utf8 = Win1251ToUtf8(part.FileName);
  // The name parameter on the content type and the filename parameter on the disposition both
  // carry the same name.
  part.SetContentType(type + ";\r\n\tname=\"" + EncodedWords(utf8) + "\"");
  part.SetContentDisposition(disposition + ";\r\n\t" + Rfc2231Parameter("filename", utf8));
}

std::string NewMessageId(const std::string &senderAddress) {
  // The engine is seeded once per process and kept across calls.
  static std::mt19937_64 random{std::random_device{}()};
  const std::size_t at = senderAddress.rfind('@');
  std::string domain = at == std::string::npos ? std::string() : senderAddress.substr(at + 1);
  // This strips the '>' and blanks left when the address was written in angle brackets.
  while (!domain.empty() && (domain.back() == '>' || domain.back() == ' '))
    domain.pop_back();
  if (domain.empty() || !IsAscii(domain))
    domain = "mailvornex.invalid";
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  // The random part stays below 10^12, and the whole ID is wrapped in angle brackets.
  return "<" + std::to_string(micros) + "." + std::to_string(random() % 1000000000000ULL) + "@" + domain +
         ">";
}
} // namespace mv
