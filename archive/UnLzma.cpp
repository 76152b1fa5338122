#include "archive/ZipDecoders.h"

#include <lzma.h>

#include <vector>

namespace mv::zip {
namespace {
constexpr std::size_t kBlock = 32768;
// Damaged or hostile headers may ask for dictionaries of gigabytes; no packer
// uses more than this.
constexpr std::uint64_t kMemoryLimit = 512ULL * 1024 * 1024;
constexpr std::uint16_t kFlagEndMarker = 0x0002;

struct LzmaStream {
  lzma_stream s = LZMA_STREAM_INIT;
  ~LzmaStream() { lzma_end(&s); }
};

// Feeds the decoder from in and its output to out until the data ends.
DecodeOutcome Run(lzma_stream &s, ByteSource &in, ByteSink &out, const unsigned char *head,
                  std::size_t headSize) {
  std::vector<unsigned char> input(kBlock), output(kBlock);
  s.next_in = head;
  s.avail_in = headSize;
  lzma_action action = LZMA_RUN;
  for (;;) {
    if (s.avail_in == 0 && action == LZMA_RUN) {
      const std::size_t got = in.Read(input.data(), input.size());
      s.next_in = input.data();
      s.avail_in = got;
      if (got == 0)
        action = LZMA_FINISH;
    }
    s.next_out = output.data();
    s.avail_out = output.size();
    const lzma_ret rc = lzma_code(&s, action);
    const std::size_t produced = output.size() - s.avail_out;
    if (produced > 0)
      out.Write(output.data(), produced);
    if (rc == LZMA_STREAM_END)
      return DecodeOutcome::Done;
    if (rc != LZMA_OK || (action == LZMA_FINISH && produced == 0))
      return DecodeOutcome::DataBroken;
  }
}
} // namespace

DecodeOutcome UnLzma(ByteSource &in, ByteSink &out, std::uint16_t flags, std::uint64_t size) {
  // The entry's own header: version (2 bytes), property size (2 bytes), then
  // the properties, which are those of the .lzma format's header. That header
  // is rebuilt with the size, so the decoder knows where data without an end
  // marker stops.
  unsigned char entryHead[4 + 5];
  std::size_t got = 0;
  while (got < sizeof entryHead) {
    const std::size_t n = in.Read(entryHead + got, sizeof entryHead - got);
    if (n == 0)
      return DecodeOutcome::DataBroken;
    got += n;
  }
  const std::size_t propSize = entryHead[2] | (entryHead[3] << 8);
  if (propSize != 5)
    return DecodeOutcome::DataBroken;
  unsigned char alone[13];
  std::copy(entryHead + 4, entryHead + 9, alone);
  const std::uint64_t known = (flags & kFlagEndMarker) != 0 ? UINT64_MAX : size;
  for (int i = 0; i < 8; ++i)
    alone[5 + i] = static_cast<unsigned char>(known >> (8 * i));
  LzmaStream lz;
  if (lzma_alone_decoder(&lz.s, kMemoryLimit) != LZMA_OK)
    return DecodeOutcome::DataBroken;
  return Run(lz.s, in, out, alone, sizeof alone);
}

DecodeOutcome UnXz(ByteSource &in, ByteSink &out) {
  LzmaStream lz;
  if (lzma_stream_decoder(&lz.s, kMemoryLimit, LZMA_CONCATENATED) != LZMA_OK)
    return DecodeOutcome::DataBroken;
  return Run(lz.s, in, out, nullptr, 0);
}
} // namespace mv::zip
