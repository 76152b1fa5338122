#pragma once
// A connection as the message reader's line source and the message writer's
// sink: POP3 reads messages and SMTP sends them through these.
#include "mime/MessageLines.h"
#include "net/IdTCPConnection.h"

class TIdConnectionLines : public mv::LineSource, public mv::LineSink {
public:
  explicit TIdConnectionLines(TIdTCPConnection &connection) : FConnection(connection) {}

  std::string_view ReadLineView() override { return FConnection.ReadLineView(); }
  bool LastLineSplit() const override { return FConnection.ReadLnSplit(); }
  bool SplitLongLines(bool split) override;
  std::string_view Buffered() const override;
  std::string_view ConsumeBuffered(std::size_t count) override { return FConnection.ConsumeBuffered(count); }
  std::size_t MaxLineLength() const override;

  void WriteText(std::string_view text) override { FConnection.WriteText(text); }

private:
  TIdTCPConnection &FConnection;
};
