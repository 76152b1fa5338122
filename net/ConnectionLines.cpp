/*
 * Adapts a TCP connection to the line source and sink interfaces: splitting long lines maps onto
 * MaxLineAction, and buffered input is viewed without copying.
 */
#include "net/ConnectionLines.h"

bool TIdConnectionLines::SplitLongLines(bool split) {
  const bool was = FConnection.MaxLineAction == maSplit;
  FConnection.MaxLineAction = split ? maSplit : maException;
  return was;
}

std::string_view TIdConnectionLines::Buffered() const {
  const TIdManagedBuffer &input = FConnection.InputBuffer();
  return {input.Data(), input.Size()};
}

std::size_t TIdConnectionLines::MaxLineLength() const {
  // A limit of zero or below means no limit, reported as npos.
  return FConnection.MaxLineLength > 0 ? static_cast<std::size_t>(FConnection.MaxLineLength)
                                       : std::string::npos;
}
