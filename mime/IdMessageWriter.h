#pragma once
// Writes the message model out in its Internet text form to a line sink: the
// DATA of an SMTP session or a message file.
#include "mime/IdMessage.h"
#include "mime/MessageLines.h"

#include <functional>
#include <string>
#include <vector>

class TIdMessageWriter {
public:
  explicit TIdMessageWriter(mv::LineSink &out) : FOut(out) {}

  // The whole message except its final "." line.
  void WriteMessage(TIdMessage &message, bool headersOnly = false);
  void WriteMessageHeader(TIdMessage &message);
  void WriteMessageBody(TIdMessage &message);
  // Body lines, a leading '.' doubled.
  void WriteBodyLines(TIdMessage &message);

  // Status texts ("Encoding text", "Encoding attachment").
  std::function<void(const std::string &status)> OnStatus;

private:
  void DoStatus(const std::string &status) {
    if (OnStatus)
      OnStatus(status);
  }
  // The body's four shapes: plain text, text parts only, MIME with
  // attachments, and the plain text followed by UUE blocks.
  void WritePlainBody(TIdMessage &message);
  void WriteTextParts(const std::vector<TIdText *> &texts, const std::string &boundary);
  void WriteMimeBody(TIdMessage &message, const std::vector<TIdText *> &texts,
                     const std::vector<TIdAttachment *> &attachments);
  void WriteUUBody(TIdMessage &message, const std::vector<TIdAttachment *> &attachments);
  void WriteDelimiter(const std::string &boundary, bool closing);
  void WriteTextPart(TIdText &part);
  void WriteAttachmentHeader(TIdAttachment &part);
  void WriteAttachment(TIdAttachment &part);
  void WriteForwardedMessage(TIdAttachment &part);

  mv::LineSink &FOut;
};
