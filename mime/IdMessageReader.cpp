#include "mime/IdMessageReader.h"
#include "mime/ForwardedMessages.h"
#include "mime/IdException.h"
#include "mime/IdMessageCoderMIME.h"
#include "mime/IdMessageStrings.h"
#include "mime/IdTempFile.h"
#include "mime/MessageFileLines.h"
#include "mime/MessageReadContext.h"
#include "mime/TextLinesStream.h"
#include "platform/FileSystem.h"

#include <utility>

namespace {
// Between parts, a closing line of any open multipart level closes it and
// every level inside it: otherwise its boundary would stay open and hide
// every later part.
bool ClosesMultipart(TIdMIMEBoundary &stack, std::string_view line) {
  bool closing = false;
  const int level = mv::MatchBoundaryLine(stack, line, closing);
  if (level < 0 || !closing)
    return false;
  stack.PopAbove(level);
  stack.Pop();
  return true;
}
} // namespace

void TIdMessageReader::SkipToMessageEnd(const std::string &endLine) {
  // Split reads keep an overlong line from failing again; only a whole line
  // can be the end line.
  const bool splitting = FLines.SplitLongLines(true);
  try {
    bool atLineStart = true;
    for (;;) {
      const std::string_view line = FLines.ReadLineView();
      const bool split = FLines.LastLineSplit();
      if (atLineStart && !split && line == endLine)
        break;
      atLineStart = !split;
    }
  } catch (const std::exception &) {
    // The connection itself failed: there is nothing left to skip.
  }
  FLines.SplitLongLines(splitting);
}

std::string TIdMessageReader::ReadMessageHeader(TIdMessage &message, const std::string &alternative) {
  std::string line;
  try {
    for (;;) {
      line = FLines.ReadLineView();
      if ((alternative.empty() && line == ".") || line == alternative)
        break;
      if (!line.empty())
        message.HeaderLines.Add(line);
    }
  } catch (const EIdReadLnMaxLineLengthExceeded &) {
    SkipToMessageEnd(".");
    throw;
  }
  try {
    message.ApplyHeaderLines();
  } catch (const std::exception &) {
    if (line.empty() && alternative.empty())
      SkipToMessageEnd(".");
    throw;
  }
  return line;
}

void TIdMessageReader::ReadMessageBody(TIdMessage &message, const std::string &endLine) {
  mv::MessageReadContext context(FLines, endLine);
  try {
    if (message.NoDecode) {
      std::string_view line;
      for (;;) {
        if (const std::string_view lines = context.NextPlainLines(); !lines.empty())
          message.Body.AppendLines(lines);
        else if (context.NextLine(line))
          message.Body.push_back(line);
        else
          return;
      }
    }
    ReadBodyParts(message, context);
  } catch (const std::exception &) {
    // The next command's reply must be read in step; a decoder that already
    // met the end line leaves nothing to skip, and reading on would wait for
    // a line the server never sends.
    if (!context.Ended())
      SkipToMessageEnd(endLine);
    throw;
  }
  mv::ReadForwardedMessages(message, FForwardDepth);
}

void TIdMessageReader::ReadBodyParts(TIdMessage &message, mv::MessageReadContext &context) {
  // The header's boundary opens the outermost multipart.
  context.Boundaries = std::exchange(message.BoundaryStack, TIdMIMEBoundary());
  if (context.Boundaries.Count() > 0 &&
      mv::msg::StartsAscii(mv::msg::Trim(message.ContentType), "multipart/digest"))
    context.DigestBoundaries.insert(context.Boundaries.Current());
  std::unique_ptr<TIdMessageDecoder> decoder;
  std::string_view line;
  for (;;) {
    // Lines no decoder could start at go to the body in bulk.
    if (const std::optional<std::string> starts = TIdMessageDecoderList::StartBytes(message, context)) {
      if (const std::string_view lines = context.NextPlainLines(*starts); !lines.empty()) {
        message.Body.AppendLines(lines);
        continue;
      }
    }
    if (!context.NextLine(line))
      break;
    if (ClosesMultipart(context.Boundaries, line))
      continue;
    decoder = StartDecoder(message, context, line);
    if (!decoder) {
      message.Body.push_back(line);
      continue;
    }
    bool ended = false;
    while (decoder) {
      decoder->ReadPartHeader();
      switch (decoder->PartKind) {
      case pkUnknown: // the message ended before the part had a header
        decoder.reset();
        break;
      case pkText:
        context.CountPart();
        decoder = MakeTextPart(message, *decoder, ended);
        break;
      case pkAttachment:
        context.CountPart();
        decoder = MakeAttachment(message, *decoder, ended);
        break;
      }
    }
    if (ended)
      break;
  }
}

std::unique_ptr<TIdMessageDecoder>
TIdMessageReader::StartDecoder(TIdMessage &message, mv::MessageReadContext &context, std::string_view line) {
  // Between parts, a delimiter of any open multipart level starts a part,
  // not only one of the innermost level.
  bool closing = false;
  TIdMIMEBoundary &stack = context.Boundaries;
  const int level = mv::MatchBoundaryLine(stack, line, closing);
  if (level >= 0 && !closing && level < stack.Count() - 1) {
    stack.PopAbove(level);
    return std::make_unique<TIdMessageDecoderMIME>(message, context);
  }
  return TIdMessageDecoderList::FindDecoder(message, context, line);
}

std::unique_ptr<TIdMessageDecoder> TIdMessageReader::MakeTextPart(TIdMessage &message,
                                                                  TIdMessageDecoder &decoder, bool &ended) {
  TIdLines lines;
  mv::TextLinesStream stream(lines);
  std::unique_ptr<TIdMessageDecoder> next = decoder.ReadPartBody(stream, ended);
  stream.Finish();
  TIdText &part = message.Parts.AddText(std::move(lines));
  // Whether the last line had its own break: a copy then writes the text
  // back byte for byte.
  part.FinalLineBreak = stream.FinalLineBreak();
  part.HeaderLines.AddPlainValues(decoder.PartHeaders);
  return next;
}

std::unique_ptr<TIdMessageDecoder> TIdMessageReader::MakeAttachment(TIdMessage &message,
                                                                    TIdMessageDecoder &decoder, bool &ended) {
  const std::string path = mv::NewTempFileName();
  try {
    std::unique_ptr<TIdMessageDecoder> next;
    {
      TIdFileStream file(path, TIdFileMode::fmCreate);
      mv::BufferedWriteStream out(file);
      next = decoder.ReadPartBody(out, ended);
      out.Flush();
    }
    TIdAttachment &part = message.Parts.AddAttachment(path);
    part.SetStoredFileTemporary(true);
    part.DeleteStoredFile = message.DeleteTempFiles;
    part.HeaderLines.AddPlainValues(decoder.PartHeaders);
    part.FileName = decoder.Filename;
    return next;
  } catch (...) {
    // The part is not added, so nothing else would ever remove its file.
    mv::DeleteFileAt(path);
    throw;
  }
}

void TIdMessageReader::ReadMessage(TIdMessage &message, bool headersOnly) {
  if (ReadMessageHeader(message).empty() && !headersOnly)
    ReadMessageBody(message, ".");
}

namespace mv {
void ReadMessageFile(TIdMessage &message, TIdStream &file, bool headersOnly, int forwardDepth) {
  MessageFileSource lines(file);
  TIdMessageReader(lines, forwardDepth).ReadMessage(message, headersOnly);
}
} // namespace mv
