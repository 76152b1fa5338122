#pragma once
// A channel over byte streams instead of a socket: a connection fed from
// memory, as tests and the reply fuzzer drive the protocol clients.
#include "net/IdIOHandler.h"
#include "platform/IdStream.h"

class TIdIOHandlerStream : public TIdIOHandler {
public:
  ~TIdIOHandlerStream() override;

  // Raises "No InputStream or OutputStream assigned." without streams.
  void Open() override;
  // With FreeStreams set, frees and forgets both streams.
  void Close() override;
  // True while the input stream has bytes left; it never waits.
  bool WaitReadable(int milliseconds) override;
  int Receive(void *buffer, int length) override;
  // Without an output stream the bytes are dropped and counted as sent.
  int Send(const void *buffer, int length) override;

  TIdStream *InputStream() const { return FInputStream; }
  TIdStream *OutputStream() const { return FOutputStream; }
  // Raise "Cannot set InputStream while active." / "... OutputStream ..." while open.
  void SetInputStream(TIdStream *stream);
  void SetOutputStream(TIdStream *stream);
  // The channel owns (and frees at Close) the streams it is given.
  bool FreeStreams = true;

private:
  bool InputLeft();
  void FreeOwnedStreams();
  TIdStream *FInputStream = nullptr;
  TIdStream *FOutputStream = nullptr;
};
