// Message files: the SMTP transfer form of a message followed by a "." line.
#include "mime/IdMessage.h"
#include "mime/IdMessageReader.h"
#include "mime/IdMessageWriter.h"
#include "mime/MessageFileLines.h"
#include "platform/FileSystem.h"

void TIdMessage::WriteToFile(const std::string &path, bool headersOnly) {
  if (mv::FileExists(path))
    mv::DeleteFileAt(path);
  TIdFileStream file(path, TIdFileMode::fmCreate);
  WriteToStream(file, headersOnly);
}

void TIdMessage::WriteToStream(TIdStream &stream, bool headersOnly) {
  mv::MessageFileSink out(stream);
  try {
    TIdMessageWriter(out).WriteMessage(*this, headersOnly);
    // A headers-only write gets no "." line, so the file holds only the header lines and the empty
    // line after them.
    if (!headersOnly)
      out.WriteLine(".");
  } catch (...) {
    // What was produced so far still reaches the stream.
    try {
      out.Flush();
    } catch (const std::exception &) {
    }
    // Rethrows the original exception; a failing flush is swallowed above so that it cannot
    // replace it.
    throw;
  }
  out.Flush();
}

void TIdMessage::ReadFromFile(const std::string &path, bool headersOnly) {
  // A missing file raises EIdMessageCannotLoad before any stream is opened.
  if (!mv::FileExists(path))
    throw EIdMessageCannotLoad("Cannot load message from file " + path);
  TIdFileStream file(path, TIdFileMode::fmOpenRead);
  ReadFromStream(file, headersOnly);
}

void TIdMessage::ReadFromStream(TIdStream &stream, bool headersOnly) {
  // The reader appends to HeaderLines and Body, so the earlier contents must be cleared first.
  ResetMessage();
  mv::ReadMessageFile(*this, stream, headersOnly);
}
