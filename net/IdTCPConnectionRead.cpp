// The reading half of the connection: receiving into the input buffer and
// taking lines and exact byte counts out of it.
#include "net/IdAntiFreeze.h"
#include "net/IdChannelUse.h"
#include "net/IdExceptions.h"
#include "net/IdTCPConnection.h"
#include "net/SocketErrors.h"
#include "platform/IdTrim.h"
#include "platform/LineScan.h"

int TIdTCPConnection::FillInputBuffer(bool raiseIfDisconnected, int timeout, bool raiseOnTimeout) {
  if (timeout == IdTimeoutDefault)
    timeout = ReadTimeout == 0 ? IdTimeoutInfinite : ReadTimeout;
  CheckDisconnected(raiseIfDisconnected, false);
  if (!IsConnected()) {
    if (raiseIfDisconnected)
      throw EIdNotConnected();
    return 0;
  }
  TIdChannelUse use(*this);
  TIdIOHandler *channel = FIOHandler;
  const int wanted = RecvBufferSize > 0 ? RecvBufferSize : 1;
  // Received bytes land in the input buffer itself; the room is asked for
  // right before each receive, after any wait (and the pump it runs).
  const auto receive = [this, channel, wanted](bool withoutWaiting) {
    char *const room = FInputBuffer.AppendSpace(static_cast<std::size_t>(wanted));
    const int got = withoutWaiting ? channel->ReceiveNow(room, wanted) : channel->Receive(room, wanted);
    if (got > 0)
      FInputBuffer.CommitAppend(static_cast<std::size_t>(got));
    return got;
  };
  int count;
  do {
    // A receive that filled the whole room has as a rule left more
    // behind: that is taken at once, and only an empty socket costs the wait
    // (a poll, and the pump). The pump still runs as after a wait that found
    // the socket readable.
    count = FInputMayBePending ? receive(true) : Id_WOULD_BLOCK;
    if (count == Id_WOULD_BLOCK) {
      if (!channel->WaitReadable(timeout)) {
        FInputMayBePending = false;
        if (raiseOnTimeout)
          throw EIdReadTimeout();
        return -1;
      }
      count = receive(false);
    } else {
      TIdAntiFreezeBase::PumpIfDue(FAntiFreeze, false);
    }
    FInputMayBePending = count == wanted;
    if (count == 0)
      FClosedGracefully = true;
    if (count < 0) {
      const int error = channel->LastError();
      // A socket shut down under us reads as the end of data: what is
      // buffered can still be read, and only an empty buffer fails.
      if (error == mv::wsa::Shutdown || error == mv::wsa::ConnectionAborted) {
        count = 0;
        CloseBrokenChannel(*channel);
        if (FInputBuffer.Size() == 0)
          mv::RaiseSocketError(error);
      } else {
        if (mv::wsa::IsConnectionLost(error))
          CloseBrokenChannel(*channel);
        mv::RaiseSocketError(error);
      }
    }
    CheckDisconnected(raiseIfDisconnected, false);
    if (count > 0)
      return count;
  } while (channel == FIOHandler && channel->IsOpen() && !FClosedGracefully);
  return 0;
}

std::string TIdTCPConnection::TakeInput(std::size_t count) {
  std::string bytes = FInputBuffer.Extract(count);
  DoWork(wmRead, static_cast<std::int64_t>(bytes.size()));
  return bytes;
}

std::size_t TIdTCPConnection::LocateLine(int timeout, int maxLength) {
  if (maxLength == -1)
    maxLength = MaxLineLength;
  FReadLnSplit = false;
  FReadLnTimedOut = false;
  const std::size_t limit = maxLength > 0 ? static_cast<std::size_t>(maxLength) : std::string::npos;
  std::size_t scanned = 0; // bytes of the buffer already searched for the LF
  for (;;) {
    const mv::LineScan scan = mv::ScanLine(FInputBuffer, scanned, limit);
    if (scan.Outcome == mv::LineScan::TooLong) {
      if (MaxLineAction == maException)
        throw EIdReadLnMaxLineLengthExceeded();
      FReadLnSplit = true;
    }
    if (scan.Outcome != mv::LineScan::Incomplete)
      return scan.Length;
    scanned = scan.Length;
    CheckDisconnected(true, true);
    if (FillInputBuffer(true, timeout, timeout == IdTimeoutDefault) == -1) {
      FReadLnTimedOut = true;
      return std::string::npos;
    }
  }
}

std::string_view TIdTCPConnection::ReadLineView(int timeout, int maxLength) {
  const std::size_t count = LocateLine(timeout, maxLength);
  if (count == std::string::npos)
    return {};
  const std::string_view taken = FInputBuffer.Consume(count);
  DoWork(wmRead, static_cast<std::int64_t>(count));
  return mv::LineContent(taken, FReadLnSplit);
}

std::string_view TIdTCPConnection::ConsumeBuffered(std::size_t count) {
  const std::string_view taken = FInputBuffer.Consume(count);
  DoWork(wmRead, static_cast<std::int64_t>(taken.size()));
  return taken;
}

std::string TIdTCPConnection::ReadLine(int timeout, int maxLength) {
  const std::size_t count = LocateLine(timeout, maxLength);
  if (count == std::string::npos)
    return {};
  std::string line = TakeInput(count);
  line.resize(mv::LineContent(line, FReadLnSplit).size());
  return line;
}

std::string TIdTCPConnection::ReadNonBlankLine(int attempts) {
  std::string line;
  int made = 0;
  do {
    line = mv::idtext::Trim(ReadLine());
    ++made;
  } while (line.empty() && made < attempts);
  return line;
}

void TIdTCPConnection::ReadExact(void *buffer, int count) {
  if (count <= 0)
    return;
  while (FInputBuffer.Size() < static_cast<std::size_t>(count)) {
    FillInputBuffer(true, IdTimeoutDefault, true);
    CheckDisconnected(true, true);
  }
  const std::string bytes = TakeInput(static_cast<std::size_t>(count));
  bytes.copy(static_cast<char *>(buffer), bytes.size());
}

std::string TIdTCPConnection::ReadExact(int count) {
  std::string bytes(count > 0 ? static_cast<std::size_t>(count) : 0, '\0');
  ReadExact(bytes.data(), count);
  return bytes;
}
