#include "mime/MessageFileLines.h"

#include "mime/IdException.h"
#include "platform/LineScan.h"

#include <utility>

namespace mv {
bool MessageFileSource::SplitLongLines(bool split) {
  return std::exchange(FSplitLongLines, split);
}

bool MessageFileSource::Fill() {
  if (FEndDelivered)
    return false;
  char *const room = FInput.AppendSpace(static_cast<std::size_t>(FBlockSize));
  const std::int64_t got = FFile.Read(room, FBlockSize);
  if (got > 0) {
    FInput.CommitAppend(static_cast<std::size_t>(got));
    FLastByte = room[got - 1];
    return true;
  }
  // The end text joins what the file ended with: after a CR only LF "." CR
  // LF, after an LF only "." CR LF.
  std::string_view endText = "\r\n.\r\n";
  endText.remove_prefix(FLastByte == '\n' ? 2 : FLastByte == '\r' ? 1 : 0);
  FInput.Append(endText.data(), endText.size());
  FEndDelivered = true;
  return true;
}

std::string_view MessageFileSource::ReadLineView() {
  FLastLineSplit = false;
  std::size_t scanned = 0;
  for (;;) {
    const LineScan scan = ScanLine(FInput, scanned, DefaultMaxLineLength);
    if (scan.Outcome == LineScan::TooLong) {
      if (!FSplitLongLines)
        throw EIdReadLnMaxLineLengthExceeded();
      FLastLineSplit = true;
    }
    if (scan.Outcome != LineScan::Incomplete)
      return LineContent(FInput.Consume(scan.Length), FLastLineSplit);
    scanned = scan.Length;
    // The end text ends in a line break: only a reader that goes on after
    // the end line gets here.
    if (!Fill())
      throw EIdException("Read past the end of the message file.");
  }
}

void MessageFileSink::WriteText(std::string_view text) {
  FPending.append(text);
  // Whole thresholds go out at once: a write far larger than the threshold
  // (an encoded attachment) is not cut into pieces.
  if (FThreshold > 0 && FPending.size() >= FThreshold) {
    const std::size_t whole = FPending.size() - FPending.size() % FThreshold;
    FFile.WriteBuffer(FPending.data(), static_cast<std::int64_t>(whole));
    FPending.erase(0, whole);
  }
}

void MessageFileSink::Flush() {
  // The bytes leave the buffer first: a failed write is not tried again.
  const std::string rest = std::move(FPending);
  FPending.clear();
  if (!rest.empty())
    FFile.WriteBuffer(rest.data(), static_cast<std::int64_t>(rest.size()));
}
} // namespace mv
