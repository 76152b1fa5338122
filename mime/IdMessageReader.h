#pragma once
// Reads a message's Internet text form into the model from a line source: a
// server's reply (POP3) or a message file.
#include "mime/IdMessage.h"
#include "mime/MessageLines.h"

#include <memory>
#include <string>
#include <string_view>

class TIdMessageDecoder;
namespace mv {
class MessageReadContext;
}

class TIdMessageReader {
public:
  // `forwardDepth`: how many forwarded messages the messages read lie inside.
  explicit TIdMessageReader(mv::LineSource &lines, int forwardDepth = 0)
      : FLines(lines), FForwardDepth(forwardDepth) {}

  // Reads header lines into HeaderLines up to the first empty line (or up to
  // `alternative` when given) and applies them. Returns the line that ended
  // the header: "" when a body follows, "." when the message ended.
  std::string ReadMessageHeader(TIdMessage &message, const std::string &alternative = std::string());
  // Reads and decodes the body up to `endLine`.
  void ReadMessageBody(TIdMessage &message, const std::string &endLine = ".");
  void ReadMessage(TIdMessage &message, bool headersOnly = false);

private:
  void ReadBodyParts(TIdMessage &message, mv::MessageReadContext &context);
  std::unique_ptr<TIdMessageDecoder> StartDecoder(TIdMessage &message, mv::MessageReadContext &context,
                                                  std::string_view line);
  std::unique_ptr<TIdMessageDecoder> MakeTextPart(TIdMessage &message, TIdMessageDecoder &decoder,
                                                  bool &ended);
  std::unique_ptr<TIdMessageDecoder> MakeAttachment(TIdMessage &message, TIdMessageDecoder &decoder,
                                                    bool &ended);
  // After a failure inside a message: reads and drops everything up to its
  // end line so that the next command's reply is read in step.
  void SkipToMessageEnd(const std::string &endLine);

  mv::LineSource &FLines;
  const int FForwardDepth;
};

namespace mv {
// A message file (or a stored forwarded message) read into `message`.
void ReadMessageFile(TIdMessage &message, TIdStream &file, bool headersOnly = false, int forwardDepth = 0);
} // namespace mv
