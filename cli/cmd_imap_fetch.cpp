// imap-fetch: logs in to an IMAP server, selects a folder and streams every
// message of it into DIR/n.eml (n counting from 1 in UID order); with
// --move-to, moves the fetched messages into that folder afterwards
// (creating it when missing).
#include "cli/Command.h"
#include "cli/Options.h"
#include "net/IdIMAP4.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"

#include <iostream>
#include <stdexcept>

namespace {
// Also the text of the error raised when --host or --out is missing.
constexpr const char *kUsage =
    "imap-fetch --host H --port P --user U --password W --out DIR [--folder F] "
    "[--move-to FOLDER] [--max-mb N] [--recv-buffer N] [--security none|tls|starttls] "
    "[--cafile FILE] [--fingerprint HEX]";

struct ImapFetchOptions {
  std::string Host;
  int Port = TIdIMAP4::DefaultPort;
  std::string User;
  std::string Password;
  std::string OutDir;
  std::string Folder = "INBOX";
  std::string MoveTo; // empty: the messages stay
  // Per-message size limit in megabytes, turned into bytes at the fetch: 200 gives 209,715,200.
  int MaxMB = 200;
  int RecvBufferSize = 0; // 0: the client's own
  TIdTLSOptions TLS;
};

ImapFetchOptions ParseOptions(const std::vector<std::string> &args) {
  const CliOptions given(args, {"--host", "--port", "--user", "--password", "--out", "--folder", "--move-to",
                                "--max-mb", "--recv-buffer", "--security", "--cafile", "--fingerprint"});
  if (!given.Has("--host") || !given.Has("--out"))
    throw std::runtime_error("usage: " + std::string(kUsage));
  ImapFetchOptions options;
  options.Host = given.Value("--host");
  // "--security tls" switches the default port to the implicit-TLS one, and any other value keeps
  // the plain port; an explicit --port wins either way.
  const bool implicitTLS = given.Value("--security") == "tls";
  options.Port = given.Number("--port", implicitTLS ? TIdIMAP4::DefaultTLSPort : TIdIMAP4::DefaultPort);
  options.User = mv::Utf8ToWin1251(given.Value("--user"));
  options.Password = mv::Utf8ToWin1251(given.Value("--password"));
  options.OutDir = mv::FromDiskPath(given.Value("--out"));
  // The trailing '/' lets the file names be appended as "n.eml".
  if (options.OutDir.back() != '/')
    options.OutDir += '/';
  options.Folder = mv::Utf8ToWin1251(given.Value("--folder", "INBOX"));
  options.MoveTo = mv::Utf8ToWin1251(given.Value("--move-to"));
  options.MaxMB = given.Number("--max-mb", options.MaxMB);
  if (options.MaxMB < 1)
    throw std::runtime_error("--max-mb must be at least 1");
  options.RecvBufferSize = given.Number("--recv-buffer", 0);
  if (options.RecvBufferSize < 0)
    throw std::runtime_error("--recv-buffer must not be negative");
  // The TLS options are derived after the port is settled, since they take it as input.
  options.TLS = TLSOptionsFrom(given, options.Port);
  return options;
}

int RunImapFetch(const std::vector<std::string> &args) {
  const ImapFetchOptions options = ParseOptions(args);
  if (!mv::ForceDirectories(options.OutDir))
    throw std::runtime_error("cannot create " + mv::ToDiskPath(options.OutDir));
  TIdIMAP4 imap;
  imap.Host = options.Host;
  imap.Port = options.Port;
  imap.Username = options.User;
  imap.Password = options.Password;
  imap.TLS = options.TLS;
  if (options.RecvBufferSize > 0)
    imap.RecvBufferSize = options.RecvBufferSize;
  // Connect stays outside the try, so a failed connection has nothing to drop and its exception
  // passes straight up.
  imap.Connect();
  try {
    imap.Select(options.Folder);
    const std::vector<std::uint32_t> uids = imap.SearchAllUids();
    std::vector<std::uint32_t> fetched;
    // The shift turns megabytes into bytes in 64 bits, so large --max-mb values do not overflow an
    // int.
    const std::int64_t limit = static_cast<std::int64_t>(options.MaxMB) << 20;
    for (std::size_t n = 1; n <= uids.size(); ++n) {
      const std::string path = options.OutDir + std::to_string(n) + ".eml";
      const std::int64_t size = imap.FetchMessageToFile(uids[n - 1], path, limit);
      // A negative size leaves a partial file, which is deleted, and its number is skipped, so
      // numbering can have gaps: 1.eml, then 3.eml.
      if (size < 0) { // removed by another session meanwhile
        mv::DeleteFileAt(path);
        continue;
      }
      // Only UIDs that were actually written are collected, so a vanished message is never moved.
      fetched.push_back(uids[n - 1]);
      std::cout << n << " " << uids[n - 1] << " " << size << "\n";
    }
    // The target folder is made and the messages moved only when something was fetched.
    if (!options.MoveTo.empty() && !fetched.empty()) {
      imap.EnsureMailbox(options.MoveTo);
      imap.MoveMessages(fetched, options.MoveTo);
    }
    imap.Logout();
    std::cout << fetched.size() << " messages\n";
  } catch (...) {
    imap.DropConnection();
    throw;
  }
  return 0;
}

CliCommand imapFetchCommand{"imap-fetch", kUsage,
                            "Fetch every message of an IMAP folder into DIR/n.eml (with --move-to, move them "
                            "into that folder, creating it when missing)",
                            &RunImapFetch};
} // namespace
