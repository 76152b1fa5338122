#include "desk/MessageFetch.h"

#include "mime/IdMessageCoder.h"
#include "net/IdPOP3.h"
#include "platform/FileSystem.h"
#include "platform/IdStream.h"

namespace mv {
namespace {

// Passes writes on until more than the limit has come: a server that sends
// without end (or a message far larger than it said) must not fill the disk.
class CappedStream : public TIdStream {
public:
  CappedStream(TIdStream &inner, std::int64_t limit) : inner_(inner), limit_(limit) {}
  std::int64_t Read(void *, std::int64_t) override { return 0; }
  std::int64_t Write(const void *buffer, std::int64_t count) override {
    written_ += count;
    if (written_ > limit_)
      throw EMessageTooLarge("The message runs past " + std::to_string(limit_ >> 20) + " MB");
    return inner_.Write(buffer, count);
  }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override { return inner_.Seek(offset, origin); }

private:
  TIdStream &inner_;
  std::int64_t limit_;
  std::int64_t written_ = 0;
};

void Spool(const std::function<void(TIdStream &)> &copy, const std::string &path, std::int64_t limit) {
  // The spool is written over from its start and the old contents are cut
  // off behind the new ones at the end, not truncated away at the open: a
  // file truncated to nothing makes ext4 write the new contents out to disk
  // at close. The copy hands over one receive at a time; the file gets
  // large blocks.
  TIdFileStream file(path, FileExists(path) ? TIdFileMode::fmOpenWrite : TIdFileMode::fmCreate);
  BufferedWriteStream spool(file);
  CappedStream capped(spool, limit);
  copy(capped);
  spool.WriteString(".\r\n");
  spool.Flush();
  file.SetSize(file.Position());
}

} // namespace

MessageSpool::MessageSpool() : path_(NewTempFile("pop-")) {}

MessageSpool::~MessageSpool() {
  DeleteFileAt(path_);
}

bool MessageSpool::Fetch(TIdPOP3 &pop3, const std::string &command, bool raiseOnError) {
  const int reply = pop3.SendCommand(command, raiseOnError ? TIdPOP3::OkCode : -1);
  if (reply != TIdPOP3::OkCode)
    return false;
  // The lines stay dot-stuffed, so the file is a message file ending in
  // the end line, exactly as the server sent it.
  Receive([&pop3](TIdStream &lines) { pop3.CopyReplyLines(lines); });
  return true;
}

void MessageSpool::Receive(const std::function<void(TIdStream &lines)> &copy) {
  Spool(copy, path_, MaxBytes);
}

void MessageSpool::ReadInto(TIdMessage &message, bool headersOnly) const {
  message.ReadFromFile(path_, headersOnly);
}

} // namespace mv
