#include "archive/ZipDecoders.h"

#include <zstd.h>

#include <memory>
#include <vector>

namespace mv::zip {
namespace {
constexpr std::size_t kBlock = 32768;
// Frames may ask for windows of up to 2 GiB; packers use at most 128 MiB
// (the library's own default limit), so more is damage or hostility.
constexpr int kWindowLogMax = 27;

struct FreeContext {
  void operator()(ZSTD_DCtx *ctx) const { ZSTD_freeDCtx(ctx); }
};
} // namespace

DecodeOutcome UnZstd(ByteSource &in, ByteSink &out) {
  std::unique_ptr<ZSTD_DCtx, FreeContext> ctx(ZSTD_createDCtx());
  if (!ctx || ZSTD_isError(ZSTD_DCtx_setParameter(ctx.get(), ZSTD_d_windowLogMax, kWindowLogMax)))
    return DecodeOutcome::DataBroken;
  std::vector<unsigned char> input(kBlock), output(kBlock);
  ZSTD_inBuffer from{input.data(), 0, 0};
  std::size_t hint = 1;    // 0 once a frame is complete and flushed
  bool outputFull = false; // the decoder may hold more output
  for (;;) {
    if (from.pos == from.size && !outputFull) {
      from.size = in.Read(input.data(), input.size());
      from.pos = 0;
      if (from.size == 0)
        return hint == 0 ? DecodeOutcome::Done : DecodeOutcome::DataBroken;
    }
    ZSTD_outBuffer to{output.data(), output.size(), 0};
    const std::size_t posBefore = from.pos;
    hint = ZSTD_decompressStream(ctx.get(), &to, &from);
    if (ZSTD_isError(hint))
      return DecodeOutcome::DataBroken;
    if (to.pos > 0)
      out.Write(output.data(), to.pos);
    outputFull = to.pos == to.size;
    if (to.pos == 0 && from.pos == posBefore && from.pos < from.size)
      return DecodeOutcome::DataBroken; // no progress at all
  }
}
} // namespace mv::zip
