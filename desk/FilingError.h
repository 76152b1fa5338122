#pragma once
// A document that could not be put where the rules say. It is an error of
// its message: the message stays on the server, is reported, and the next
// check tries again; the document is never filed somewhere else instead.
#include "platform/Errors.h"

#include <string>

namespace mv {

class EFilingError : public Exception {
public:
  using Exception::Exception;
};

// The system's reason for a failed file operation, in Russian.
std::string SystemReasonText(int error);

// "<what> <path>: <reason>", e.g. "Не удалось сохранить файл /srv/a.pdf: нет места на диске".
[[noreturn]] void ThrowFilingError(const std::string &what1251, const std::string &path, int error);

} // namespace mv
