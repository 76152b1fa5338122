/*
 * Translates between Mail.ini's [Check] Protocol and [Imap] keys, the in-memory ImapSettings and
 * the settings dialog's IMAP texts. ReadImapSettings fills the settings from an IniText that is
 * already loaded. ImapSetupTextsFrom fills the dialog from the settings. On OK,
 * WriteImapSetupTexts puts the typed texts into the file and ApplyImapSetupTexts puts them into
 * memory. Both readers follow one rule: the default port follows Security, and the TLS mode is
 * worked out only after the port is known.
 */
#include "config/ImapSettings.h"

#include "config/Config.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/Numbers.h"

#include <algorithm>

namespace {
constexpr const char *kSection = "Imap";
constexpr int kDaySeconds = 86400;

// Only implicit TLS moves the default to 993; a missing Security (-1) or any other value keeps
// 143.
int DefaultPortFor(int security) {
  return security == TIdTLSOptions::tlsImplicit ? ImapSettings::kDefaultTLSPort : ImapSettings::kDefaultPort;
}

// A limit in seconds, capped at one day: 100000 gives 86400, while 0 or a negative value gives
// def.
int ReadSeconds(const mv::IniText &ini, const char *key, int def) {
  const int value = ini.ReadInteger(kSection, key, def);
  return value > 0 ? std::min(value, kDaySeconds) : def;
}
} // namespace

namespace mv {

const char *MailProtocolName(MailProtocol protocol) {
  return protocol == MailProtocol::Imap ? "imap" : "pop3";
}

MailProtocol MailProtocolFromName(const std::string &name) {
  return SameText1251(name, "imap") ? MailProtocol::Imap : MailProtocol::Pop3;
}

void ReadImapSettings(const IniText &ini, MailProtocol &protocol, ImapSettings &imap,
                      std::vector<std::string> &errors) {
  protocol = MailProtocolFromName(ini.ReadString("Check", "Protocol", "pop3"));
  const int security = ini.ReadInteger(kSection, "Security", -1);
  const int defaultPort = DefaultPortFor(security);
  imap.Host = ini.ReadString(kSection, "ServerName", ImapSettings().Host);
  // A port left empty in the dialog means the usual one, not a mistake.
  imap.Port = defaultPort;
  // A missing or empty ServerPort keeps the default and reports nothing. Only a text that is
  // present is read strictly, and a bad one leaves the default and adds its message to errors.
  if (!ini.ReadString(kSection, "ServerPort", "").empty()) {
    try {
      imap.Port = ini.ReadStrictInteger(kSection, "ServerPort", std::to_string(defaultPort));
    } catch (const EConvertError &e) {
      errors.push_back(e.Message());
    }
  }
  imap.User = ini.ReadString(kSection, "ServerUser", kPlaceholderUser);
  imap.Password = ini.ReadString(kSection, "ServerPassword", kPlaceholderPassword);
  // Worked out after the port, because a missing Security (-1) picks its mode from the port read
  // above.
  imap.TLS.Mode = TLSModeFromNumber(security, imap.Port);
  imap.TLS.CAFile = ini.ReadString(kSection, "CAFile", "");
  imap.TLS.Fingerprint = ini.ReadString(kSection, "Fingerprint", "");
  // An empty folder name would select nothing: the defaults stand in.
  imap.Folder = ini.ReadString(kSection, "Folder", "");
  if (imap.Folder.empty())
    imap.Folder = ImapSettings().Folder;
  imap.DoneFolder = ini.ReadString(kSection, "DoneFolder", "");
  if (imap.DoneFolder.empty())
    imap.DoneFolder = ImapSettings().DoneFolder;
  imap.ReadTimeout = ReadSeconds(ini, "ReadTimeout", MailSettings::kDefaultReadTimeout);
  imap.ConnectTimeout = ReadSeconds(ini, "ConnectTimeout", MailSettings::kDefaultConnectTimeout);
}

ImapSetupTexts ImapSetupTextsFrom(const ImapSettings &imap) {
  ImapSetupTexts texts;
  texts.Host = imap.Host;
  texts.Port = std::to_string(imap.Port);
  texts.User = imap.User;
  texts.Password = imap.Password;
  texts.Fingerprint = imap.TLS.Fingerprint;
  texts.Folder = imap.Folder;
  texts.DoneFolder = imap.DoneFolder;
  texts.SecurityIndex = static_cast<int>(imap.TLS.Mode);
  return texts;
}

void WriteImapSetupTexts(IniText &ini, int protocolIndex, const ImapSetupTexts &texts) {
  // protocolIndex == 1 converts to 1, MailProtocol::Imap; any other index, -1 included, gives 0,
  // POP3.
  ini.WriteString("Check", "Protocol", MailProtocolName(static_cast<MailProtocol>(protocolIndex == 1)));
  ini.WriteString(kSection, "ServerName", texts.Host);
  ini.WriteString(kSection, "ServerPort", texts.Port);
  ini.WriteString(kSection, "ServerUser", texts.User);
  ini.WriteString(kSection, "ServerPassword", texts.Password);
  ini.WriteInteger(kSection, "Security", texts.SecurityIndex);
  ini.WriteString(kSection, "Fingerprint", texts.Fingerprint);
  ini.WriteString(kSection, "Folder", texts.Folder);
  ini.WriteString(kSection, "DoneFolder", texts.DoneFolder);
}

void ApplyImapSetupTexts(int protocolIndex, const ImapSetupTexts &texts, MailProtocol &protocol,
                         ImapSettings &imap) {
  protocol = protocolIndex == 1 ? MailProtocol::Imap : MailProtocol::Pop3;
  imap.Host = texts.Host;
  // A port typed as "abc" with implicit TLS selected becomes 993, and the mode is then worked out
  // from that port, as in the reader.
  imap.Port = StrToIntDef(texts.Port, DefaultPortFor(texts.SecurityIndex));
  imap.User = texts.User;
  imap.Password = texts.Password;
  imap.TLS.Mode = TLSModeFromNumber(texts.SecurityIndex, imap.Port);
  imap.TLS.Fingerprint = texts.Fingerprint;
  // An empty folder falls back to the default-constructed value, matching what ReadImapSettings
  // does when the file is read back.
  imap.Folder = texts.Folder.empty() ? ImapSettings().Folder : texts.Folder;
  imap.DoneFolder = texts.DoneFolder.empty() ? ImapSettings().DoneFolder : texts.DoneFolder;
}

} // namespace mv
