/*
 * Turns the visible protocol rows into CSV text and checks each row's filed file against the size
 * and SHA-256 stored with it. Both walk table.VisibleRecords in the table's current order.
 */
#include "records/ProtocolAudit.h"

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/Sha256.h"

namespace mv {
namespace {

std::string CsvField(const std::string &text1251) {
  std::string utf8 = Win1251ToUtf8(text1251);
  // The text is converted to UTF-8 before the check. Only fields holding ';', '"', CR or LF are
  // quoted, with inner quotes doubled: a"b becomes "a""b".
  if (utf8.find_first_of(";\"\r\n") == std::string::npos)
    return utf8;
  std::string quoted = "\"";
  for (const char c : utf8)
    quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

} // namespace

std::string ProtocolCsv(ProtocolTable &table) {
  // The order here follows the header line below, not the grid's column order.
  static const char *const fields[] = {"FDate",    "FTime", "FName",   "FDir",       "FFrom",    "FTema",
                                       "FComment", "FSize", "FSha256", "FMessageId", "FMailbox", "FRule"};
  std::string csv = "\xEF\xBB\xBF"
                    "Дата;Время;Имя файла;Каталог;Отправитель;Тема;Комментарий;Размер;SHA-256;Message-ID;"
                    "Почтовый ящик;Правило\r\n";
  for (const ProtocolRecord &record : table.VisibleRecords()) {
    std::string line;
    for (const char *field : fields)
      line += (line.empty() ? "" : ";") + CsvField(ProtocolFieldText(record, field));
    csv += line + "\r\n";
  }
  return csv;
}

AuditResult VerifyProtocolFiles(ProtocolTable &table) {
  AuditResult result;
  for (const ProtocolRecord &record : table.VisibleRecords()) {
    ++result.Checked;
    if (!FileExists(record.FDir)) {
      result.Findings.push_back({AuditFinding::Missing, record.FDir});
      continue;
    }
    if (!record.FSize || record.FSha256.empty()) {
      ++result.Unhashed;
      continue;
    }
    // Sizes are compared first, so a file of another size is reported without hashing it. Checked
    // also counts missing and unhashed rows.
    if (FileSize(record.FDir) != *record.FSize || Sha256OfFile(ToDiskPath(record.FDir)) != record.FSha256)
      result.Findings.push_back({AuditFinding::Changed, record.FDir});
  }
  return result;
}

} // namespace mv
