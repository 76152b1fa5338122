#pragma once
// The rows a protocol command works on, chosen as in the protocol window:
// protocol-print, protocol-export and protocol-verify take the same
// "--base DIR [--name MASK] [--from DD.MM.YYYY --to DD.MM.YYYY]
// [--order date|sender]" and positional arguments.
#include "records/ProtocolTable.h"

#include <string>
#include <vector>

namespace mv::cli {

struct ProtocolSelection {
  std::string Base; // Windows-1251, trailing '/'
  std::vector<std::string> Positional;
  std::string Name; // Windows-1251
  int FromDay = 0, ToDay = 0;
  bool BySender = false;
};

// Raises std::runtime_error with what is wrong; `positional` is how many
// positional arguments the command takes.
ProtocolSelection ParseProtocolSelection(const std::vector<std::string> &args, std::size_t positional);

// Applies the order and the filter of the window's "Обновить" to the table.
void SelectRows(ProtocolTable &table, const ProtocolSelection &selection);

} // namespace mv::cli
