/*
 * Decompresses bzip2 data from a ByteSource into a ByteSink through 32 KB buffers, and accepts
 * several streams back to back. The loop reads more input only when the decoder has used up what
 * it holds and has no output pending.
 */
#include "archive/ZipDecoders.h"

#include <bzlib.h>

#include <vector>

namespace mv::zip {
namespace {
constexpr std::size_t kBlock = 32768;

// Frees the decoder however the loop ends (a sink may throw).
struct Bz2Stream {
  bz_stream s{};
  bool open = false;
  bool Start() {
    End();
    s = bz_stream{};
    open = BZ2_bzDecompressInit(&s, 0, 0) == BZ_OK;
    return open;
  }
  void End() {
    if (open)
      BZ2_bzDecompressEnd(&s);
    open = false;
  }
  ~Bz2Stream() { End(); }
};
} // namespace

DecodeOutcome Bunzip2(ByteSource &in, ByteSink &out) {
  std::vector<char> input(kBlock), output(kBlock);
  Bz2Stream bz;
  if (!bz.Start())
    return DecodeOutcome::DataBroken;
  bool streamDone = false;
  // A full output buffer after BZ_OK means another call may produce more without new input, so
  // reading waits for it.
  bool outputFull = false; // the decoder may hold more output
  for (;;) {
    if (bz.s.avail_in == 0 && !outputFull) {
      const std::size_t got = in.Read(reinterpret_cast<unsigned char *>(input.data()), input.size());
      // The end of input counts as success only right after a stream end; input that stops
      // mid-stream is broken data.
      if (got == 0)
        return streamDone ? DecodeOutcome::Done : DecodeOutcome::DataBroken;
      bz.s.next_in = input.data();
      bz.s.avail_in = static_cast<unsigned>(got);
    }
    // Start() clears the stream state, so the leftover bytes of the next stream are saved and
    // handed back to the fresh decoder.
    if (streamDone && bz.s.avail_in > 0) {
      // Packers may write several streams one after another.
      const unsigned left = bz.s.avail_in;
      char *next = bz.s.next_in;
      if (!bz.Start())
        return DecodeOutcome::DataBroken;
      bz.s.next_in = next;
      bz.s.avail_in = left;
      streamDone = false;
    }
    bz.s.next_out = output.data();
    bz.s.avail_out = static_cast<unsigned>(output.size());
    const unsigned inputBefore = bz.s.avail_in;
    const int rc = BZ2_bzDecompress(&bz.s);
    const std::size_t produced = output.size() - bz.s.avail_out;
    if (produced > 0)
      out.Write(reinterpret_cast<const unsigned char *>(output.data()), produced);
    outputFull = bz.s.avail_out == 0 && rc == BZ_OK;
    if (rc == BZ_STREAM_END)
      streamDone = true;
    else if (rc != BZ_OK)
      return DecodeOutcome::DataBroken;
    else if (produced == 0 && bz.s.avail_in == inputBefore)
      return DecodeOutcome::DataBroken; // no progress at all
  }
}
} // namespace mv::zip
