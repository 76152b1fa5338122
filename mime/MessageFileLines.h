#pragma once
// Message files: the SMTP transfer form of a message followed by a "." line.
// Their lines are read and written through these, by the same reader and
// writer that talk to the mail servers.
#include "mime/MessageLines.h"
#include "platform/IdBuffer.h"
#include "platform/IdStream.h"

#include <string>

namespace mv {
// Reads a message file block by block. Once the file is exhausted it
// delivers CR LF "." CR LF, joined to what the file ended with (after an LF
// only "." CR LF), so a file without its end line still ends where the
// reader expects it.
class MessageFileSource : public LineSource {
public:
  static constexpr int DefaultBlockSize = 32768;
  static constexpr std::size_t DefaultMaxLineLength = 16384;

  explicit MessageFileSource(TIdStream &file, int blockSize = DefaultBlockSize)
      : FFile(file), FBlockSize(blockSize > 0 ? blockSize : 1) {}

  std::string_view ReadLineView() override;
  bool LastLineSplit() const override { return FLastLineSplit; }
  bool SplitLongLines(bool split) override;
  std::string_view Buffered() const override { return {FInput.Data(), FInput.Size()}; }
  std::string_view ConsumeBuffered(std::size_t count) override { return FInput.Consume(count); }
  std::size_t MaxLineLength() const override { return DefaultMaxLineLength; }

private:
  // Reads the next block, or the end text once the file is exhausted; false
  // when both are used up.
  bool Fill();

  TIdStream &FFile;
  const int FBlockSize;
  TIdManagedBuffer FInput;
  bool FSplitLongLines = false;
  bool FLastLineSplit = false;
  bool FEndDelivered = false;
  char FLastByte = 0;
};

// Writes go to the file in blocks of `threshold` bytes rather than line by
// line; Flush writes the rest.
class MessageFileSink : public LineSink {
public:
  static constexpr std::size_t DefaultThreshold = 32768;

  explicit MessageFileSink(TIdStream &file, std::size_t threshold = DefaultThreshold)
      : FFile(file), FThreshold(threshold) {}
  void WriteText(std::string_view text) override;
  void Flush();

private:
  TIdStream &FFile;
  const std::size_t FThreshold;
  std::string FPending;
};
} // namespace mv
