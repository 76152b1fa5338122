#pragma once
// The two ends the message reader and writer work on: lines coming in (a
// server's reply, a message file) and text going out (SMTP DATA, a message
// file). The reader and writer know nothing of sockets or files.
#include "platform/IdStream.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mv {
class LineSource {
public:
  virtual ~LineSource() = default;
  // One line without its LF and a CR right before it: a view into the
  // source's input, valid until the next read. A line longer than
  // MaxLineLength() raises EIdReadLnMaxLineLengthExceeded, or, while long
  // lines are split, comes in pieces of that length (LastLineSplit()).
  virtual std::string_view ReadLineView() = 0;
  virtual bool LastLineSplit() const = 0;
  // Switches the splitting of long lines; returns the former setting.
  virtual bool SplitLongLines(bool split) = 0;
  // What the source has already read ahead, and the taking of its first
  // `count` bytes in place (valid until the next read).
  virtual std::string_view Buffered() const = 0;
  virtual std::string_view ConsumeBuffered(std::size_t count) = 0;
  // Longest line before its LF; npos for no limit.
  virtual std::size_t MaxLineLength() const = 0;
};

class LineSink {
public:
  virtual ~LineSink() = default;
  virtual void WriteText(std::string_view text) = 0;
  void WriteLine(std::string_view line = {}) { WriteText(std::string(line) + "\r\n"); }
  void WriteLines(const std::vector<std::string> &lines) {
    for (const std::string &line : lines)
      WriteLine(line);
  }
};

// The sink as a byte stream: attachment encoders write their text into it.
// It cannot read or seek.
class LineSinkStream : public TIdStream {
public:
  explicit LineSinkStream(LineSink &sink) : FSink(sink) {}
  std::int64_t Read(void *, std::int64_t) override { return 0; }
  std::int64_t Write(const void *buffer, std::int64_t count) override {
    FSink.WriteText(std::string_view(static_cast<const char *>(buffer), static_cast<std::size_t>(count)));
    return count;
  }
  std::int64_t Seek(std::int64_t, TSeekOrigin) override { return -1; }

private:
  LineSink &FSink;
};
} // namespace mv
