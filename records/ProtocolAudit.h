#pragma once
// The protocol as an audit trail: its visible rows as a CSV file that
// spreadsheet programs open with Cyrillic intact, and a check of every filed
// file against the size and SHA-256 recorded when it was filed.
#include "records/ProtocolTable.h"

#include <string>
#include <vector>

namespace mv {

// The visible rows in the current order, one line each after a header line:
// UTF-8 with a byte order mark, fields separated by ';' (the list separator
// of Russian spreadsheet settings), quoted when they hold a separator, a
// quote or a line break, lines ended by CR LF.
std::string ProtocolCsv(ProtocolTable &table);

struct AuditFinding {
  enum Kind { Missing, Changed };
  Kind What;
  std::string Path; // Windows-1251
};
struct AuditResult {
  int Checked = 0;  // rows whose file was looked at
  int Unhashed = 0; // rows filed before sizes and hashes were kept (only presence checked)
  std::vector<AuditFinding> Findings;
};
// Every visible row's file: missing, or changed since it was filed.
AuditResult VerifyProtocolFiles(ProtocolTable &table);

} // namespace mv
