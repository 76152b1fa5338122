#include "desk/ImapSession.h"

#include "desk/MessageFetch.h"
#include "mime/DotStuffingStream.h"
#include "net/IdExceptions.h"
#include "platform/CodePage.h"

#include <string_view>

namespace mv {
namespace {

// Writes the bytes dot-stuffed, as the lines of a message file, and ends the
// last line when the server's text did not.
class MessageLines {
public:
  explicit MessageLines(TIdStream &lines) : lines_(lines), stuffed_(lines) {}
  TIdStream &Stream() { return counting_; }
  void EndLastLine() {
    if (!counting_.endsLine)
      lines_.WriteString("\r\n");
  }

private:
  class Counting : public TIdStream {
  public:
    explicit Counting(TIdStream &inner) : inner_(inner) {}
    std::int64_t Read(void *, std::int64_t) override { return 0; }
    std::int64_t Seek(std::int64_t, TSeekOrigin) override { return -1; }
    std::int64_t Write(const void *buffer, std::int64_t count) override {
      if (count > 0)
        endsLine = static_cast<const char *>(buffer)[count - 1] == '\n';
      return inner_.Write(buffer, count);
    }
    bool endsLine = true;

  private:
    TIdStream &inner_;
  };
  TIdStream &lines_;
  DotStuffingStream stuffed_;
  Counting counting_{stuffed_};
};

} // namespace

void ConfigureImapClient(TIdIMAP4 &imap, const ImapSettings &settings) {
  imap.Host = settings.Host;
  imap.Port = settings.Port;
  imap.Username = settings.User;
  imap.Password = settings.Password;
  imap.TLS = settings.TLS;
  imap.ReadTimeout = settings.ReadTimeout * 1000;
  imap.ConnectTimeout = settings.ConnectTimeout * 1000;
}

void ImapSession::Open(const MailSettings &settings) {
  const ImapSettings &imap = settings.Imap;
  ConfigureImapClient(IMAP, imap);
  doneFolder_ = imap.DoneFolder;
  movesIntoItself_ = imap.DoneFolder == imap.Folder ||
                     (mv::UpperAscii(imap.DoneFolder) == "INBOX" && mv::UpperAscii(imap.Folder) == "INBOX");
  stateKey_ = "imap://" + imap.User + "@" + imap.Host + "/" + imap.Folder;
  name_ = "imap://" + imap.User + "@" + imap.Host + ":" + std::to_string(imap.Port) + "/" + imap.Folder;
  moves_.clear();
  uids_.clear();
  sizes_.clear();
  IMAP.Connect();
  try {
    uidValidity_ = IMAP.Select(imap.Folder).UidValidity;
  } catch (...) {
    IMAP.DropConnection();
    throw;
  }
}

int ImapSession::Count() {
  uids_.clear();
  sizes_.clear();
  total_ = 0;
  for (const auto &[uid, size] : IMAP.FetchAllSizes()) {
    uids_.push_back(uid);
    sizes_.push_back(size);
    total_ += size < 0 ? 0 : size;
  }
  return static_cast<int>(uids_.size());
}

std::int64_t ImapSession::SizeOf(int number) {
  return number >= 1 && number <= static_cast<int>(sizes_.size()) ? sizes_[number - 1] : -1;
}

bool ImapSession::UniqueIds(std::vector<std::string> &ids) {
  ids.clear();
  for (std::uint32_t uid : uids_)
    ids.push_back(std::to_string(uidValidity_) + "." + std::to_string(uid));
  return uidValidity_ != 0; // without UIDVALIDITY a UID promises nothing
}

std::uint32_t ImapSession::UidOf(int number) const {
  if (number < 1 || number > static_cast<int>(uids_.size()))
    throw EIdProtocolReplyError(2, "No message " + std::to_string(number) + " in the folder");
  return uids_[number - 1];
}

void ImapSession::FetchHeaders(int number, MessageSpool &spool) {
  const std::vector<TImapHeaderInfo> headers = IMAP.FetchHeaders({UidOf(number)});
  if (headers.empty()) // removed meanwhile by another client
    throw EIdProtocolReplyError(2, "The message " + std::to_string(number) + " is no longer in the folder");
  spool.Receive([&](TIdStream &lines) {
    MessageLines message(lines);
    message.Stream().WriteString(headers.front().Header);
    message.EndLastLine();
  });
}

bool ImapSession::FetchMessage(int number, MessageSpool &spool) {
  const std::uint32_t uid = UidOf(number);
  std::int64_t fetched = -1;
  spool.Receive([&](TIdStream &lines) {
    MessageLines message(lines);
    fetched = IMAP.FetchMessage(uid, message.Stream(), spool.MaxBytes);
    message.EndLastLine();
  });
  return fetched >= 0;
}

void ImapSession::MarkHandled(int number) {
  // Moved into the folder it is read from, a message would come back under
  // a new UID as new mail, at every check: it stays instead, remembered.
  if (!movesIntoItself_)
    moves_.push_back(UidOf(number));
}

bool ImapSession::Commit() {
  if (!IMAP.IsConnected())
    return false;
  try {
    if (!moves_.empty()) {
      IMAP.EnsureMailbox(doneFolder_);
      IMAP.MoveMessages(moves_, doneFolder_);
      moves_.clear();
    }
  } catch (...) {
    // The messages stay where they are, to be found handled and moved by
    // the next check.
    Drop();
    throw;
  }
  return IMAP.Logout();
}

void ImapSession::Drop() {
  moves_.clear();
  IMAP.DropConnection();
}

} // namespace mv
