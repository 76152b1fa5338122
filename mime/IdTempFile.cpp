/*
 * Makes a new temporary file for a decoded attachment and turns an input-output failure into a
 * file-creation error.
 */
#include "mime/IdTempFile.h"

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/IdStream.h"

#include <cstdlib>
#include <unistd.h>

namespace mv {
std::string NewTempFileName() {
  try {
    return NewTempFile("", ".tmp");
  } catch (const EInOutError &) {
    throw EFCreateError(Utf8ToWin1251("Не возможно создать файл ") + "mv-*.tmp");
  }
}
} // namespace mv
