#pragma once
// The IMAP side of Mail.ini: [Check] Protocol chooses the mailbox the courier
// polls ("pop3", the default, or "imap"), and [Imap] describes the IMAP
// server as [Pop3] does the POP3 one, plus the folder to read and the folder
// handled messages are moved to. Texts are Windows-1251.
#include "net/IdTLSOptions.h"

#include <string>
#include <vector>

namespace mv {
class IniText;
}

enum class MailProtocol { Pop3 = 0, Imap = 1 };

struct ImapSettings {
  static constexpr int kDefaultPort = 143;
  static constexpr int kDefaultTLSPort = 993;
  std::string Host = "imap.example.org";
  int Port = kDefaultPort;
  std::string User;
  std::string Password;
  // Security (0 none, 1 TLS, 2 STARTTLS; missing: 1 on port 993, else 0),
  // CAFile and Fingerprint, as in [Pop3].
  TIdTLSOptions TLS;
  std::string Folder = "INBOX";
  // "Разобранные": created on the server when missing.
  std::string DoneFolder = "\xD0\xE0\xE7\xEE\xE1\xF0\xE0\xED\xED\xFB\xE5";
  int ReadTimeout = 120; // seconds, as [Pop3]
  int ConnectTimeout = 30;
  bool operator==(const ImapSettings &) const = default;
};

namespace mv {
// The protocol's name in [Check] Protocol, and back (anything unknown: POP3,
// so a file from before IMAP keeps working as it did).
const char *MailProtocolName(MailProtocol protocol);
MailProtocol MailProtocolFromName(const std::string &name);

// Reads [Check] Protocol and [Imap]. The port defaults to 993 when Security
// says TLS, else to 143 (also when it is empty); a port that is not a whole
// number keeps that default and its conversion error is added to errors. Missing user and
// password read as the placeholders of a fresh installation.
void ReadImapSettings(const IniText &ini, MailProtocol &protocol, ImapSettings &imap,
                      std::vector<std::string> &errors);

// The dialog's IMAP page as typed (the port as text, the security as the
// selected index).
struct ImapSetupTexts {
  std::string Host, Port, User, Password, Fingerprint, Folder, DoneFolder;
  int SecurityIndex = 0;
};
ImapSetupTexts ImapSetupTextsFrom(const ImapSettings &imap);
// Writes [Check] Protocol, then [Imap] ServerName, ServerPort, ServerUser,
// ServerPassword, Security, Fingerprint, Folder, DoneFolder.
void WriteImapSetupTexts(IniText &ini, int protocolIndex, const ImapSetupTexts &texts);
// The same into memory (a port that is not a whole number: the default for
// the security; CAFile and the time limits are not the dialog's and stay).
void ApplyImapSetupTexts(int protocolIndex, const ImapSetupTexts &texts, MailProtocol &protocol,
                         ImapSettings &imap);
} // namespace mv
