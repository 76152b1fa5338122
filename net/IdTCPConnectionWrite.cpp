// The writing half of the connection: sending, and the write buffer that
// collects small writes into larger sends.
#include "net/IdAntiFreeze.h"
#include "net/IdChannelUse.h"
#include "net/IdExceptions.h"
#include "net/IdTCPConnection.h"
#include "net/SocketErrors.h"

void TIdTCPConnection::WriteText(std::string_view text) {
  if (!text.empty())
    WriteBytes(text.data(), static_cast<int>(text.size()));
}

void TIdTCPConnection::WriteLine(std::string_view line) {
  WriteText(std::string(line) + "\r\n");
}

void TIdTCPConnection::WriteLines(const std::vector<std::string> &lines) {
  for (const std::string &line : lines)
    WriteLine(line);
}

void TIdTCPConnection::WriteBytes(const void *buffer, int count, bool writeNow) {
  if (count <= 0)
    return;
  CheckDisconnected(true, true);
  if (!IsConnected())
    throw EIdNotConnected();
  const char *bytes = static_cast<const char *>(buffer);
  if (writeNow || !FWriteBuffer) {
    SendBytes(bytes, count);
    return;
  }
  FWriteBuffer->append(bytes, static_cast<std::size_t>(count));
  // Whole thresholds go out at once: a write far larger than the threshold
  // (an encoded attachment) must not be sent one threshold at a time with
  // the rest moved forward after each piece.
  const std::size_t threshold = static_cast<std::size_t>(FWriteBufferThreshold);
  if (FWriteBufferThreshold > 0 && FWriteBuffer->size() >= threshold)
    FlushBufferedWrites(static_cast<int>(FWriteBuffer->size() - FWriteBuffer->size() % threshold));
}

void TIdTCPConnection::SendBytes(const char *bytes, int count) {
  TIdChannelUse use(*this);
  TIdIOHandler *channel = FIOHandler;
  // A peer that stops taking bytes is given as long as one that stops
  // sending them.
  channel->WriteTimeout = ReadTimeout > 0 ? ReadTimeout : IdTimeoutInfinite;
  int sent = 0;
  while (sent < count) {
    const int n = channel->Send(bytes + sent, count - sent);
    if (n < 0) {
      const int error = channel->LastError();
      if (mv::wsa::IsConnectionLost(error))
        CloseBrokenChannel(*channel);
      mv::RaiseSocketError(error);
    }
    TIdAntiFreezeBase::PumpIfDue(FAntiFreeze, false);
    if (n == 0)
      FClosedGracefully = true;
    CheckDisconnected(true, false);
    DoWork(wmWrite, n);
    sent += n;
  }
}

void TIdTCPConnection::BeginBufferedWrites(int threshold) {
  if (FWriteBuffer)
    FWriteBuffer->clear();
  else
    FWriteBuffer = std::make_unique<std::string>();
  FWriteBufferThreshold = threshold;
}

void TIdTCPConnection::EndBufferedWrites() {
  try {
    FlushBufferedWrites(-1);
  } catch (...) {
    FWriteBuffer.reset();
    throw;
  }
  FWriteBuffer.reset();
}

void TIdTCPConnection::FlushBufferedWrites(int byteCount) {
  if (!FWriteBuffer || FWriteBuffer->empty())
    return;
  const std::size_t size = FWriteBuffer->size();
  const std::size_t count = byteCount < 0 || static_cast<std::size_t>(byteCount) > size
                                ? size
                                : static_cast<std::size_t>(byteCount);
  // The bytes leave the buffer before they are sent, so that an event pumped
  // during the send cannot pull them from under it.
  std::string chunk;
  if (count == size) {
    chunk.swap(*FWriteBuffer);
  } else {
    chunk.assign(*FWriteBuffer, 0, count);
    FWriteBuffer->erase(0, count);
  }
  WriteBytes(chunk.data(), static_cast<int>(chunk.size()), true);
}

void TIdTCPConnection::DiscardBufferedWrites() {
  if (FWriteBuffer)
    FWriteBuffer->clear();
}
