// protocol-export and protocol-verify: the protocol as an audit trail for
// scripts and spreadsheets, with the rows chosen as protocol-print chooses
// them.
#include "cli/Command.h"
#include "cli/ProtocolSelection.h"
#include "platform/CodePage.h"
#include "records/ProtocolAudit.h"
#include "records/mData.h"

#include <fstream>
#include <iostream>
#include <stdexcept>

namespace {

// Both usage strings are built from this text during static initialisation, and the CliCommand
// objects below keep c_str() pointers into them. Within this file the strings are initialised in
// order of definition, so they must stay above the commands.
constexpr const char *kSelection =
    "--base DIR [--name MASK] [--from DD.MM.YYYY --to DD.MM.YYYY] [--order date|sender]";
const std::string kExportUsage = std::string("protocol-export ") + kSelection + " OUT.csv";
const std::string kVerifyUsage = std::string("protocol-verify ") + kSelection;

// Parses, opens the protocol and selects its rows; nullopt after printing the usage.
template <typename Work>
int WithRows(const std::vector<std::string> &args, std::size_t positional, const std::string &usage,
             Work work) {
  // The positional count is 1 for protocol-export (the CSV path) and 0 for protocol-verify. A
  // parse error ends with exit 2 after the usage line, and a base that fails to start is thrown as
  // a UTF-8 runtime_error.
  mv::cli::ProtocolSelection selection;
  try {
    selection = mv::cli::ParseProtocolSelection(args, positional);
  } catch (const std::exception &e) {
    std::cerr << e.what() << "\nusage: mailvornex-cli " << usage << "\n";
    return 2;
  }
  TdmMail data(selection.Base);
  if (!data.StartupError().empty())
    throw std::runtime_error(mv::Win1251ToUtf8(data.StartupError()));
  // SelectRows filters and orders the table in place, so the work lambda sees only the chosen
  // rows.
  mv::cli::SelectRows(data.Protocol, selection);
  return work(data.Protocol, selection);
}

int RunExport(const std::vector<std::string> &args) {
  return WithRows(args, 1, kExportUsage,
                  [](ProtocolTable &table, const mv::cli::ProtocolSelection &selection) {
                    // Binary mode writes the bytes ProtocolCsv produced without newline
                    // translation.
                    std::ofstream out(selection.Positional.front(), std::ios::binary);
                    out << mv::ProtocolCsv(table);
                    // A stream that failed to open stays failed, so this single check covers both
                    // a bad path and a failed write.
                    if (!out.flush())
                      throw std::runtime_error("cannot write " + selection.Positional.front());
                    std::cout << table.RecordCount() << " rows\n";
                    return 0;
                  });
}

int RunVerify(const std::vector<std::string> &args) {
  return WithRows(args, 0, kVerifyUsage, [](ProtocolTable &table, const mv::cli::ProtocolSelection &) {
    const mv::AuditResult result = mv::VerifyProtocolFiles(table);
    for (const mv::AuditFinding &finding : result.Findings)
      std::cout << mv::Win1251ToUtf8(finding.Path)
                << (finding.What == mv::AuditFinding::Missing ? ": файл отсутствует" : ": файл изменён")
                << "\n";
    // Rows without a stored checksum are only counted. They are not findings and do not change the
    // exit code: 0 when nothing is missing or changed, 3 otherwise.
    std::cout << "проверено " << result.Checked << ", отсутствует или изменено " << result.Findings.size()
              << ", без контрольной суммы " << result.Unhashed << "\n";
    return result.Findings.empty() ? 0 : 3;
  });
}

CliCommand exportCommand{"protocol-export", kExportUsage.c_str(),
                         "Write the protocol's rows as CSV (UTF-8 with BOM, ';'), filtered as protocol-print",
                         &RunExport};
CliCommand verifyCommand{"protocol-verify", kVerifyUsage.c_str(),
                         "Check every recorded file against its stored size and SHA-256 (exit 3 when one is "
                         "missing or changed)",
                         &RunVerify};

} // namespace
