#pragma once
// SHA-256 of files and texts: the protocol keeps one per filed file, the
// message commands list one per attachment.
#include <string>

namespace mv {
// Lower-case hex digest of the file's bytes; the path is as on disk (UTF-8).
// Empty when the file cannot be opened.
std::string Sha256OfFile(const std::string &diskPath);
// Lower-case hex digest of the bytes.
std::string Sha256Hex(const std::string &bytes);
} // namespace mv
