/*
 * Gives a connection a channel made of two streams instead of a socket. Receive reads from the
 * input stream, and Send writes to the output stream or drops the bytes. WaitReadable reports
 * whether input is left and never waits. Open needs at least one stream, and the setters are
 * refused while the channel is open. With FreeStreams set, Close and the destructor delete both
 * streams.
 */
#include "net/IdIOHandlerStream.h"

#include "mime/IdException.h"

TIdIOHandlerStream::~TIdIOHandlerStream() {
  if (FreeStreams)
    FreeOwnedStreams();
}

void TIdIOHandlerStream::FreeOwnedStreams() {
  // When input and output are the same object, it is deleted only once, through the input pointer.
  if (FOutputStream != FInputStream)
    delete FOutputStream;
  delete FInputStream;
  // Nulling both pointers stops a second delete when Close runs again or the destructor runs after
  // Close.
  FInputStream = FOutputStream = nullptr;
}

void TIdIOHandlerStream::Open() {
  if (!FInputStream && !FOutputStream)
    throw EIdException("No InputStream or OutputStream assigned.");
  TIdIOHandler::Open();
}

void TIdIOHandlerStream::Close() {
  TIdIOHandler::Close();
  if (FreeStreams)
    FreeOwnedStreams();
}

bool TIdIOHandlerStream::InputLeft() {
  if (!FInputStream)
    return false;
  const std::int64_t position = FInputStream->Position();
  const std::int64_t size = FInputStream->Size();
  // A negative position, or one at the end, means nothing is left: position 10 of size 10 gives
  // false.
  return position >= 0 && position < size;
}

bool TIdIOHandlerStream::WaitReadable(int) {
  return InputLeft();
}

int TIdIOHandlerStream::Receive(void *buffer, int length) {
  if (!FInputStream || length <= 0)
    return 0;
  return static_cast<int>(FInputStream->Read(buffer, length));
}

int TIdIOHandlerStream::Send(const void *buffer, int length) {
  if (!FOutputStream)
    return length;
  return static_cast<int>(FOutputStream->Write(buffer, length));
}

void TIdIOHandlerStream::SetInputStream(TIdStream *stream) {
  if (IsOpen())
    throw EIdException("Cannot set InputStream while active.");
  FInputStream = stream;
}

void TIdIOHandlerStream::SetOutputStream(TIdStream *stream) {
  if (IsOpen())
    throw EIdException("Cannot set OutputStream while active.");
  FOutputStream = stream;
}
