// Reads arbitrary bytes as an IMAP server's responses: first through the
// parser alone (the bytes as one response), then through the client, which
// splits them into lines and literals and reads one response after another
// as a session would, greeting, log-in and a message fetch included.
#include "net/IdIMAP4.h"
#include "net/IdIOHandlerStream.h"
#include "net/ImapMailboxName.h"
#include "net/ImapResponse.h"
#include "platform/IdStream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  try {
    ParseImapResponse(bytes);
  } catch (const std::exception &) {
  }
  try {
    imap::DecodeMailboxName(bytes);
  } catch (const std::exception &) {
  }
  TIdMemoryStream input(bytes);
  TIdIOHandlerStream channel;
  channel.FreeStreams = false;
  channel.SetInputStream(&input);
  TIdIMAP4 client;
  client.SetIOHandler(&channel);
  try {
    client.Connect();
    client.Select("INBOX");
    client.SearchAllUids();
    client.FetchHeaders({1, 2});
    TIdMemoryStream sink;
    client.FetchMessage(1, sink, 1 << 20);
    client.Idle(0);
  } catch (const std::exception &) {
  }
  client.SetIOHandler(nullptr);
  return 0;
}
