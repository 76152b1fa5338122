#pragma once
// One row of the protocol table and the failures of its storage, shared by
// the file's store and the cursor over its rows.
//
// The date and time fields hold the day numbers and seconds of day that
// platform/DateTexts shows and reads, so the protocol's users get both.
#include "platform/DateTexts.h"
#include "platform/Errors.h"

#include <cstdint>
#include <optional>
#include <string>

// Failures of the table ("Field 'FName' must have a value", "Cannot perform
// this operation on a closed dataset", the storage's own error texts).
class EDatabaseError : public Exception {
public:
  using Exception::Exception;
};

// One row. Dates are day numbers since 30 December 1899, times are seconds
// since midnight; strings are Windows-1251, empty when the field is empty.
struct ProtocolRecord {
  // Sizes of the string fields; longer texts are cut when assigned. Names,
  // paths and comments are kept whole (a file name may have 255 characters,
  // a path up to the system's limit), because routing recognises an earlier
  // filing by the name: a cut name would be filed again at every poll.
  static constexpr std::size_t kNameSize = 255, kDirSize = 4096, kFromSize = 80, kTemaSize = 100,
                               kCommentSize = 4096;

  std::optional<int> FDate;
  std::optional<int> FTime;
  std::string FName;
  std::int64_t FInc = 0; // assigned by the storage
  std::string FDir;
  std::string FFrom;
  std::string FTema;
  std::string FComment;
  // The audit trail: the filed file's size and SHA-256 (lower-case hex) when
  // it was filed, the message's Message-ID, the mailbox it came from, and
  // the number of the rule that filed it.
  std::optional<std::int64_t> FSize;
  std::string FSha256;
  std::string FMessageId;
  std::string FMailbox;
  std::optional<std::int64_t> FRule;
};
