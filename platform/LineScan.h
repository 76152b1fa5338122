#pragma once
// Finding the line at the front of buffered input, shared by every reader of
// CR LF text (a server's replies, a message file): a line ends at its LF, and
// one longer than the reader's limit is either refused or cut at the limit.
#include "platform/IdBuffer.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace mv {
struct LineScan {
  enum Kind {
    Whole,      // `Length` bytes up to and with the LF
    TooLong,    // the line runs past the limit before its LF
    Incomplete, // no LF yet: more bytes are needed
  } Outcome;
  std::size_t Length;
};

// `from`: bytes already searched for the LF (none found there). `limit`:
// longest line, counted before the LF (a CR before it counts); npos for none.
inline LineScan ScanLine(const TIdManagedBuffer &input, std::size_t from, std::size_t limit) {
  const std::size_t lf = input.Find('\n', from);
  const std::size_t lineLength = lf != std::string::npos ? lf : input.Size();
  if (limit != std::string::npos && lineLength > limit)
    return {LineScan::TooLong, limit};
  if (lf != std::string::npos)
    return {LineScan::Whole, lf + 1};
  return {LineScan::Incomplete, input.Size()};
}

// A whole line loses its LF and a CR right before it; a split piece keeps all.
inline std::string_view LineContent(std::string_view taken, bool split) {
  if (split)
    return taken;
  taken.remove_suffix(1);
  if (!taken.empty() && taken.back() == '\r')
    taken.remove_suffix(1);
  return taken;
}
} // namespace mv
