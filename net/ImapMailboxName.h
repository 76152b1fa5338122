#pragma once
// Mailbox names on the wire are modified UTF-7 (RFC 3501 5.1.3): printable
// ASCII stands for itself, "&" is written "&-", and any other run of
// characters is UTF-16 in a base64 variant ("," for "/", no padding) between
// "&" and "-". The program holds folder names as Windows-1251 text.
#include <string>
#include <string_view>

namespace imap {
// "Разобранные" -> "&BCAEMAQ3BD4EMQRABDAEPQQ9BEsENQ-".
std::string EncodeMailboxName(std::string_view win1251);
// The reverse; raises EIdImapMalformedResponse for a name that is not valid
// modified UTF-7. Characters Windows-1251 lacks become '?'.
std::string DecodeMailboxName(std::string_view utf7);
} // namespace imap
