/*
 * Bytes are appended after the unread ones and taken from the front by advancing FOffset; the
 * managed buffer's Compact decides when taken bytes really leave, and AppendSpace runs it before
 * each refill so new room is reserved after the compacted data.
 */
#include "platform/IdBuffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

void TIdSimpleBuffer::Append(const void *bytes, std::size_t count) {
  // An empty append returns before AppendSpace, so it neither compacts nor allocates.
  if (count == 0)
    return;
  std::memcpy(AppendSpace(count), bytes, count);
  CommitAppend(count);
}

char *TIdSimpleBuffer::AppendSpace(std::size_t count) {
  Compact();
  if (FCapacity - FEnd < count) {
    // Growth at least doubles: capacity 100, FEnd 90, count 50 gives max(200, 140) = 200.
    const std::size_t capacity = std::max(FCapacity * 2, FEnd + count);
    auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
    if (FEnd > 0)
      std::memcpy(bytes.get(), FBytes.get(), FEnd);
    FBytes = std::move(bytes);
    FCapacity = capacity;
  }
  return FBytes.get() + FEnd;
}

void TIdSimpleBuffer::Clear() {
  FEnd = 0;
  FOffset = 0;
}

void TIdManagedBuffer::Compact() {
  if (FOffset == 0)
    return;
  // Everything read: both marks go back to 0 with no copy, whatever the threshold.
  if (FOffset == FEnd) {
    Clear();
  } else if (FOffset >= CompactThreshold) {
    std::memmove(FBytes.get(), FBytes.get() + FOffset, FEnd - FOffset);
    FEnd -= std::exchange(FOffset, 0);
  }
}

void TIdManagedBuffer::Remove(std::size_t count) {
  if (count >= Size()) {
    Clear();
    return;
  }
  FOffset += count;
  Compact();
}

std::string_view TIdManagedBuffer::Consume(std::size_t count) {
  if (count > Size())
    count = Size();
  const std::string_view bytes(Data(), count);
  FOffset += count;
  return bytes;
}

std::string TIdManagedBuffer::Extract(std::size_t count) {
  if (count > Size())
    count = Size();
  std::string bytes(Data(), count);
  Remove(count);
  return bytes;
}

std::size_t TIdManagedBuffer::Find(char c, std::size_t from) const {
  if (from >= Size())
    return std::string::npos;
  const void *hit = std::memchr(Data() + from, c, Size() - from);
  // The result counts from Data(), the first unread byte, not from the start of FBytes.
  return hit ? static_cast<const char *>(hit) - Data() : std::string::npos;
}
