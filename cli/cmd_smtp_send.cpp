// smtp-send: composes a message the way the message editor does and sends it
// with the SMTP client. Texts on the command line and in the body file are
// UTF-8; the message carries them as Windows-1251.
#include "cli/Command.h"
#include "cli/Options.h"
#include "mime/IdMessage.h"
#include "net/IdSMTP.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/IdStream.h"

#include <iostream>
#include <stdexcept>

namespace {
// The parsed command line. Text fields are already Windows-1251, paths have passed through
// FromDiskPath, and Host is kept exactly as given.
struct SendOptions {
  std::string Host;
  // The default of 25 applies when --port is absent, and TLSOptionsFrom receives the resulting
  // port as well.
  int Port = 25;
  std::string User;
  std::string Password;
  TAuthenticationType Auth = atNone;
  TIdTLSOptions TLS;
  std::string From;
  std::string To;
  std::string CC;
  std::string Subject;
  std::string BodyFile;
  std::vector<std::string> Attachments;
};

SendOptions ParseSendOptions(const std::vector<std::string> &args) {
  const CliOptions given(args,
                         {"--host", "--port", "--user", "--password", "--auth", "--from", "--to", "--cc",
                          "--subject", "--body-file", "--attach", "--security", "--cafile", "--fingerprint"});
  // --host only has to be present, but --from must be non-empty. --to is not checked here.
  if (!given.Has("--host") || given.Value("--from").empty())
    throw std::runtime_error("usage: smtp-send --host H --port P --from A --to LIST ... (see --help)");
  const std::string auth = given.Value("--auth", "none");
  if (auth != "login" && auth != "plain" && auth != "none")
    throw std::runtime_error("--auth takes login, plain or none");
  SendOptions options;
  options.Host = given.Value("--host");
  // The port is settled before the TLS options because TLSOptionsFrom takes it.
  options.Port = given.Number("--port", options.Port);
  options.User = mv::Utf8ToWin1251(given.Value("--user"));
  options.Password = mv::Utf8ToWin1251(given.Value("--password"));
  // auth has already been limited to the three words above, so the last branch means "none".
  options.Auth = auth == "login" ? atLogin : auth == "plain" ? atPlain : atNone;
  options.TLS = TLSOptionsFrom(given, options.Port);
  options.From = mv::Utf8ToWin1251(given.Value("--from"));
  options.To = mv::Utf8ToWin1251(given.Value("--to"));
  options.CC = mv::Utf8ToWin1251(given.Value("--cc"));
  options.Subject = mv::Utf8ToWin1251(given.Value("--subject"));
  options.BodyFile = mv::FromDiskPath(given.Value("--body-file"));
  for (const std::string &path : given.Values("--attach"))
    options.Attachments.push_back(mv::FromDiskPath(path));
  return options;
}

// The body file's lines, split at CR LF, CR or LF.
std::vector<std::string> BodyLines(const std::string &path) {
  // The whole file is read and converted before splitting. For example, "a\r\nb\rc\n" gives "a",
  // "b", "c", and "a\n\n" gives "a" and "".
  TIdFileStream file(path, TIdFileMode::fmOpenRead);
  const std::string text = mv::Utf8ToWin1251(file.ReadToEnd());
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(line);
      line.clear();
      // CR directly followed by LF counts as one break, not two.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
    } else {
      line += text[i];
    }
  }
  // A final unterminated line is kept only when non-empty, so a trailing break adds no extra empty
  // line.
  if (!line.empty())
    lines.push_back(line);
  return lines;
}

int RunSmtpSend(const std::vector<std::string> &args) {
  const SendOptions options = ParseSendOptions(args);
  TIdMessage message;
  message.ContentType = "text/plain";
  message.SetAttachmentEncoding("MIME");
  // Without --body-file the body stays empty.
  if (!options.BodyFile.empty())
    message.Body = BodyLines(options.BodyFile);
  message.From.SetText(options.From);
  message.ReplyTo.SetAddressesText(options.From);
  message.Recipients.SetAddressesText(options.To);
  message.Subject = options.Subject;
  message.Priority = mpNormal;
  message.CCList.SetAddressesText(options.CC);
  // Bcc is cleared explicitly, as the editor's FillMessage does.
  message.BccList.SetAddressesText(std::string());
  for (const std::string &path : options.Attachments)
    message.Parts.AddAttachment(path);

  TIdSMTP smtp;
  smtp.Host = options.Host;
  smtp.Port = options.Port;
  smtp.Username = options.User;
  smtp.Password = options.Password;
  smtp.SetAuthenticationType(options.Auth);
  smtp.TLS = options.TLS;
  smtp.Connect();
  try {
    smtp.SendMessage(message);
  } catch (...) {
    smtp.Disconnect();
    throw;
  }
  smtp.Disconnect();
  // This is the number of To and CC addresses in the message, not a count of confirmed deliveries.
  std::cout << "sent to " << message.Recipients.Count() + message.CCList.Count() << " recipients\n";
  return 0;
}

CliCommand smtpSendCommand{
    "smtp-send",
    "smtp-send --host H --port P [--user U --password W --auth login|plain] --from A --to LIST [--cc LIST] "
    "[--subject S] [--body-file F] [--attach FILE]... [--security none|tls|starttls] [--cafile FILE] "
    "[--fingerprint HEX]",
    "Compose a message as the message editor does and send it over SMTP", &RunSmtpSend};
} // namespace
